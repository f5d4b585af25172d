#pragma once
// The main window: a borderless window with its own title strip, the month,
// week and day calendars kept on one date, the schedule list, the clock and
// fortune column, the toolbar, the status bar and the tray icon.
//
// Its controls are its own: the program and the other windows ask it for
// what they need through its methods (each control also carries its role as
// its object name).
#include <QImage>
#include <QMenu>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "app/Fortune.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Skin.h"
#include "schedule/ListCommands.h"
#include "settings/Settings.h"

class TClock;
class TDailyCalendar;
class TDock97;
class QLineEdit;
class QTimer;
class TIconTray;
class TMonthlyCalendar;
class TProListBox;
class TProgram;
class TRgn;
class TRgnBtn;
class TScheduleSession;
class TToolbar97;
class TToolbarButton97;
class TWeeklyCalendar;

class TMainWindow : public QWidget, public TListWindow, public TSkinnedWindow {
    Q_OBJECT
public:
    explicit TMainWindow(TProgram& program);
    ~TMainWindow() override;

    TProgram& Program() const { return FProgram; }

    // Design client size.
    static constexpr int DesignWidth = 640;
    static constexpr int DesignHeight = 423;
    // The height the shade button rolls the window down to.
    static constexpr int UnshadedHeight = 450;

    // ---- what the program and the other windows ask of it ----
    // The month view (and with it the week and day views) on a day: the
    // jump dialog's date.
    void GoToDay(int32_t day);
    // Where the three title buttons (close, shade, toolbar) are now, in
    // that order: the skin dialog starts from them.
    std::array<QPoint, 3> TitleButtonPositions() const;
    // The title text's colour, as the skin's colours last set it.
    QColor TitleTextColour() const;
    // The program's one fortune generator: whose fortune, drawn for the day.
    TFortune& Fortune() { return FFortune; }

    // ---- operations ----
    // Centres the title text, places the navigation buttons and makes the
    // clock square. Run once by the activation sequence.
    void PlaceControls();
    // The placement step and the title buttons shown: the window as the user
    // first sees it.
    void PlaceTitleAndButtons();
    // The list scrolled so that the shown day's first line (or the next
    // line after the day) is at its top, and that line selected: the first
    // of the day the list shows, or none when it shows none of the day.
    void ScrollListToShownDay();
    // The month view's year and month as the caption above it.
    void SetMonthCaption();
    // Activation: runs once, right after the window is first shown: User.dat,
    // the settings (or the settings dialog), local work or the server link,
    // placement, the fortune, the saved skin, the clock column, the title buttons.
    void Activate();
    bool Activated() const { return FActivated; }
    // Close sequence, at every close: the link closed (network mode), then the
    // skin name and the window position written. A failed write is shown and
    // the window closes all the same.
    void CloseLinkAndSave();
    // The tray menu's exit: the close writes, then the window closes.
    void ExitProgram();
    // The fortune message of the day in a message box (a double click on
    // the fortune).
    void ShowFortuneMessage();

    // ---- the schedule ----
    // The creation step's load: yotei.dat, when present, into the session's
    // store; what went wrong is told at the activation.
    void LoadSchedule();
    // The settings applied: the clock column and the rokuyo follow them,
    // and a new server, port or mode of work is taken up at once.
    void SettingsApplied(const TSettingsValues& before, const TSettingsValues& values);
    // The tray icon's hint set anew for today (by the program's clock), and
    // the timer aimed at the next midnight.
    void UpdateTodayHint();
    // The list commands on the program's schedule.
    TListCommands& ListCommands();

    // ---- what the session reports ----
    // The first connection could not be made (the socket's error and its
    // message): why and what to do, then the settings dialog, whose new
    // settings connect again at once.
    void ConnectFailed(int error, const QString& message);
    // A server of the older kind closed the connection: the program ends.
    void ServerClosed();
    // A received change could not be applied or saved: one box at a time.
    void ReceiveFailed(const QString& message);

    // ---- the window's commands ----
    // Into the tray (or minimised where there is no tray), and back.
    void HideToTray();
    void RestoreFromTray();
    // Escape typed in the list or a calendar hides the window.
    void HideOnEscape(char& key);
    // The search box over the list opened with the focus in it (Ctrl+F).
    void OpenSearch();
    // The search box emptied and closed: the whole list again (Esc in it).
    void CloseSearch();
    // A press on the title: the window follows the mouse once it moves.
    void StartTitleDrag(QMouseEvent* event);
    // The close button and the toolbar's 終了.
    void CloseWindow();
    // Rolls the window up to its title strip, or down to UnshadedHeight
    // (the shade button, or a double click on the title).
    void ToggleShade();
    // The window's size, fixed: the skin's title picture and the columns are
    // laid out for its width.
    void SetWindowHeight(int height);
    // Moves the window to `wanted`, or the least way from it that leaves
    // enough of its title strip on a screen to take hold of it. Positions
    // and screens are in device-independent pixels, whatever the scale.
    void MoveWithinReach(QPoint wanted);
    // The toolbar dock shown or hidden (the third title button).
    void ToggleToolbars();
    void OpenSettingsDialog();
    // The skin dialog on a copy of the current skin.
    void OpenSkinDialog();
    void ShowAbout();
    // The help page, in the desktop's browser or else in a window of its own.
    void ShowHelp();

    // ---- date navigation: the month view moves, the others follow ----
    void ShowPreviousMonth();
    void ShowPreviousDay();
    void ShowToday();
    void ShowNextDay();
    void ShowNextMonth();
    // The jump dialog on the month view's date.
    void OpenJumpDialog();
    // The list and the day page change places.
    void ToggleDayView();

    // ---- the list commands ----
    // New entry on the month view's date (double click on the month or week
    // view, the toolbar's 予定入力).
    void AddEntry();
    // Modify the selected entry (list double click, the menu, the toolbar).
    void ModifyEntry();
    // Delete the selected entry (the menu, the toolbar).
    void DeleteEntry();
    // Jump to the selected entry's date (a click on a list line, the menu).
    void JumpToEntryDate();
    // Writes the schedule to a file the user picks: CSV or iCalendar.
    void ExportSchedule(bool iCalendar);
    // Adds the all-day events of an .ics file the user picks.
    void ImportEntries();
    // Prints the month the month view shows, with its entries.
    void PrintShownMonth();
    // List-only view on and off (double click on the list's caption).
    void ToggleListOnly();
    // Takes the last edit back (Ctrl+Z), or makes it again (Ctrl+Y).
    void UndoEdit();
    void RedoEdit();
    // 削除, 修正, 元に戻す and やり直し enabled as they can act, each naming
    // what it acts on.
    void UpdateEditCommands();

    // ---- what the list commands ask of the window ----
    int SelectedLine() const override;
    int32_t ShownDay() const override;
    void ShowDay(int32_t day) override;
    void ShowStatus(const QString& text) override;
    QWidget* DialogParent() override { return this; }

    // ---- the skin: the title strip and its buttons, the clock's face, the title text ----
    void PutSkinPushButtons(const TSkin&) override {}
    void PutSkin(const TSkin& skin) override;
    void PutSkinColours(TColor title, TColor caption) override;

signals:
    // The window has closed; the program ends with it.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateToolbars();
    void CreateMenus();
    void ConfigureCalendars();
    void ConnectHandlers();
    void ConnectListCommands();
    // The creation step: the controls docked, the views on today, the schedule loaded.
    void FinishCreation();
    // Week and day views to the month view's day, then the caption.
    void FollowMonthView();
    // Day and month views to the week view's day.
    void FollowWeekView();
    // The month view a number of months on, the day clamped to that month.
    void StepMonth(int delta);
    // The close writes; false (after the error box) when the file could not be written.
    bool WriteExitSettings();
    // The calendars, the list and the tray's hint onto the session's store,
    // and the session's reports onto the window.
    void ConnectSession();

    // ---- controls, in their nesting order ----
    TPanel* ClientPanel;                 // fill: everything
    TPanel* TitleStrip;                  // top, 23
    TRgn* TitlePicture;                  //   the skin's title picture
    TRgnBtn* CloseButton;
    TRgnBtn* ShadeButton;
    TRgnBtn* ToolbarToggleButton;        //   toolbar on/off
    TLabel* TitleLabel;                  //   the title text
    TPanel* BodyPanel;                   // fill
    TDock97* ToolbarDock;                //   top
    TToolbar97* BasicToolbar;            //     基本バー
    TToolbar97* SettingsToolbar;         //     設定その他バー
    TStatusBar* StatusBar;               //   bottom, 19: the status text in panel 0
    TPanel* WeekPanel;                   //   bottom: the week strip
    TWeeklyCalendar* WeekView;
    TPanel* MonthPanel;                  //   left, width div 3: caption row and month grid
    TPanel* MonthCaption;                //     top, 17: the year and month
    TButton* PrevMonthButton;            //     <<   (<<, >, >> and □ in the caption;
    TButton* PrevDayButton;              //     <     < and ○ in the month panel over it)
    TButton* TodayButton;                //     ○
    TButton* NextDayButton;              //     >
    TButton* NextMonthButton;            //     >>
    TButton* GoToDateButton;             //     □
    TMonthlyCalendar* MonthView;
    TPanel* ClockColumn;                 //   right, width div 6: clock and fortune
    TPanel* ClockCaption;                //     top, 17: 時計
    TPanel* ClockPanel;                  //     top: the clock, made square by the placement step
    TClock* Clock;
    TPanel* FortunePanel;                //     fill: the fortune word
    TPanel* FortuneCaption;              //       top, 17: 運勢
    TPanel* ListPanel;                   //   fill: list or day calendar
    TPanel* ListCaption;                 //     top, 17: 予定一覧 / 日めくりカレンダ
    QLineEdit* SearchEdit;               //     top, hidden until Ctrl+F: filters the list
    TProListBox* ScheduleList;
    TDailyCalendar* DayView;

    TToolbarButton97* DayViewButton;     // 日めくりカレンダー表示
    TToolbarButton97* AddEntryButton;    // 予定入力
    TToolbarButton97* DeleteEntryButton; // 削除
    TToolbarButton97* ModifyEntryButton; // 修正
    TToolbarButton97* ExitButton;        // 終了
    TToolbarButton97* SettingsButton;    // 設定
    TToolbarButton97* SkinButton;        // スキン設定
    TToolbarButton97* AboutButton;       // バージョン情報
    TToolbarButton97* HelpButton;        // ヘルプ
    std::vector<QImage> ToolbarImages;   // the nine toolbar images

    QMenu* ListMenu;                     // on the list
    QAction* JumpToEntryAction;          //   予定日へジャンプ(&J), hidden
    QAction* DeleteEntryAction;          //   削除(&D)
    QAction* ModifyEntryAction;          //   修正(&U)
    QAction* UndoAction;                 //   元に戻す(&Z), Ctrl+Z anywhere in the window
    QAction* RedoAction;                 //   やり直し(&Y), Ctrl+Y
    QAction* ExportCsvAction;            //   エクスポート (CSV)...
    QAction* ExportICalendarAction;      //   エクスポート (iCalendar)...
    QAction* ImportAction;               //   インポート (iCalendar)...
    QAction* PrintAction;                //   印刷... (the month view's month)
    QAction* HistoryAction;              //   変更履歴... (the server's record of changes)
    QMenu* TrayMenu;                     // on the tray icon
    QAction* TrayAboutAction;            //   バージョン情報(&V)
    QAction* TrayExitAction;             //   終了(&E)
    TIconTray* Tray;
    QTimer* TodayTimer;                  // fires at the clock's next midnight: the tray's day moves on

    TFortune FFortune;                   // the program's one fortune generator

    TProgram& FProgram;
    TScheduleSession& FSession;
    std::unique_ptr<TListCommands> FListCommands;
    bool FActivated = false;
    bool FKeepListScroll = false;  // a jump from a list line: the list stays
    bool FActivationPosted = false;
    // What went wrong loading yotei.dat, shown when the window first activates.
    QString FLoadError;
    // What went wrong reading Holiday.dat, shown likewise.
    QString FHolidayError;
    // The exit command's writes failed: the close does not try again.
    bool FExitWritesFailed = false;
    // Dragging the window by its title.
    bool FDragArmed = false;
    bool FDragManual = false;
    QPoint FDragFrom;
    // A box about received data is open or on its way; failures meanwhile
    // are counted here, not shown.
    bool FReceiveFailureShown = false;
    int FReceiveFailuresMore = 0;
};
