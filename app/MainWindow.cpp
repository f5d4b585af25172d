/*
 * The frameless main window of the calendar: its own title strip with drag, shade and toolbar
 * buttons, a month view, a week strip, a day calendar or schedule list, a clock with a fortune
 * panel, toolbars, menus and a tray icon. The constructor builds it in a fixed order: controls at
 * their design places, toolbars, menus, calendar settings, connections, and FinishCreation, which
 * moves the columns into BodyPanel, docks them and puts all views on today. The month view leads:
 * the navigation buttons and the jump dialog set it, and FollowMonthView copies its day to the
 * week and day views. Activate runs once after the first show, posted through a zero timer.
 */
#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app/JumpDialog.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "calendar/DayRules.h"
#include "platform/base/DayNumber.h"
#include "platform/widgets/BuiltinImages.h"
#include "platform/widgets/Clock.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Files.h"
#include "platform/widgets/IconTray.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/Toolbar97.h"
#include "settings/SettingsDialog.h"

namespace {

// A panel with the given outer bevel, none by default; placing and docking are left to the caller.
TPanel* MakePanel(QWidget* parent, const QString& name, TBevel outer = TBevel::bvNone) {
    auto* panel = new TPanel(parent, name);
    panel->SetBevelOuter(outer);
    return panel;
}

// The calendar font: fixed face and Shift JIS charset; only the height and colour vary between
// calls.
TFont CalendarFont(int height, TColor color) {
    TFont font;
    font.SetName(QStringLiteral("ＭＳ Ｐゴシック"));
    font.SetHeight(height);
    font.SetColor(color);
    font.SetCharset(SHIFTJIS_CHARSET);
    return font;
}

}  // namespace

TMainWindow::TMainWindow(TProgram& program)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FProgram(program), FSession(program.Session()) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("くらろん！"));
    setWindowIcon(ProgramIcon());
    setFont(GothicFont(12));
    // A calendar left open beside other work: its buttons explain themselves
    // also while another window has the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // The user cannot resize it; a window manager that would make it larger
    // is asked not to (and resizeEvent lays the columns out if it does).
    SetWindowHeight(DesignHeight);
    // Centred; on a screen smaller than the window (a large scale factor)
    // its title strip stays on the screen all the same.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        MoveWithinReach(screen->availableGeometry().center() - rect().center());

    // The order matters: the menus use ScheduleList from CreateControls, ConnectHandlers uses the
    // toolbar buttons and menu actions, and FinishCreation moves and docks panels made in
    // CreateControls.
    CreateControls();
    CreateToolbars();
    CreateMenus();
    ConfigureCalendars();
    ConnectSession();
    ConnectHandlers();
    FinishCreation();
}

TMainWindow::~TMainWindow() = default;

// The controls with their design-time places; FinishCreation docks the rest.
void TMainWindow::CreateControls() {
    ClientPanel = MakePanel(this, QStringLiteral("ClientPanel"));

    TitleStrip = MakePanel(ClientPanel, QStringLiteral("TitleStrip"));
    TitleStrip->setGeometry(0, 0, DesignWidth, 23);
    SetAlign(TitleStrip, TAlign::alTop);
    // The skin's pictures go to the title picture and buttons, and a bad one
    // is reported under the control's name: Rgn1, RgnBtn1 to RgnBtn3.
    TitlePicture = new TRgn(TitleStrip, QStringLiteral("Rgn1"));
    TitlePicture->setGeometry(0, 0, 640, 23);
    TitlePicture->SetRgnBitmap(BuiltinImage(QStringLiteral("caption.png")));
    // Two rectangles: the full 640 by 22 area, plus row 22 from x 1 to 639, so the bottom-left
    // pixel is left out of the outline.
    TitlePicture->SetRgnData({QRect(0, 0, 640, 22), QRect(1, 22, 639, 1)});
    // Only prepared here; PutSkin applies a prepared outline to the strip and prepares the next
    // one.
    TitlePicture->PrepareRgn();
    const int buttonLefts[] = {7, 30, 53};
    TRgnBtn** titleButtons[] = {&CloseButton, &ShadeButton, &ToolbarToggleButton};
    const char* titleNames[] = {"RgnBtn1", "RgnBtn2", "RgnBtn3"};
    // Three buttons at x 7, 30 and 53, each 19 by 21: glyph 1 is buttonN.png, glyph 2 is
    // buttonNb.png, and the outline comes from the normal image.
    for (int i = 0; i < 3; ++i) {
        TRgnBtn* b = new TRgnBtn(TitleStrip, QString::fromLatin1(titleNames[i]));
        b->setGeometry(buttonLefts[i], 1, 19, 21);
        const QImage normal = BuiltinImage(QStringLiteral("button%1.png").arg(i + 1));
        b->SetGlyph(1, normal);
        b->SetGlyph(2, BuiltinImage(QStringLiteral("button%1b.png").arg(i + 1)));
        b->SetRgnData(OutlineOfImage(normal));
        b->RefreshRgn();
        b->hide();  // shown at the end of the activation
        *titleButtons[i] = b;
    }
    TitleLabel = new TLabel(TitleStrip, QStringLiteral("TitleLabel"), QString());
    TitleLabel->setFont(GothicFont(12, true));
    TitleLabel->SetFontColor(Qt::white);
    TitleLabel->SetCaption(QStringLiteral("くらろん！"));

    BodyPanel = MakePanel(ClientPanel, QStringLiteral("BodyPanel"));
    SetAlign(BodyPanel, TAlign::alClient);

    ToolbarDock = new TDock97(BodyPanel, QStringLiteral("ToolbarDock"));
    SetAlign(ToolbarDock, TAlign::alTop);

    // Made a child of the window for now; FinishCreation moves it into BodyPanel and docks it.
    StatusBar = new TStatusBar(this, QStringLiteral("StatusBar"));
    StatusBar->resize(DesignWidth, 19);

    WeekPanel = MakePanel(this, QStringLiteral("WeekPanel"));
    WeekPanel->resize(DesignWidth, 105);
    WeekView = new TWeeklyCalendar(WeekPanel);
    WeekView->setObjectName(QStringLiteral("WeekView"));

    MonthPanel = MakePanel(this, QStringLiteral("MonthPanel"));
    MonthCaption = MakePanel(MonthPanel, QStringLiteral("MonthCaption"), TBevel::bvRaised);
    MonthCaption->setGeometry(0, 0, 213, 17);
    // The caption strip takes the palette's Base colour, so it matches the calendar area below it.
    MonthCaption->SetColor(palette().color(QPalette::Base));
    MonthView = new TMonthlyCalendar(MonthPanel);
    MonthView->setObjectName(QStringLiteral("MonthView"));
    // PrevDayButton and TodayButton belong to MonthPanel and lie over the left end of MonthCaption.
    struct Nav {
        TButton*& Button;
        QWidget* Parent;
        const char* Name;
        const char* Caption;
        const char* Hint;
    };
    const Nav navs[] = {{PrevMonthButton, MonthCaption, "PrevMonthButton", "<<", "前の月"},
                        {PrevDayButton, MonthPanel, "PrevDayButton", "<", "前の日"},
                        {TodayButton, MonthPanel, "TodayButton", "○", "今日"},
                        {NextDayButton, MonthCaption, "NextDayButton", ">", "次の日"},
                        {NextMonthButton, MonthCaption, "NextMonthButton", ">>", "次の月"},
                        {GoToDateButton, MonthCaption, "GoToDateButton", "□", "日付を指定して移動"}};
    // These lefts of 0, 17, 34 and so on are only a start; PlaceControls puts the three back
    // buttons at the caption's left end and the other three at its right end.
    int designLeft = 0;
    for (const Nav& n : navs) {
        n.Button = new TButton(n.Parent, QString::fromUtf8(n.Name), QString::fromUtf8(n.Caption));
        n.Button->setToolTip(QString::fromUtf8(n.Hint));
        n.Button->setGeometry(designLeft, 0, 17, 17);
        // No focus, so a click leaves the keyboard with the calendar or list that had it.
        n.Button->setFocusPolicy(Qt::NoFocus);
        designLeft += 17;
    }

    ClockColumn = MakePanel(this, QStringLiteral("ClockColumn"));
    ClockCaption = MakePanel(ClockColumn, QStringLiteral("ClockCaption"), TBevel::bvRaised);
    ClockCaption->resize(106, 17);
    ClockCaption->SetCaption(QStringLiteral("時計"));
    SetAlign(ClockCaption, TAlign::alTop);
    ClockPanel = MakePanel(ClockColumn, QStringLiteral("ClockPanel"), TBevel::bvLowered);
    // The height is only a start: PlaceControls makes the panel square, as tall as it is wide.
    ClockPanel->resize(106, 97);
    SetAlign(ClockPanel, TAlign::alTop);
    Clock = new TClock(ClockPanel, QStringLiteral("Clock"));
    Clock->setGeometry(1, 1, 104, 95);
    FortunePanel = MakePanel(ClockColumn, QStringLiteral("FortunePanel"), TBevel::bvLowered);
    FortunePanel->setFont(GothicFont(43));
    FortuneCaption = MakePanel(FortunePanel, QStringLiteral("FortuneCaption"), TBevel::bvRaised);
    // The panel's large font (43) is meant for the fortune word; the caption inside it is set back
    // to 12.
    FortuneCaption->setFont(GothicFont(12));
    FortuneCaption->resize(106, 17);
    FortuneCaption->SetCaption(QStringLiteral("運勢"));
    SetAlign(FortuneCaption, TAlign::alTop);

    ListPanel = MakePanel(this, QStringLiteral("ListPanel"));
    ListCaption = MakePanel(ListPanel, QStringLiteral("ListCaption"), TBevel::bvRaised);
    ListCaption->SetBevelInner(TBevel::bvRaised);
    ListCaption->resize(320, 17);
    ListCaption->SetCaption(QStringLiteral("予定一覧"));
    SearchEdit = new QLineEdit(ListPanel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(QStringLiteral("検索（Esc で閉じる）"));
    // Hidden until OpenSearch; ToggleDayView shows it again only while it still holds text.
    SearchEdit->hide();
    ScheduleList = new TProListBox(ListPanel, QStringLiteral("ScheduleList"));
    // The day calendar shares ListPanel with the schedule list; ToggleDayView shows only one of
    // the two at a time.
    DayView = new TDailyCalendar(ListPanel);
    DayView->setObjectName(QStringLiteral("DayView"));
}

void TMainWindow::CreateToolbars() {
    // Nine pictures, tool0.png to tool8.png; the make calls below pick them by these indexes.
    for (int i = 0; i < 9; ++i) ToolbarImages.push_back(BuiltinImage(QStringLiteral("tool%1.png").arg(i)));
    BasicToolbar = new TToolbar97(ToolbarDock, QStringLiteral("BasicToolbar"), QStringLiteral("基本バー"), 0);
    SettingsToolbar = new TToolbar97(ToolbarDock, QStringLiteral("SettingsToolbar"), QStringLiteral("設定その他バー"), 125);
    auto make = [this](TToolbar97* bar, const char* name, int image, const char* hint) {
        return new TToolbarButton97(bar, QString::fromUtf8(name), ToolbarImages[image], QString::fromUtf8(hint));
    };
    DayViewButton = make(BasicToolbar, "DayViewButton", 0, "日めくりカレンダー表示");
    AddEntryButton = make(BasicToolbar, "AddEntryButton", 1, "予定入力");
    DeleteEntryButton = make(BasicToolbar, "DeleteEntryButton", 2, "削除");
    ModifyEntryButton = make(BasicToolbar, "ModifyEntryButton", 3, "修正");
    ExitButton = make(BasicToolbar, "ExitButton", 8, "終了");
    SettingsButton = make(SettingsToolbar, "SettingsButton", 4, "設定");
    SkinButton = make(SettingsToolbar, "SkinButton", 5, "スキン設定");
    AboutButton = make(SettingsToolbar, "AboutButton", 7, "バージョン情報");
    HelpButton = make(SettingsToolbar, "HelpButton", 6, "ヘルプ");
}

void TMainWindow::CreateMenus() {
    ListMenu = new QMenu(this);
    ListMenu->setObjectName(QStringLiteral("ListMenu"));
    JumpToEntryAction = ListMenu->addAction(QStringLiteral("予定日へジャンプ(&J)"));
    JumpToEntryAction->setObjectName(QStringLiteral("JumpToEntryAction"));
    // Hidden when the menu is built.
    JumpToEntryAction->setVisible(false);
    DeleteEntryAction = ListMenu->addAction(QStringLiteral("削除(&D)"));
    DeleteEntryAction->setObjectName(QStringLiteral("DeleteEntryAction"));
    ModifyEntryAction = ListMenu->addAction(QStringLiteral("修正(&U)"));
    ModifyEntryAction->setObjectName(QStringLiteral("ModifyEntryAction"));
    UndoAction = ListMenu->addAction(QStringLiteral("元に戻す(&Z)"));
    UndoAction->setObjectName(QStringLiteral("UndoAction"));
    UndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoAction = ListMenu->addAction(QStringLiteral("やり直し(&Y)"));
    RedoAction->setObjectName(QStringLiteral("RedoAction"));
    RedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The keys work anywhere in the window, not only while the menu is open.
    for (QAction* a : {UndoAction, RedoAction}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // An action that sits only in a closed popup menu has no live shortcut; added to the
        // window, its keys work while the window is active.
        addAction(a);
    }
    ListMenu->addSeparator();
    ExportCsvAction = ListMenu->addAction(QStringLiteral("エクスポート (CSV)..."));
    ExportCsvAction->setObjectName(QStringLiteral("ExportCsvAction"));
    ExportICalendarAction = ListMenu->addAction(QStringLiteral("エクスポート (iCalendar)..."));
    ExportICalendarAction->setObjectName(QStringLiteral("ExportICalendarAction"));
    ImportAction = ListMenu->addAction(QStringLiteral("インポート (iCalendar)..."));
    ImportAction->setObjectName(QStringLiteral("ImportAction"));
    PrintAction = ListMenu->addAction(QStringLiteral("印刷(&P)..."));
    PrintAction->setObjectName(QStringLiteral("PrintAction"));
    HistoryAction = ListMenu->addAction(QStringLiteral("変更履歴(&H)..."));
    HistoryAction->setObjectName(QStringLiteral("HistoryAction"));
    ScheduleList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ScheduleList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ListMenu->popup(ScheduleList->viewport()->mapToGlobal(at)); });

    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    TrayAboutAction = TrayMenu->addAction(QStringLiteral("バージョン情報(&V)"));
    TrayAboutAction->setObjectName(QStringLiteral("TrayAboutAction"));
    TrayExitAction = TrayMenu->addAction(QStringLiteral("終了(&E)"));
    TrayExitAction->setObjectName(QStringLiteral("TrayExitAction"));

    Tray = new TIconTray(this, QStringLiteral("Tray"));
    Tray->SetIcon(windowIcon());
    Tray->SetPopupMenu(TrayMenu);
    // The tray icon is shown from the start, so HideToTray always has an icon to come back
    // through.
    Tray->Show();
}

void TMainWindow::ConfigureCalendars() {
    TMonthlyCalendar* m = MonthView;
    m->SetFirstDayOfWeek(dowSun);
    m->SetNeighborColor(clSilver);
    m->SetDayOfWeekBkColor(clNavy);
    m->SetShowNeighbor(true);
    m->SetNeighborJump(true);
    m->SetAutoResize(true);
    m->SetFirstRowFirstDay(false);
    m->SetLastRowLastDay(false);
    m->SetShowRokuyo(true);
    m->SetMarkToday(true);
    m->SetMarkHolidays(true);
    m->SetColor(clWindow);
    m->Fonts().SetWeekday(CalendarFont(-12, clBlack));
    m->Fonts().SetSaturday(CalendarFont(-13, clBlue));
    m->Fonts().SetSunday(CalendarFont(-13, clRed));
    m->Fonts().SetDayOfWeek(CalendarFont(-13, clWhite));
    m->Fonts().SetHoliday(CalendarFont(-13, clRed));
    m->Fonts().SetSpecialDay(CalendarFont(-13, clGreen));
    m->Fonts().SetRokuyo(CalendarFont(-13, clBlack));
    // The program's one holiday calendar, in all three views.
    for (TCustomCalendarEx* c : std::initializer_list<TCustomCalendarEx*>{m, WeekView, DayView})
        c->SetHolidays(Program().Holidays());
    // Only the error text is kept here; the calendars got the holidays in the loop above.
    FHolidayError = QString::fromStdString(Program().HolidayError());

    WeekView->SetFirstDayOfWeek(dowSun);
    WeekView->SetMarkToday(true);
    WeekView->SetBorderColor(clInfoText);
    WeekView->SetColor(clInfoBk);
    DayView->SetColor(clWindow);
    // The week and day views use 12 for every font but the rokuyo; the month view uses 13 for its
    // weekends and marks.
    for (TCustomCalendarEx* c : {static_cast<TCustomCalendarEx*>(WeekView),
                                 static_cast<TCustomCalendarEx*>(DayView)}) {
        c->Fonts().SetWeekday(CalendarFont(-12, clBlack));
        c->Fonts().SetSaturday(CalendarFont(-12, clBlue));
        c->Fonts().SetSunday(CalendarFont(-12, clRed));
        c->Fonts().SetDayOfWeek(CalendarFont(-12, clWhite));
        c->Fonts().SetHoliday(CalendarFont(-12, clRed));
        c->Fonts().SetSpecialDay(CalendarFont(-12, clGreen));
        c->Fonts().SetRokuyo(CalendarFont(-13, clBlack));
    }
}

void TMainWindow::ConnectHandlers() {
    // A press only arms the drag; the moves and the release are handled in eventFilter.
    connect(TitlePicture, &TRgn::mousePressed, this, &TMainWindow::StartTitleDrag);
    connect(TitleLabel, &TLabel::mousePressed, this, &TMainWindow::StartTitleDrag);
    connect(TitlePicture, &TRgn::doubleClicked, this, &TMainWindow::ToggleShade);
    connect(TitleLabel, &TLabel::doubleClicked, this, &TMainWindow::ToggleShade);
    // The filters bring MouseMove and MouseButtonRelease of both title controls to eventFilter.
    TitlePicture->installEventFilter(this);
    TitleLabel->installEventFilter(this);
    connect(CloseButton, &TRgnBtn::clicked, this, &TMainWindow::CloseWindow);
    connect(ShadeButton, &TRgnBtn::clicked, this, &TMainWindow::ToggleShade);
    connect(ToolbarToggleButton, &TRgnBtn::clicked, this, &TMainWindow::ToggleToolbars);

    connect(PrevMonthButton, &QPushButton::clicked, this, &TMainWindow::ShowPreviousMonth);
    connect(PrevDayButton, &QPushButton::clicked, this, &TMainWindow::ShowPreviousDay);
    connect(TodayButton, &QPushButton::clicked, this, &TMainWindow::ShowToday);
    connect(NextDayButton, &QPushButton::clicked, this, &TMainWindow::ShowNextDay);
    connect(NextMonthButton, &QPushButton::clicked, this, &TMainWindow::ShowNextMonth);
    connect(GoToDateButton, &QPushButton::clicked, this, &TMainWindow::OpenJumpDialog);

    connect(MonthView, &TCustomCalendarEx::dayChanged, this, &TMainWindow::FollowMonthView);
    connect(WeekView, &TCustomCalendarEx::dayChanged, this, &TMainWindow::FollowWeekView);
    // A click on a calendar gives it the focus, for its keys.
    for (TCustomCalendarEx* c : {static_cast<TCustomCalendarEx*>(MonthView), static_cast<TCustomCalendarEx*>(WeekView),
                                 static_cast<TCustomCalendarEx*>(DayView)}) {
        connect(c, &TCustomCalendarEx::clicked, c, [c] { c->setFocus(); });
        // Escape in any calendar sends the window to the tray.
        connect(c, &TCustomCalendarEx::keyTyped, this, &TMainWindow::HideOnEscape);
    }
    // Each keystroke filters the list at once; clearing the box clears the filter too.
    connect(SearchEdit, &QLineEdit::textChanged, ScheduleList, &TProListBox::SetFilter);
    SearchEdit->installEventFilter(this);
    connect(ScheduleList, &TProListBox::findRequested, this, &TMainWindow::OpenSearch);
    // The standard Find key sequence, active anywhere in the window.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &TMainWindow::OpenSearch);
    // The list reports an int, but HideOnEscape takes a char reference, so a narrowed copy is
    // passed; only 27 does anything there.
    connect(ScheduleList, &TProListBox::keyPressed, this, [this](int key) {
        char k = static_cast<char>(key);
        HideOnEscape(k);
    });

    connect(DayViewButton, &QToolButton::clicked, this, &TMainWindow::ToggleDayView);
    connect(SettingsButton, &QToolButton::clicked, this, &TMainWindow::OpenSettingsDialog);
    connect(SkinButton, &QToolButton::clicked, this, &TMainWindow::OpenSkinDialog);
    connect(AboutButton, &QToolButton::clicked, this, &TMainWindow::ShowAbout);
    connect(HelpButton, &QToolButton::clicked, this, &TMainWindow::ShowHelp);
    connect(ExitButton, &QToolButton::clicked, this, &TMainWindow::CloseWindow);
    connect(TrayAboutAction, &QAction::triggered, this, &TMainWindow::ShowAbout);
    // The tray's exit runs ExitProgram, while the toolbar's 終了 only closes the window.
    connect(TrayExitAction, &QAction::triggered, this, &TMainWindow::ExitProgram);
    connect(FortunePanel, &TPanel::doubleClicked, this, &TMainWindow::ShowFortuneMessage);
    connect(Tray, &TIconTray::doubleClicked, this, &TMainWindow::RestoreFromTray);
    ConnectListCommands();
}

void TMainWindow::FinishCreation() {
    // Hidden before docking, so the schedule list is what the user sees first.
    DayView->hide();
    SetAlign(DayView, TAlign::alClient);

    for (QWidget* w : std::initializer_list<QWidget*>{MonthPanel, WeekPanel, ListPanel, ClockColumn, StatusBar})
        w->setParent(BodyPanel);
    // The status bar lies below the week strip: docked to the bottom first.
    SetAlign(StatusBar, TAlign::alBottom);

    SetAlign(ClientPanel, TAlign::alClient);
    SetAlign(ClockColumn, TAlign::alRight);
    SetAlign(WeekPanel, TAlign::alBottom);
    SetAlign(MonthPanel, TAlign::alLeft);
    SetAlign(ListPanel, TAlign::alClient);
    SetAlign(ListCaption, TAlign::alTop);
    SetAlign(SearchEdit, TAlign::alTop);
    SetAlign(MonthCaption, TAlign::alTop);
    SetAlign(FortunePanel, TAlign::alClient);
    // Raised after docking, so both buttons stay drawn over MonthCaption.
    PrevDayButton->raise();
    TodayButton->raise();

    // The month column takes a third of the width and the clock column a sixth: a width of 640
    // gives 213 and 106, the design sizes of their captions.
    MonthPanel->resize(width() / 3, MonthPanel->height());
    ClockColumn->resize(width() / 6, ClockColumn->height());
    Realign(BodyPanel);

    // Docked only after Realign has sized the panels, so each view fills its final panel.
    SetAlign(WeekView, TAlign::alClient);
    SetAlign(MonthView, TAlign::alClient);
    SetAlign(ScheduleList, TAlign::alClient);
    SetAlign(Clock, TAlign::alClient);

    // The views, all on today.
    DayView->Today();
    WeekView->Today();
    MonthView->Today();
    // After the month view is on today, so the caption names the current month.
    SetMonthCaption();

    // Entries are loaded before the scroll, so the list has a day to scroll to.
    LoadSchedule();
    ScrollListToShownDay();
}

void TMainWindow::PlaceControls() {
    // Title text centred in the strip, both across and down.
    TitleLabel->move(TitleStrip->width() / 2 - TitleLabel->width() / 2, TitleStrip->height() / 2 - TitleLabel->height() / 2);
    PrevMonthButton->move(MonthCaption->x(), PrevMonthButton->y());
    PrevDayButton->move(PrevMonthButton->x() + PrevMonthButton->width(), PrevDayButton->y());
    TodayButton->move(PrevDayButton->x() + PrevDayButton->width(), TodayButton->y());
    // From the caption's right end: with a width of 213 and buttons 17 wide, GoToDate lands at
    // 162, NextDay at 179 and NextMonth at 196.
    GoToDateButton->move(MonthCaption->width() - 3 * GoToDateButton->width(), GoToDateButton->y());
    NextDayButton->move(MonthCaption->width() - 2 * NextDayButton->width(), NextDayButton->y());
    NextMonthButton->move(MonthCaption->width() - NextMonthButton->width(), NextMonthButton->y());
    // Square clock face: the panel's height follows its width, which comes from the column's share
    // of the window.
    ClockPanel->resize(ClockPanel->width(), ClockPanel->width());
    Realign(ClockColumn);
}

void TMainWindow::SetMonthCaption() {
    // For example 「2026年5月」 for May 2026.
    MonthCaption->SetCaption(QStringLiteral("%1年%2月").arg(MonthView->Year()).arg(MonthView->Month()));
}

void TMainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The activation runs once, after the first show has been processed.
    if (!FActivationPosted) {
        // Set before anything else, so a later show posts nothing; resizeEvent also waits for this
        // flag.
        FActivationPosted = true;
        // Placed before the first paint: nothing is seen half-laid-out
        // behind a box the activation may open.
        PlaceTitleAndButtons();
        // A zero-delay timer runs Activate from the event loop, once this show event has been
        // handled.
        QTimer::singleShot(0, this, &TMainWindow::Activate);
    }
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // Runs on every close request, before the base class handles the event.
    CloseLinkAndSave();
    QWidget::closeEvent(event);
    // Closed is emitted only when the close actually goes ahead.
    if (event->isAccepted()) emit Closed();
}

// ---- title bar, tray, toolbar ----

void TMainWindow::HideToTray() {
    // Without a notification area there would be no icon to bring the window
    // back: minimise instead.
    if (TIconTray::Available())
        hide();
    else
        showMinimized();
}

// A minimised window needs showNormal; a window hidden to the tray only needs show.
void TMainWindow::RestoreFromTray() {
    if (isMinimized())
        showNormal();
    else
        show();
    // Brought to the front and given the focus, not only made visible.
    raise();
    activateWindow();
}

void TMainWindow::HideOnEscape(char& key) {
    // 27 is Escape; any other key is ignored.
    if (key == 27) HideToTray();
}

void TMainWindow::OpenSearch() {
    // The list takes the day calendar's place first: the box filters the list.
    if (ScheduleList->isHidden()) ToggleDayView();
    // Given at the first opening: its icon comes from the icon theme, a
    // search the start need not wait for.
    SearchEdit->setClearButtonEnabled(true);
    SearchEdit->show();
    SearchEdit->setFocus();
    // Selected, so typing replaces the previous search.
    SearchEdit->selectAll();
}

void TMainWindow::CloseSearch() {
    // Clearing fires textChanged, which also removes the list's filter.
    SearchEdit->clear();
    SearchEdit->hide();
    ScheduleList->setFocus();
}

void TMainWindow::StartTitleDrag(QMouseEvent* event) {
    // Only the left button starts a drag; other presses leave the drag state alone.
    if (event->button() != Qt::LeftButton) return;
    // The window goes to the system's move loop once the mouse moves with the
    // button down; handing it over at the press itself would swallow the
    // title's double click on some desktops.
    FDragFrom = event->globalPosition().toPoint();
    // Armed, with manual following off until the system refuses to move the window.
    FDragArmed = true;
    FDragManual = false;
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled for the search box; every other event of it returns false below
    // the checks.
    if (watched == SearchEdit && event->type() == QEvent::KeyPress) {
        // Esc closes the box, not the window; Enter and Down go on into the list.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            CloseSearch();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            ScheduleList->setFocus();
            // When nothing is selected but rows are shown, the first row becomes current, so Enter
            // or Down always lands on a row.
            if (ScheduleList->ItemIndex() < 0 && ScheduleList->ShownCount() > 0)
                ScheduleList->setCurrentIndex(ScheduleList->model()->index(0, 0));
            return true;
        }
        // Other keys go on into the box as typing.
        return false;
    }
    // Events of objects other than the box and the title controls go straight to the base class.
    if (watched != TitlePicture && watched != TitleLabel) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove && FDragArmed) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->globalPosition().toPoint();
        // The button is no longer held (the release was missed), so the drag ends.
        if (!(e->buttons() & Qt::LeftButton)) {
            FDragArmed = false;
        } else if (FDragManual) {
            // Follows the mouse by its step and moves the anchor: from an anchor at (100,10) to
            // the mouse at (130,15), the window moves by (30,5).
            move(pos() + at - FDragFrom);
            FDragFrom = at;
        } else if ((at - FDragFrom).manhattanLength() >= QApplication::startDragDistance()) {
            QWindow* w = windowHandle();
            // Once the system's move loop has the window it owns the drag, so the filter steps
            // out.
            if (w && w->startSystemMove())
                FDragArmed = false;
            else  // no system move loop here: follow the mouse ourselves
                FDragManual = true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        FDragArmed = false;
    }
    // Events are always passed on, so the title controls still see the presses and double clicks
    // that drive their signals.
    return QWidget::eventFilter(watched, event);
}

void TMainWindow::ToggleShade() {
    // A window as tall as the title strip is shaded and goes back to UnshadedHeight; any other
    // height shrinks to the strip.
    SetWindowHeight(height() == TitleStrip->height() ? UnshadedHeight : TitleStrip->height());
}

// A fixed size: the width is always DesignWidth, and the user cannot resize.
void TMainWindow::SetWindowHeight(int height) { setFixedSize(DesignWidth, height); }

void TMainWindow::MoveWithinReach(QPoint wanted) {
    // The whole height of the title strip (TitleStrip), and enough of its width
    // to take hold of.
    constexpr int kTitleHeight = 23;
    constexpr int kTitleKeep = 100;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    // ReachablePosition moves the wanted point until the title strip's height and kTitleKeep
    // pixels of its width lie on one of the screens' usable areas.
    move(ReachablePosition(wanted, size(), kTitleHeight, kTitleKeep, screens));
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A window manager may override the fixed size: the columns keep their
    // shares of the width.
    if (!FActivationPosted) return;
    MonthPanel->resize(width() / 3, MonthPanel->height());
    ClockColumn->resize(width() / 6, ClockColumn->height());
    Realign(BodyPanel);
    // Also re-centres the title and puts the caption buttons back at the caption's ends for the
    // new width.
    PlaceControls();
}

void TMainWindow::ToggleToolbars() {
    // A hidden dock is shown and a visible one hidden; both toolbars follow the dock.
    const bool visible = ToolbarDock->isHidden();
    ToolbarDock->setVisible(visible);
    BasicToolbar->setVisible(visible);
    SettingsToolbar->setVisible(visible);
}

void TMainWindow::OpenSettingsDialog() { FProgram.EditSettings(); }

void TMainWindow::OpenSkinDialog() { FProgram.EditSkin(); }

void TMainWindow::ShowAbout() {
    ShowAboutBox(this, QStringLiteral("くらろん！ Ver 1.00"), windowIcon());
}

void TMainWindow::ShowHelp() {
    // The help page is looked up in the program's read-only help folder.
    const std::string help = PathJoin(FProgram.ReadOnlyFileName("help"), "Kuralo.htm");
    // Where the desktop has nothing to open it with, the program shows it.
    ShellOpen(help, [window = QPointer<TMainWindow>(this), help] {
        // QPointer guards the callback: if the main window is gone by then, nothing is shown.
        if (window) ShowDocumentWindow(window, help, QStringLiteral("くらろん！ ヘルプ"));
    });
}

void TMainWindow::CloseWindow() { close(); }

// ---- date navigation ----

void TMainWindow::FollowMonthView() {
    // Both other views take the month view's day, then the caption and the list follow.
    WeekView->SetDayNumber(MonthView->DayNumber());
    DayView->SetDayNumber(MonthView->DayNumber());
    SetMonthCaption();
    ScrollListToShownDay();
}

void TMainWindow::FollowWeekView() {
    // Only the day and month views are set here; the caption and list are not updated in this
    // method.
    DayView->SetDayNumber(WeekView->DayNumber());
    MonthView->SetDayNumber(WeekView->DayNumber());
}

namespace {

// The month view's date, for the navigation buttons.
struct Ymd {
    int32_t Y;
    int M;
    int D;
};

Ymd MonthDate(TMonthlyCalendar* m) { return {m->Year(), m->Month(), m->Day()}; }

}  // namespace

// A month step keeps the day, clamped to the target month's length, so 31
// December steps back to 30 November, never on into December again.
void TMainWindow::StepMonth(int delta) {
    const Ymd t = MonthDate(MonthView);
    // Counts months from year 0: 31 December 2025 with delta -1 gives 2025*12+11-1 = 24310, so
    // year 24310/12 = 2025 and month 24310%12+1 = 11.
    const int months = t.Y * 12 + (t.M - 1) + delta;
    const int32_t y = months / 12;
    const uint8_t m = static_cast<uint8_t>(months % 12 + 1);
    // The day is clamped to the target month's length: day 31 in November becomes 30.
    MonthView->SetDate(y, m, std::min<uint8_t>(static_cast<uint8_t>(t.D), DaysInMonth(y, m)));
    FollowMonthView();
}

void TMainWindow::ShowPreviousMonth() {
    const Ymd t = MonthDate(MonthView);
    // January 1900 is the lower limit: the caption is refreshed and the date stays.
    if (t.Y == 1900 && t.M == 1) return SetMonthCaption();
    StepMonth(-1);
}

void TMainWindow::ShowPreviousDay() {
    const Ymd t = MonthDate(MonthView);
    // 1 January 1900 is the earliest day; the view stays there.
    if (t.Y == 1900 && t.M == 1 && t.D == 1) return SetMonthCaption();
    MonthView->SetDate(t.Y, static_cast<uint8_t>(t.M), static_cast<uint8_t>(t.D - 1));
    FollowMonthView();
}

void TMainWindow::ShowToday() {
    MonthView->Today();
    FollowMonthView();
}

void TMainWindow::ShowNextDay() {
    const Ymd t = MonthDate(MonthView);
    // 31 December 9999 is the latest day; the view stays there.
    if (t.Y == 9999 && t.M == 12 && t.D == 31) return SetMonthCaption();
    MonthView->SetDate(t.Y, static_cast<uint8_t>(t.M), static_cast<uint8_t>(t.D + 1));
    FollowMonthView();
}

void TMainWindow::ShowNextMonth() {
    const Ymd t = MonthDate(MonthView);
    // December 9999 is the upper limit for month steps.
    if (t.Y == 9999 && t.M == 12) return SetMonthCaption();
    StepMonth(1);
}

void TMainWindow::OpenJumpDialog() {
    TJumpDialog& jump = FProgram.JumpDialog();
    // The picker starts on the month view's current day.
    jump.SetPickedDate(DateFromDayNumber(MonthView->DayNumber()));
    // Modal: a Jump inside the dialog calls GoToDay before this returns.
    ShowModal(jump);
    // Refreshed after either answer, since a Jump changes the month view without setting the
    // caption.
    SetMonthCaption();
}

// Sets only the month view; callers update the caption.
void TMainWindow::GoToDay(int32_t day) { MonthView->SetDayNumber(day); }

void TMainWindow::ToggleDayView() {
    if (!DayView->isHidden()) {
        DayView->hide();
        ScheduleList->show();
        // The box comes back only when it still holds text, so the user can see why the list is
        // filtered.
        SearchEdit->setVisible(!SearchEdit->text().isEmpty());
        ListCaption->SetCaption(QStringLiteral("予定一覧"));
    } else {
        DayView->show();
        ScheduleList->hide();
        SearchEdit->hide();
        // The search box is hidden with the list, but keeps its text and the list's filter.
        ListCaption->SetCaption(QStringLiteral("日めくりカレンダ"));
    }
}

void TMainWindow::PutSkin(const TSkin& skin) {
    // The new caption image goes to the title picture; its outline is applied only after the
    // buttons are set.
    TitlePicture->SetRgnBitmap(skin.Caption);
    PutTitleButtons({CloseButton, ShadeButton, ToolbarToggleButton}, skin);
    Clock->SetBack(skin.Wall);
    // The strip's window takes the outline prepared before this step; the
    // outline for the new image is prepared for the next one.
    TitlePicture->ApplyRgn();
    // The picture is drawn as a solid image, not a see-through one.
    TitlePicture->SetTransparent(false);
    TitlePicture->PrepareRgn();
    // Each title button's outline is refreshed after PutTitleButtons has set its glyphs.
    for (TRgnBtn* b : {CloseButton, ShadeButton, ToolbarToggleButton}) b->RefreshRgn();
}

// Only the title colour is used; the caption colour is ignored.
void TMainWindow::PutSkinColours(TColor title, TColor) { TitleLabel->SetFontColor(ColorToQColor(title)); }

// The three title buttons' positions, in the order close, shade, toolbars.
std::array<QPoint, 3> TMainWindow::TitleButtonPositions() const {
    return {CloseButton->pos(), ShadeButton->pos(), ToolbarToggleButton->pos()};
}

QColor TMainWindow::TitleTextColour() const { return TitleLabel->FontColor(); }
