/*
 * Gives tests typed access to controls of the main window, the jump dialog and the history window
 * by looking each one up in Qt's object tree under a fixed object name. Every accessor passes its
 * window and a name to FindControl. FindControl returns the child of the asked type, or records a
 * non-fatal gtest failure and returns null. The accessors are overloaded on the window type, so
 * one accessor name can reach different controls in different windows.
 */
#pragma once
// The controls of the main window, the jump dialog and the history window,
// found by their object names: the windows keep them to themselves, and a test
// that drives or inspects one asks for it by the name it was given (its role,
// or for a control that shows a skin's picture the name a bad picture's
// message gives).
#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/HistoryWindow.h"
#include "app/JumpDialog.h"
#include "app/MainWindow.h"
#include "calendar/CalEx.h"
#include "platform/widgets/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/IconTray.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/Toolbar97.h"

// The child of `window` named `name`, of type T; a failure (and null) when there is none.
template <class T>
T* FindControl(const QObject& window, const char* name) {
    // findChild searches the whole tree below the window, not only direct children, and matches
    // only objects that cast to T. A control that exists under this name but has another type
    // therefore counts as missing. If several children share the name, Qt returns one of them.
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    // ADD_FAILURE is non-fatal: the test keeps running, its output names the window and the
    // missing name, and the caller gets null. A caller that goes on to use the result must be
    // ready for that.
    if (!found) ADD_FAILURE() << window.objectName().toStdString() << " has no " << name;
    return found;
}

// ---- the main window ----
inline TPanel* ClientPanel(const TMainWindow& w) { return FindControl<TPanel>(w, "ClientPanel"); }
// Every accessor is inline so that its definition stays legal when this header is included in more
// than one source file. The window is taken by const reference because a lookup changes nothing.
inline TPanel* TitleStrip(const TMainWindow& w) { return FindControl<TPanel>(w, "TitleStrip"); }
// Unlike the role-named controls around it, this control is looked up as Rgn1. Renaming the
// accessor leaves the lookup alone, but renaming the object in the window means changing the
// string here.
inline TRgn* TitlePicture(const TMainWindow& w) { return FindControl<TRgn>(w, "Rgn1"); }
// CloseButton is overloaded: this one, for the main window, asks for a TRgnBtn named RgnBtn1. The
// history window's version asks for a QPushButton named CloseButton.
inline TRgnBtn* CloseButton(const TMainWindow& w) { return FindControl<TRgnBtn>(w, "RgnBtn1"); }
// RgnBtn2 and RgnBtn3 both have type TRgnBtn. If their strings were swapped between these two
// accessors, both lookups would still succeed and no failure would flag it.
inline TRgnBtn* ShadeButton(const TMainWindow& w) { return FindControl<TRgnBtn>(w, "RgnBtn2"); }
inline TRgnBtn* ToolbarToggleButton(const TMainWindow& w) { return FindControl<TRgnBtn>(w, "RgnBtn3"); }
inline TLabel* TitleLabel(const TMainWindow& w) { return FindControl<TLabel>(w, "TitleLabel"); }
inline TPanel* BodyPanel(const TMainWindow& w) { return FindControl<TPanel>(w, "BodyPanel"); }
inline TDock97* ToolbarDock(const TMainWindow& w) { return FindControl<TDock97>(w, "ToolbarDock"); }
// The dock and both toolbars are separate children, each looked up on its own, so hiding the dock
// does not stop its toolbars from being found.
inline TToolbar97* BasicToolbar(const TMainWindow& w) { return FindControl<TToolbar97>(w, "BasicToolbar"); }
inline TToolbar97* SettingsToolbar(const TMainWindow& w) { return FindControl<TToolbar97>(w, "SettingsToolbar"); }
inline TStatusBar* StatusBar(const TMainWindow& w) { return FindControl<TStatusBar>(w, "StatusBar"); }
inline TPanel* WeekPanel(const TMainWindow& w) { return FindControl<TPanel>(w, "WeekPanel"); }
// The week, month and day views come back as three different calendar classes. Asking for one of
// them under another's type finds nothing and reports a failure.
inline TWeeklyCalendar* WeekView(const TMainWindow& w) { return FindControl<TWeeklyCalendar>(w, "WeekView"); }
inline TPanel* MonthPanel(const TMainWindow& w) { return FindControl<TPanel>(w, "MonthPanel"); }
inline TPanel* MonthCaption(const TMainWindow& w) { return FindControl<TPanel>(w, "MonthCaption"); }
inline TButton* PrevMonthButton(const TMainWindow& w) { return FindControl<TButton>(w, "PrevMonthButton"); }
inline TButton* PrevDayButton(const TMainWindow& w) { return FindControl<TButton>(w, "PrevDayButton"); }
inline TButton* TodayButton(const TMainWindow& w) { return FindControl<TButton>(w, "TodayButton"); }
inline TButton* NextDayButton(const TMainWindow& w) { return FindControl<TButton>(w, "NextDayButton"); }
inline TButton* NextMonthButton(const TMainWindow& w) { return FindControl<TButton>(w, "NextMonthButton"); }
inline TButton* GoToDateButton(const TMainWindow& w) { return FindControl<TButton>(w, "GoToDateButton"); }
inline TMonthlyCalendar* MonthView(const TMainWindow& w) { return FindControl<TMonthlyCalendar>(w, "MonthView"); }
inline TPanel* ClockColumn(const TMainWindow& w) { return FindControl<TPanel>(w, "ClockColumn"); }
inline TPanel* ClockCaption(const TMainWindow& w) { return FindControl<TPanel>(w, "ClockCaption"); }
inline TPanel* ClockPanel(const TMainWindow& w) { return FindControl<TPanel>(w, "ClockPanel"); }
inline TClock* Clock(const TMainWindow& w) { return FindControl<TClock>(w, "Clock"); }
inline TPanel* FortunePanel(const TMainWindow& w) { return FindControl<TPanel>(w, "FortunePanel"); }
inline TPanel* FortuneCaption(const TMainWindow& w) { return FindControl<TPanel>(w, "FortuneCaption"); }
inline TPanel* ListPanel(const TMainWindow& w) { return FindControl<TPanel>(w, "ListPanel"); }
inline TPanel* ListCaption(const TMainWindow& w) { return FindControl<TPanel>(w, "ListCaption"); }
inline QLineEdit* SearchEdit(const TMainWindow& w) { return FindControl<QLineEdit>(w, "SearchEdit"); }
inline TProListBox* ScheduleList(const TMainWindow& w) { return FindControl<TProListBox>(w, "ScheduleList"); }
inline TDailyCalendar* DayView(const TMainWindow& w) { return FindControl<TDailyCalendar>(w, "DayView"); }
inline TToolbarButton97* DayViewButton(const TMainWindow& w) { return FindControl<TToolbarButton97>(w, "DayViewButton"); }
inline TToolbarButton97* AddEntryButton(const TMainWindow& w) { return FindControl<TToolbarButton97>(w, "AddEntryButton"); }
inline TToolbarButton97* DeleteEntryButton(const TMainWindow& w) { return FindControl<TToolbarButton97>(w, "DeleteEntryButton"); }
inline TToolbarButton97* ModifyEntryButton(const TMainWindow& w) { return FindControl<TToolbarButton97>(w, "ModifyEntryButton"); }
inline TToolbarButton97* ExitButton(const TMainWindow& w) { return FindControl<TToolbarButton97>(w, "ExitButton"); }
inline TToolbarButton97* SettingsButton(const TMainWindow& w) { return FindControl<TToolbarButton97>(w, "SettingsButton"); }
inline TToolbarButton97* SkinButton(const TMainWindow& w) { return FindControl<TToolbarButton97>(w, "SkinButton"); }
inline TToolbarButton97* AboutButton(const TMainWindow& w) { return FindControl<TToolbarButton97>(w, "AboutButton"); }
inline TToolbarButton97* HelpButton(const TMainWindow& w) { return FindControl<TToolbarButton97>(w, "HelpButton"); }
// Menus and actions are QObjects too, so they are found the same way, as long as they sit
// somewhere below the window in the object tree. One parented elsewhere reports as missing.
inline QMenu* ListMenu(const TMainWindow& w) { return FindControl<QMenu>(w, "ListMenu"); }
inline QAction* JumpToEntryAction(const TMainWindow& w) { return FindControl<QAction>(w, "JumpToEntryAction"); }
inline QAction* DeleteEntryAction(const TMainWindow& w) { return FindControl<QAction>(w, "DeleteEntryAction"); }
inline QAction* ModifyEntryAction(const TMainWindow& w) { return FindControl<QAction>(w, "ModifyEntryAction"); }
inline QAction* UndoAction(const TMainWindow& w) { return FindControl<QAction>(w, "UndoAction"); }
inline QAction* RedoAction(const TMainWindow& w) { return FindControl<QAction>(w, "RedoAction"); }
inline QAction* ExportCsvAction(const TMainWindow& w) { return FindControl<QAction>(w, "ExportCsvAction"); }
inline QAction* ExportICalendarAction(const TMainWindow& w) { return FindControl<QAction>(w, "ExportICalendarAction"); }
inline QAction* ImportAction(const TMainWindow& w) { return FindControl<QAction>(w, "ImportAction"); }
inline QAction* PrintAction(const TMainWindow& w) { return FindControl<QAction>(w, "PrintAction"); }
inline QAction* HistoryAction(const TMainWindow& w) { return FindControl<QAction>(w, "HistoryAction"); }
inline QMenu* TrayMenu(const TMainWindow& w) { return FindControl<QMenu>(w, "TrayMenu"); }
inline QAction* TrayAboutAction(const TMainWindow& w) { return FindControl<QAction>(w, "TrayAboutAction"); }
inline QAction* TrayExitAction(const TMainWindow& w) { return FindControl<QAction>(w, "TrayExitAction"); }
// The tray object is found like any other child. The lookup does not depend on whether the desktop
// offers a notification area.
inline TIconTray* Tray(const TMainWindow& w) { return FindControl<TIconTray>(w, "Tray"); }
// The timer is no widget, but it still has to be a QObject descendant of the window for this
// lookup to reach it.
inline QTimer* TodayTimer(const TMainWindow& w) { return FindControl<QTimer>(w, "TodayTimer"); }
// ---- the jump dialog ----
inline TLabel* PromptLabel(const TJumpDialog& w) { return FindControl<TLabel>(w, "PromptLabel"); }
// DatePicker is a stock QDateEdit, so a test can set and read its date through Qt's own API.
inline QDateEdit* DatePicker(const TJumpDialog& w) { return FindControl<QDateEdit>(w, "DatePicker"); }
// The button goes by Button1, while JumpCaption is a separate TLabel looked up on its own. A test
// checking text on or near this button must pick the right one of the two objects.
inline TRgnBtn* JumpButton(const TJumpDialog& w) { return FindControl<TRgnBtn>(w, "Button1"); }
inline TLabel* JumpCaption(const TJumpDialog& w) { return FindControl<TLabel>(w, "JumpCaption"); }
// Button2 here belongs to the jump dialog only. The search starts at the window passed in, so
// names may repeat across windows.
inline TRgnBtn* CancelButton(const TJumpDialog& w) { return FindControl<TRgnBtn>(w, "Button2"); }
inline TLabel* CancelCaption(const TJumpDialog& w) { return FindControl<TLabel>(w, "CancelCaption"); }
inline TMDIWallpaper* Wallpaper(const TJumpDialog& w) { return FindControl<TMDIWallpaper>(w, "Wallpaper"); }
// ---- the history window ----
inline QLabel* StateLabel(const THistoryWindow& w) { return FindControl<QLabel>(w, "StateLabel"); }
// The history window's controls are plain Qt widgets, so they come back as QLabel, QTreeWidget and
// QPushButton.
inline QTreeWidget* ChangeList(const THistoryWindow& w) { return FindControl<QTreeWidget>(w, "ChangeList"); }
inline QPushButton* RefreshButton(const THistoryWindow& w) { return FindControl<QPushButton>(w, "RefreshButton"); }
inline QPushButton* RestoreButton(const THistoryWindow& w) { return FindControl<QPushButton>(w, "RestoreButton"); }
// Overload resolution on the window's type picks this QPushButton lookup over the main window's
// TRgnBtn one.
inline QPushButton* CloseButton(const THistoryWindow& w) { return FindControl<QPushButton>(w, "CloseButton"); }
