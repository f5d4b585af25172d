#pragma once
// The main window: a borderless window with its own title strip, the month,
// week and day calendars kept on one date, the schedule list, the clock and
// fortune column, the toolbar, the status bar and the tray icon.
//
// Every control is a public member under its given name (and objectName), so
// the other windows and later sequences reach them through the program:
// program.Form1().MonthlyCalendar1, program.Form1().StatusBar1 …
#include <QImage>
#include <QMenu>
#include <QWidget>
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

class TForm1 : public QWidget, public TListWindow, public TSkinnedWindow {
    Q_OBJECT
public:
    explicit TForm1(TProgram& program);
    ~TForm1() override;

    TProgram& Program() const { return FProgram; }

    // Design client size.
    static constexpr int DesignWidth = 640;
    static constexpr int DesignHeight = 423;
    // The height the shade button rolls the window down to.
    static constexpr int UnshadedHeight = 450;

    // ---- controls, in their nesting order ----
    TPanel* Panel11;          // fill: everything
    TPanel* Panel13;          // top, 23: the title strip
    TRgn* Rgn1;               //   the title picture
    TRgnBtn* RgnBtn1;         //   close
    TRgnBtn* RgnBtn2;         //   shade
    TRgnBtn* RgnBtn3;         //   toolbar on/off
    TLabel* Label1;           //   the title text
    TPanel* Panel12;          // fill
    TDock97* Dock971;         //   top: the toolbar dock
    TToolbar97* Toolbar971;   //     基本バー
    TToolbar97* Toolbar972;   //     設定その他バー
    TStatusBar* StatusBar1;   //   bottom, 19: the status text in panel 0
    TPanel* Panel2;           //   bottom: the week strip
    TWeeklyCalendar* WeeklyCalendar1;
    TPanel* Panel1;           //   left, width div 3: caption row and month grid
    TPanel* Panel5;           //     top, 17: the month caption
    TButton* Button1;         //     <<   (Button1, 4, 5, 6 in Panel5;
    TButton* Button2;         //     <     Button2, 3 in Panel1 over it)
    TButton* Button3;         //     ○
    TButton* Button4;         //     >
    TButton* Button5;         //     >>
    TButton* Button6;         //     □
    TMonthlyCalendar* MonthlyCalendar1;
    TPanel* Panel6;           //   right, width div 6: clock and fortune
    TPanel* Panel8;           //     top, 17: 時計
    TPanel* Panel7;           //     top: the clock, made square by the placement step
    TClock* Clock1;
    TPanel* Panel9;           //     fill: the fortune word
    TPanel* Panel10;          //       top, 17: 運勢
    TPanel* Panel3;           //   fill: list or day calendar
    TPanel* Panel4;           //     top, 17: 予定一覧 / 日めくりカレンダ
    QLineEdit* SearchEdit;    //     top, hidden until Ctrl+F: filters ListBox1
    TProListBox* ListBox1;
    TDailyCalendar* DailyCalendar1;

    TToolbarButton97* ToolbarButton971;  // 日めくりカレンダー表示
    TToolbarButton97* ToolbarButton974;  // 予定入力
    TToolbarButton97* ToolbarButton975;  // 削除
    TToolbarButton97* ToolbarButton976;  // 修正
    TToolbarButton97* ToolbarButton979;  // exit
    TToolbarButton97* ToolbarButton972;  // 設定
    TToolbarButton97* ToolbarButton973;  // スキン設定
    TToolbarButton97* ToolbarButton977;  // バージョン情報
    TToolbarButton97* ToolbarButton978;  // ヘルプ
    std::vector<QImage> ImageList1;      // the nine toolbar images

    QMenu* PopupMenu1;  // on the list
    QAction* N1;        //   予定日へジャンプ(&J), hidden
    QAction* Delete1;   //   削除(&D)
    QAction* U1;        //   修正(&U)
    QAction* Undo1;     //   元に戻す(&Z), Ctrl+Z anywhere in the window
    QAction* Redo1;     //   やり直し(&Y), Ctrl+Y
    QAction* Export1;   //   エクスポート (CSV)...
    QAction* Export2;   //   エクスポート (iCalendar)...
    QAction* Import1;   //   インポート (iCalendar)...
    QAction* Print1;    //   印刷... (the month view's month)
    QAction* History1;  //   変更履歴... (the server's record of changes)
    QMenu* PopupMenu2;  // on the tray icon
    QAction* N2;        //   バージョン情報(&V)
    QAction* Exit1;     //   終了(&E)
    TIconTray* IconTray1;
    QTimer* TodayTimer;      // fires at the clock's next midnight: the tray's day moves on
    TFortune Fortune1;       // the program's one fortune generator

    // ---- operations ----
    void FormCreate();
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
    // The month view's year and month as the caption of Panel5.
    void SetMonthCaption();
    // Activation: runs once, right after the window is first shown: User.dat,
    // the settings (or the settings dialog), local work or the server link,
    // placement, the fortune, the saved skin, the clock column, the title buttons.
    void FormActivate();
    bool Activated() const { return FActivated; }
    // Close sequence, at every close: the link closed (network mode), then the
    // skin name and the window position written. A failed write is shown and
    // the window closes all the same.
    void FormClose();
    // The tray menu's exit: the close writes, then the window closes.
    void Exit1Click();
    // The fortune message of the day in a message box (a double click on
    // the fortune, Panel9).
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

    // ---- handlers ----
    void Hide_proc();
    void IconTray1DblClick();
    void N2Click();
    void ListBox1KeyPress(char& key);
    // The search box over the list opened with the focus in it (Ctrl+F).
    void OpenSearch();
    // The search box emptied and closed: the whole list again (Esc in it).
    void CloseSearch();
    void DailyCalendar1KeyPress(char& key);
    void Rgn1MouseDown(QMouseEvent* event);
    void RgnBtn1Click();
    // Rolls the window up to its title strip, or down to UnshadedHeight
    // (RgnBtn2, or a double click on the title).
    void ToggleShade();
    // The window's size, fixed: the skin's title picture and the columns are
    // laid out for its width.
    void SetWindowHeight(int height);
    // Moves the window to `wanted`, or the least way from it that leaves
    // enough of its title strip on a screen to take hold of it. Positions
    // and screens are in device-independent pixels, whatever the scale.
    void MoveWithinReach(QPoint wanted);
    void RgnBtn3Click();
    void ToolbarButton972Click();
    // The skin dialog on a copy of the current skin (ToolbarButton973).
    void OpenSkinDialog();
    void ToolbarButton977Click();
    void ToolbarButton978Click();
    void ToolbarButton979Click();

    void MonthlyCalendar1DayChange(int32_t y, uint8_t m, uint8_t d);
    void WeeklyCalendar1DayChange(int32_t y, uint8_t m, uint8_t d);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void MonthlyCalendar1Click();
    void WeeklyCalendar1Click();
    void DailyCalendar1Click();
    void ToolbarButton971Click();

    // ---- the list commands ----
    // New entry on the month view's date (double click on the month or week
    // view, ToolbarButton974).
    void MonthlyCalendar1DblClick();
    // Modify the selected entry (list double click, U1, ToolbarButton976).
    void U1Click();
    // Delete the selected entry (Delete1, ToolbarButton975).
    void Delete1Click();
    // Jump to the selected entry's date (a click on a list line, N1).
    void N1Click();
    // Writes the schedule to a file the user picks: CSV (Export1) or
    // iCalendar (Export2).
    void ExportClick(bool iCalendar);
    // Adds the all-day events of an .ics file the user picks (Import1).
    void Import1Click();
    // Prints the month the month view shows, with its entries.
    void Print1Click();
    // List-only view on and off (double click on Panel4).
    void Panel4DblClick();
    // Takes the last edit back (Undo1, Ctrl+Z), or makes it again (Redo1, Ctrl+Y).
    void Undo1Click();
    void Redo1Click();
    // 削除, 修正, 元に戻す and やり直し enabled as they can act, each naming
    // what it acts on.
    void UpdateEditCommands();
    void ToolbarButton974Click() { MonthlyCalendar1DblClick(); }
    void ToolbarButton975Click() { Delete1Click(); }
    void ToolbarButton976Click() { U1Click(); }

    // ---- what the list commands ask of the window ----
    int SelectedLine() const override;
    int32_t ShownDay() const override;
    void ShowDay(int32_t julius) override;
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
    // Week and day views to the month view's day, then the caption.
    void FollowMonthView();
    // The month view a number of months on, the day clamped to that month.
    void StepMonth(int delta);
    // The close writes; false (after the error box) when the file could not be written.
    bool WriteExitSettings();
    // The calendars, the list and the tray's hint onto the session's store,
    // and the session's reports onto the window.
    void ConnectSession();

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
