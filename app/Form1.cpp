/*
 * The program's main frameless window: a title strip, a toolbar dock, month, week and day
 * calendars, a clock and a schedule list with a search box. The constructor builds the controls,
 * toolbars and menus in that order (later steps use widgets made by earlier ones), then connects
 * the handlers, and FormCreate docks the panels and loads the schedule. Date navigation treats the
 * month view as the source: the buttons change its date and FollowMonthView copies that date to
 * the week and day views, while a change in the week view is copied to the other two. Dragging the
 * title strip is handled in eventFilter through the FDragArmed and FDragManual state, and the
 * one-time activation is posted from the first showEvent.
 */
#include "app/Form1.h"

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

#include "app/Form3.h"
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
#include "settings/Form5.h"

namespace {

// Panels have no outer bevel unless the caller asks for one.
TPanel* MakePanel(QWidget* parent, const QString& name, TBevel outer = TBevel::bvNone) {
    auto* panel = new TPanel(parent, name);
    panel->SetBevelOuter(outer);
    return panel;
}

// Every calendar font uses the same face and the Shift-JIS charset; callers choose the height and
// colour.
TFont CalendarFont(int height, TColor color) {
    TFont font;
    font.SetName(QStringLiteral("ＭＳ Ｐゴシック"));
    font.SetHeight(height);
    font.SetColor(color);
    font.SetCharset(SHIFTJIS_CHARSET);
    return font;
}

}  // namespace

// The steps run in order: the toolbars need Dock971, the menus need ListBox1, and ConnectHandlers
// needs every control and action built before it.
TForm1::TForm1(TProgram& program)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FProgram(program), FSession(program.Session()) {
    setObjectName(QStringLiteral("Form1"));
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

    CreateControls();
    CreateToolbars();
    CreateMenus();
    ConfigureCalendars();
    ConnectSession();
    ConnectHandlers();
    FormCreate();
}

TForm1::~TForm1() = default;

// The controls with their design-time places; FormCreate docks the rest.
void TForm1::CreateControls() {
    // Panel11 holds the title strip and Panel12; FormCreate later moves the content panels into
    // Panel12, below the toolbar dock.
    Panel11 = MakePanel(this, QStringLiteral("Panel11"));

    Panel13 = MakePanel(Panel11, QStringLiteral("Panel13"));
    Panel13->setGeometry(0, 0, DesignWidth, 23);
    SetAlign(Panel13, TAlign::alTop);
    Rgn1 = new TRgn(Panel13, QStringLiteral("Rgn1"));
    Rgn1->setGeometry(0, 0, 640, 23);
    Rgn1->SetRgnBitmap(BuiltinImage(QStringLiteral("caption.png")));
    // The strip's outline: the full 640 width for the first 22 rows, and the bottom row from x 1.
    Rgn1->SetRgnData({QRect(0, 0, 640, 22), QRect(1, 22, 639, 1)});
    Rgn1->PrepareRgn();
    // The three title buttons are 19 wide and placed 23 apart: 7, 30 and 53.
    const int buttonLefts[] = {7, 30, 53};
    TRgnBtn** titleButtons[] = {&RgnBtn1, &RgnBtn2, &RgnBtn3};
    for (int i = 0; i < 3; ++i) {
        TRgnBtn* b = new TRgnBtn(Panel13, QStringLiteral("RgnBtn%1").arg(i + 1));
        b->setGeometry(buttonLefts[i], 1, 19, 21);
        const QImage normal = BuiltinImage(QStringLiteral("button%1.png").arg(i + 1));
        b->SetGlyph(1, normal);
        b->SetGlyph(2, BuiltinImage(QStringLiteral("button%1b.png").arg(i + 1)));
        b->SetRgnData(OutlineOfImage(normal));
        b->RefreshRgn();
        b->hide();  // shown at the end of the activation
        *titleButtons[i] = b;
    }
    Label1 = new TLabel(Panel13, QStringLiteral("Label1"), QString());
    Label1->setFont(GothicFont(12, true));
    Label1->SetFontColor(Qt::white);
    Label1->SetCaption(QStringLiteral("くらろん！"));

    Panel12 = MakePanel(Panel11, QStringLiteral("Panel12"));
    SetAlign(Panel12, TAlign::alClient);

    Dock971 = new TDock97(Panel12, QStringLiteral("Dock971"));
    SetAlign(Dock971, TAlign::alTop);

    StatusBar1 = new TStatusBar(this, QStringLiteral("StatusBar1"));
    StatusBar1->resize(DesignWidth, 19);

    Panel2 = MakePanel(this, QStringLiteral("Panel2"));
    Panel2->resize(DesignWidth, 105);
    WeeklyCalendar1 = new TWeeklyCalendar(Panel2);
    WeeklyCalendar1->setObjectName(QStringLiteral("WeeklyCalendar1"));

    Panel1 = MakePanel(this, QStringLiteral("Panel1"));
    Panel5 = MakePanel(Panel1, QStringLiteral("Panel5"), TBevel::bvRaised);
    Panel5->setGeometry(0, 0, 213, 17);
    Panel5->SetColor(palette().color(QPalette::Base));
    MonthlyCalendar1 = new TMonthlyCalendar(Panel1);
    MonthlyCalendar1->setObjectName(QStringLiteral("MonthlyCalendar1"));
    // Button2 and Button3 belong to Panel1 and lie over the left end of Panel5.
    struct Nav {
        TButton*& Button;
        QWidget* Parent;
        const char* Name;
        const char* Caption;
        const char* Hint;
    };
    const Nav navs[] = {{Button1, Panel5, "Button1", "<<", "前の月"},
                        {Button2, Panel1, "Button2", "<", "前の日"},
                        {Button3, Panel1, "Button3", "○", "今日"},
                        {Button4, Panel5, "Button4", ">", "次の日"},
                        {Button5, Panel5, "Button5", ">>", "次の月"},
                        {Button6, Panel5, "Button6", "□", "日付を指定して移動"}};
    // The design lefts are 0, 17, 34 and so on; PlaceControls later moves the buttons to their
    // real places.
    int designLeft = 0;
    for (const Nav& n : navs) {
        n.Button = new TButton(n.Parent, QString::fromUtf8(n.Name), QString::fromUtf8(n.Caption));
        n.Button->setToolTip(QString::fromUtf8(n.Hint));
        n.Button->setGeometry(designLeft, 0, 17, 17);
        // The buttons take no focus, so a click leaves the calendar or list that had it with the
        // keyboard focus.
        n.Button->setFocusPolicy(Qt::NoFocus);
        designLeft += 17;
    }

    Panel6 = MakePanel(this, QStringLiteral("Panel6"));
    Panel8 = MakePanel(Panel6, QStringLiteral("Panel8"), TBevel::bvRaised);
    Panel8->resize(106, 17);
    Panel8->SetCaption(QStringLiteral("時計"));
    SetAlign(Panel8, TAlign::alTop);
    Panel7 = MakePanel(Panel6, QStringLiteral("Panel7"), TBevel::bvLowered);
    Panel7->resize(106, 97);
    SetAlign(Panel7, TAlign::alTop);
    Clock1 = new TClock(Panel7, QStringLiteral("Clock1"));
    Clock1->setGeometry(1, 1, 104, 95);
    Panel9 = MakePanel(Panel6, QStringLiteral("Panel9"), TBevel::bvLowered);
    Panel9->setFont(GothicFont(43));
    Panel10 = MakePanel(Panel9, QStringLiteral("Panel10"), TBevel::bvRaised);
    Panel10->setFont(GothicFont(12));
    Panel10->resize(106, 17);
    Panel10->SetCaption(QStringLiteral("運勢"));
    SetAlign(Panel10, TAlign::alTop);

    Panel3 = MakePanel(this, QStringLiteral("Panel3"));
    Panel4 = MakePanel(Panel3, QStringLiteral("Panel4"), TBevel::bvRaised);
    Panel4->SetBevelInner(TBevel::bvRaised);
    Panel4->resize(320, 17);
    Panel4->SetCaption(QStringLiteral("予定一覧"));
    // The search box stays hidden until OpenSearch shows it.
    SearchEdit = new QLineEdit(Panel3);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(QStringLiteral("検索（Esc で閉じる）"));
    SearchEdit->hide();
    ListBox1 = new TProListBox(Panel3, QStringLiteral("ListBox1"));
    DailyCalendar1 = new TDailyCalendar(Panel3);
    DailyCalendar1->setObjectName(QStringLiteral("DailyCalendar1"));
}

void TForm1::CreateToolbars() {
    // Nine images, tool0 to tool8. The indices given below are ImageList1 indices, so the exit
    // button uses the last one.
    for (int i = 0; i < 9; ++i) ImageList1.push_back(BuiltinImage(QStringLiteral("tool%1.png").arg(i)));
    Toolbar971 = new TToolbar97(Dock971, QStringLiteral("Toolbar971"), QStringLiteral("基本バー"), 0);
    Toolbar972 = new TToolbar97(Dock971, QStringLiteral("Toolbar972"), QStringLiteral("設定その他バー"), 125);
    auto make = [this](TToolbar97* bar, const char* name, int image, const char* hint) {
        return new TToolbarButton97(bar, QString::fromUtf8(name), ImageList1[image], QString::fromUtf8(hint));
    };
    ToolbarButton971 = make(Toolbar971, "ToolbarButton971", 0, "日めくりカレンダー表示");
    ToolbarButton974 = make(Toolbar971, "ToolbarButton974", 1, "予定入力");
    ToolbarButton975 = make(Toolbar971, "ToolbarButton975", 2, "削除");
    ToolbarButton976 = make(Toolbar971, "ToolbarButton976", 3, "修正");
    ToolbarButton979 = make(Toolbar971, "ToolbarButton979", 8, "終了");
    ToolbarButton972 = make(Toolbar972, "ToolbarButton972", 4, "設定");
    ToolbarButton973 = make(Toolbar972, "ToolbarButton973", 5, "スキン設定");
    ToolbarButton977 = make(Toolbar972, "ToolbarButton977", 7, "バージョン情報");
    ToolbarButton978 = make(Toolbar972, "ToolbarButton978", 6, "ヘルプ");
}

void TForm1::CreateMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("予定日へジャンプ(&J)"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setVisible(false);
    Delete1 = PopupMenu1->addAction(QStringLiteral("削除(&D)"));
    Delete1->setObjectName(QStringLiteral("Delete1"));
    U1 = PopupMenu1->addAction(QStringLiteral("修正(&U)"));
    U1->setObjectName(QStringLiteral("U1"));
    Undo1 = PopupMenu1->addAction(QStringLiteral("元に戻す(&Z)"));
    Undo1->setObjectName(QStringLiteral("Undo1"));
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = PopupMenu1->addAction(QStringLiteral("やり直し(&Y)"));
    Redo1->setObjectName(QStringLiteral("Redo1"));
    // Redo has two key sequences, Ctrl+Y and Ctrl+Shift+Z.
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The keys work anywhere in the window, not only while the menu is open.
    for (QAction* a : {Undo1, Redo1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    PopupMenu1->addSeparator();
    Export1 = PopupMenu1->addAction(QStringLiteral("エクスポート (CSV)..."));
    Export1->setObjectName(QStringLiteral("Export1"));
    Export2 = PopupMenu1->addAction(QStringLiteral("エクスポート (iCalendar)..."));
    Export2->setObjectName(QStringLiteral("Export2"));
    Import1 = PopupMenu1->addAction(QStringLiteral("インポート (iCalendar)..."));
    Import1->setObjectName(QStringLiteral("Import1"));
    Print1 = PopupMenu1->addAction(QStringLiteral("印刷(&P)..."));
    Print1->setObjectName(QStringLiteral("Print1"));
    History1 = PopupMenu1->addAction(QStringLiteral("変更履歴(&H)..."));
    History1->setObjectName(QStringLiteral("History1"));
    // The list's request gives a point in viewport coordinates, which is mapped to global
    // coordinates for popup.
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at)); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N2 = PopupMenu2->addAction(QStringLiteral("バージョン情報(&V)"));
    N2->setObjectName(QStringLiteral("N2"));
    Exit1 = PopupMenu2->addAction(QStringLiteral("終了(&E)"));
    Exit1->setObjectName(QStringLiteral("Exit1"));

    // The tray icon uses the window's icon and PopupMenu2 (about and exit).
    IconTray1 = new TIconTray(this, QStringLiteral("IconTray1"));
    IconTray1->SetIcon(windowIcon());
    IconTray1->SetPopupMenu(PopupMenu2);
    IconTray1->Show();
}

void TForm1::ConfigureCalendars() {
    TMonthlyCalendar* m = MonthlyCalendar1;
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
    for (TCustomCalendarEx* c : std::initializer_list<TCustomCalendarEx*>{m, WeeklyCalendar1, DailyCalendar1})
        c->SetHolidays(Program().Holidays());
    // The holiday loading error is kept as text alongside the holidays set above.
    FHolidayError = QString::fromStdString(Program().HolidayError());

    WeeklyCalendar1->SetFirstDayOfWeek(dowSun);
    WeeklyCalendar1->SetMarkToday(true);
    WeeklyCalendar1->SetBorderColor(clInfoText);
    WeeklyCalendar1->SetColor(clInfoBk);
    DailyCalendar1->SetColor(clWindow);
    // The week and day views share 12-pixel fonts with a 13-pixel rokuyo font, while the month
    // view uses 13 for most of its fonts.
    for (TCustomCalendarEx* c : {static_cast<TCustomCalendarEx*>(WeeklyCalendar1),
                                 static_cast<TCustomCalendarEx*>(DailyCalendar1)}) {
        c->Fonts().SetWeekday(CalendarFont(-12, clBlack));
        c->Fonts().SetSaturday(CalendarFont(-12, clBlue));
        c->Fonts().SetSunday(CalendarFont(-12, clRed));
        c->Fonts().SetDayOfWeek(CalendarFont(-12, clWhite));
        c->Fonts().SetHoliday(CalendarFont(-12, clRed));
        c->Fonts().SetSpecialDay(CalendarFont(-12, clGreen));
        c->Fonts().SetRokuyo(CalendarFont(-13, clBlack));
    }
}

void TForm1::ConnectHandlers() {
    connect(Rgn1, &TRgn::mousePressed, this, &TForm1::Rgn1MouseDown);
    connect(Label1, &TLabel::mousePressed, this, &TForm1::Rgn1MouseDown);
    connect(Rgn1, &TRgn::doubleClicked, this, &TForm1::ToggleShade);
    connect(Label1, &TLabel::doubleClicked, this, &TForm1::ToggleShade);
    Rgn1->installEventFilter(this);
    Label1->installEventFilter(this);
    connect(RgnBtn1, &TRgnBtn::clicked, this, &TForm1::RgnBtn1Click);
    connect(RgnBtn2, &TRgnBtn::clicked, this, &TForm1::ToggleShade);
    connect(RgnBtn3, &TRgnBtn::clicked, this, &TForm1::RgnBtn3Click);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);

    // The sender and the date arguments are ignored by the handlers, which read the date back from
    // the calendars.
    MonthlyCalendar1->OnDayChange = [this](QObject*, int32_t y, uint8_t m, uint8_t d) {
        MonthlyCalendar1DayChange(y, m, d);
    };
    WeeklyCalendar1->OnDayChange = [this](QObject*, int32_t y, uint8_t m, uint8_t d) {
        WeeklyCalendar1DayChange(y, m, d);
    };
    MonthlyCalendar1->OnClick = [this](QObject*) { MonthlyCalendar1Click(); };
    WeeklyCalendar1->OnClick = [this](QObject*) { WeeklyCalendar1Click(); };
    DailyCalendar1->OnClick = [this](QObject*) { DailyCalendar1Click(); };
    // The month and week views send key presses to ListBox1KeyPress and the day view to its own
    // handler; in every case Esc hides the window.
    MonthlyCalendar1->OnKeyPress = [this](QObject*, char& key) { ListBox1KeyPress(key); };
    WeeklyCalendar1->OnKeyPress = [this](QObject*, char& key) { ListBox1KeyPress(key); };
    DailyCalendar1->OnKeyPress = [this](QObject*, char& key) { DailyCalendar1KeyPress(key); };
    // Each change of text refilters the list straight away.
    connect(SearchEdit, &QLineEdit::textChanged, ListBox1, &TProListBox::SetFilter);
    SearchEdit->installEventFilter(this);
    connect(ListBox1, &TProListBox::findRequested, this, &TForm1::OpenSearch);
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &TForm1::OpenSearch);
    // The list gives an int key, which is narrowed to char because the handler takes char&; Esc
    // (27) keeps its value.
    connect(ListBox1, &TProListBox::keyPressed, this, [this](int key) {
        char k = static_cast<char>(key);
        ListBox1KeyPress(k);
    });

    connect(ToolbarButton971, &QToolButton::clicked, this, &TForm1::ToolbarButton971Click);
    connect(ToolbarButton972, &QToolButton::clicked, this, &TForm1::ToolbarButton972Click);
    connect(ToolbarButton973, &QToolButton::clicked, this, &TForm1::OpenSkinDialog);
    connect(ToolbarButton977, &QToolButton::clicked, this, &TForm1::ToolbarButton977Click);
    connect(ToolbarButton978, &QToolButton::clicked, this, &TForm1::ToolbarButton978Click);
    connect(ToolbarButton979, &QToolButton::clicked, this, &TForm1::ToolbarButton979Click);
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(Panel9, &TPanel::doubleClicked, this, &TForm1::ShowFortuneMessage);
    connect(IconTray1, &TIconTray::doubleClicked, this, &TForm1::IconTray1DblClick);
    ConnectListCommands();
}

// The docking order below matters: earlier alignments take their edge of the parent first.
void TForm1::FormCreate() {
    DailyCalendar1->hide();
    SetAlign(DailyCalendar1, TAlign::alClient);

    // Moving these into Panel12 places them below the toolbar dock that is docked at its top.
    for (QWidget* w : std::initializer_list<QWidget*>{Panel1, Panel2, Panel3, Panel6, StatusBar1})
        w->setParent(Panel12);
    // The status bar lies below the week strip: docked to the bottom first.
    SetAlign(StatusBar1, TAlign::alBottom);

    SetAlign(Panel11, TAlign::alClient);
    SetAlign(Panel6, TAlign::alRight);
    SetAlign(Panel2, TAlign::alBottom);
    SetAlign(Panel1, TAlign::alLeft);
    SetAlign(Panel3, TAlign::alClient);
    SetAlign(Panel4, TAlign::alTop);
    SetAlign(SearchEdit, TAlign::alTop);
    SetAlign(Panel5, TAlign::alTop);
    SetAlign(Panel9, TAlign::alClient);
    // Button2 and Button3 are children of Panel1 and overlap Panel5, so they are raised to stay in
    // front of it.
    Button2->raise();
    Button3->raise();

    // The columns take a third and a sixth of the width; a width of 640 gives 213 and 106, the
    // design widths of Panel5 and the clock panels.
    Panel1->resize(width() / 3, Panel1->height());
    Panel6->resize(width() / 6, Panel6->height());
    // The columns are laid out at these widths before the views are docked into them.
    Realign(Panel12);

    SetAlign(WeeklyCalendar1, TAlign::alClient);
    SetAlign(MonthlyCalendar1, TAlign::alClient);
    SetAlign(ListBox1, TAlign::alClient);
    SetAlign(Clock1, TAlign::alClient);

    // The views, all on today.
    DailyCalendar1->Today();
    WeeklyCalendar1->Today();
    MonthlyCalendar1->Today();
    // The caption reads from the month view, so it comes after the Today calls.
    SetMonthCaption();

    LoadSchedule();
    ScrollListToShownDay();
}

void TForm1::PlaceControls() {
    // Centres the caption text in the title strip.
    Label1->move(Panel13->width() / 2 - Label1->width() / 2, Panel13->height() / 2 - Label1->height() / 2);
    Button1->move(Panel5->x(), Button1->y());
    Button2->move(Button1->x() + Button1->width(), Button2->y());
    Button3->move(Button2->x() + Button2->width(), Button3->y());
    // The last three buttons sit at Panel5's right end; with a width of 213 and buttons 17 wide,
    // they go at 162, 179 and 196.
    Button6->move(Panel5->width() - 3 * Button6->width(), Button6->y());
    Button4->move(Panel5->width() - 2 * Button4->width(), Button4->y());
    Button5->move(Panel5->width() - Button5->width(), Button5->y());
    // Keeps the clock panel square, as high as it is wide.
    Panel7->resize(Panel7->width(), Panel7->width());
    Realign(Panel6);
}

void TForm1::SetMonthCaption() {
    Panel5->SetCaption(QStringLiteral("%1年%2月").arg(MonthlyCalendar1->Year()).arg(MonthlyCalendar1->Month()));
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The activation runs once, after the first show has been processed.
    if (!FActivationPosted) {
        FActivationPosted = true;
        // Placed before the first paint: nothing is seen half-laid-out
        // behind a box the activation may open.
        PlaceTitleAndButtons();
        // A zero-delay timer runs FormActivate once the show has been processed, not from inside
        // showEvent.
        QTimer::singleShot(0, this, &TForm1::FormActivate);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
    // Closed is emitted only when the close was not refused.
    if (event->isAccepted()) emit Closed();
}

// ---- title bar, tray, toolbar ----

void TForm1::Hide_proc() {
    // Without a notification area there would be no icon to bring the window
    // back: minimise instead.
    if (TIconTray::Available())
        hide();
    else
        showMinimized();
}

// A minimised window is restored and a hidden one is shown; either way it is brought to the front
// and given the focus.
void TForm1::IconTray1DblClick() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TForm1::N2Click() { ToolbarButton977Click(); }

void TForm1::ListBox1KeyPress(char& key) {
    // 27 is the Esc key code.
    if (key == 27) Hide_proc();
}

void TForm1::OpenSearch() {
    // The list takes the day calendar's place first: the box filters the list.
    if (ListBox1->isHidden()) ToolbarButton971Click();
    // Given at the first opening: its icon comes from the icon theme, a
    // search the start need not wait for.
    SearchEdit->setClearButtonEnabled(true);
    SearchEdit->show();
    SearchEdit->setFocus();
    SearchEdit->selectAll();
}

void TForm1::CloseSearch() {
    SearchEdit->clear();
    SearchEdit->hide();
    ListBox1->setFocus();
}

void TForm1::DailyCalendar1KeyPress(char& key) {
    if (key == 27) Hide_proc();
}

void TForm1::Rgn1MouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The window goes to the system's move loop once the mouse moves with the
    // button down; handing it over at the press itself would swallow the
    // title's double click on some desktops.
    FDragFrom = event->globalPosition().toPoint();
    FDragArmed = true;
    FDragManual = false;
}

// Serves two roles: keys in the search box, and dragging the window by its title strip or caption
// label.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SearchEdit && event->type() == QEvent::KeyPress) {
        // Esc closes the box, not the window; Enter and Down go on into the list.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            CloseSearch();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            ListBox1->setFocus();
            // ItemIndex below 0 means no current row; the first shown row is picked so that Enter
            // lands on an item.
            if (ListBox1->ItemIndex() < 0 && ListBox1->ShownCount() > 0)
                ListBox1->setCurrentIndex(ListBox1->model()->index(0, 0));
            return true;
        }
        return false;
    }
    // Events for other watched objects get the default handling.
    if (watched != Rgn1 && watched != Label1) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove && FDragArmed) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->globalPosition().toPoint();
        // Moving without the left button means the release was missed, so the drag is dropped.
        if (!(e->buttons() & Qt::LeftButton)) {
            FDragArmed = false;
        } else if (FDragManual) {
            // In the manual mode the window moves by the mouse's step since the last event.
            move(pos() + at - FDragFrom);
            FDragFrom = at;
        } else if ((at - FDragFrom).manhattanLength() >= QApplication::startDragDistance()) {
            QWindow* w = windowHandle();
            // startSystemMove returns false where the platform has no system move; then the
            // following move events move the window by hand.
            if (w && w->startSystemMove())
                FDragArmed = false;
            else  // no system move loop here: follow the mouse ourselves
                FDragManual = true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        FDragArmed = false;
    }
    return QWidget::eventFilter(watched, event);
}

// close() goes through closeEvent, so FormClose runs and Closed is emitted.
void TForm1::RgnBtn1Click() { close(); }

void TForm1::ToggleShade() {
    // A height equal to the title strip's means the window is shaded, so it is restored to
    // UnshadedHeight; otherwise it shrinks to the strip.
    SetWindowHeight(height() == Panel13->height() ? UnshadedHeight : Panel13->height());
}

// Setting a fixed size is what keeps the user from resizing the window.
void TForm1::SetWindowHeight(int height) { setFixedSize(DesignWidth, height); }

void TForm1::MoveWithinReach(QPoint wanted) {
    // The whole height of the title strip (Panel13), and enough of its width
    // to take hold of.
    constexpr int kTitleHeight = 23;
    // kTitleKeep is how many pixels of the strip's width must stay on a screen, according to the
    // comment above.
    constexpr int kTitleKeep = 100;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    move(ReachablePosition(wanted, size(), kTitleHeight, kTitleKeep, screens));
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A window manager may override the fixed size: the columns keep their
    // shares of the width.
    if (!FActivationPosted) return;
    Panel1->resize(width() / 3, Panel1->height());
    Panel6->resize(width() / 6, Panel6->height());
    Realign(Panel12);
    PlaceControls();
}

void TForm1::RgnBtn3Click() {
    // All three are shown when the dock is hidden and hidden otherwise, so the toolbars follow the
    // dock.
    const bool visible = Dock971->isHidden();
    Dock971->setVisible(visible);
    Toolbar971->setVisible(visible);
    Toolbar972->setVisible(visible);
}

void TForm1::ToolbarButton972Click() { FProgram.EditSettings(); }

void TForm1::OpenSkinDialog() { FProgram.EditSkin(); }

void TForm1::ToolbarButton977Click() {
    ShowAboutBox(this, QStringLiteral("くらろん！ Ver 1.00"), windowIcon());
}

void TForm1::ToolbarButton978Click() {
    // The help page comes from the program's read-only "help" folder.
    const std::string help = PathJoin(FProgram.ReadOnlyFileName("help"), "Kuralo.htm");
    // Where the desktop has nothing to open it with, the program shows it.
    ShellOpen(help, [window = QPointer<TForm1>(this), help] {
        if (window) ShowDocumentWindow(window, help, QStringLiteral("くらろん！ ヘルプ"));
    });
}

void TForm1::ToolbarButton979Click() { close(); }

// ---- date navigation ----

void TForm1::FollowMonthView() {
    // The month view's day is copied to the week and day views; then the caption and the list
    // follow.
    WeeklyCalendar1->SetDayNumber(MonthlyCalendar1->DayNumber());
    DailyCalendar1->SetDayNumber(MonthlyCalendar1->DayNumber());
    SetMonthCaption();
    ScrollListToShownDay();
}

void TForm1::MonthlyCalendar1DayChange(int32_t, uint8_t, uint8_t) { FollowMonthView(); }

// The week view's day goes to the other two views; the caption and the list are left as they are.
void TForm1::WeeklyCalendar1DayChange(int32_t, uint8_t, uint8_t) {
    DailyCalendar1->SetDayNumber(WeeklyCalendar1->DayNumber());
    MonthlyCalendar1->SetDayNumber(WeeklyCalendar1->DayNumber());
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
void TForm1::StepMonth(int delta) {
    // For 31 December 2024 with delta -1: months is 2024*12 + 11 - 1 = 24299, giving y 2024 and m
    // 24299 % 12 + 1 = 11, and the day is min(31, 30) = 30. For January 2024 with delta -1, the
    // value 24287 gives December 2023.
    const Ymd t = MonthDate(MonthlyCalendar1);
    const int months = t.Y * 12 + (t.M - 1) + delta;
    const int32_t y = months / 12;
    const uint8_t m = static_cast<uint8_t>(months % 12 + 1);
    MonthlyCalendar1->SetDate(y, m, std::min<uint8_t>(static_cast<uint8_t>(t.D), DaysInMonth(y, m)));
    FollowMonthView();
}

void TForm1::Button1Click() {
    const Ymd t = MonthDate(MonthlyCalendar1);
    // January 1900 is the lowest month reachable; here the click only refreshes the caption.
    if (t.Y == 1900 && t.M == 1) return SetMonthCaption();
    StepMonth(-1);
}

void TForm1::Button2Click() {
    const Ymd t = MonthDate(MonthlyCalendar1);
    if (t.Y == 1900 && t.M == 1 && t.D == 1) return SetMonthCaption();
    MonthlyCalendar1->SetDate(t.Y, static_cast<uint8_t>(t.M), static_cast<uint8_t>(t.D - 1));
    FollowMonthView();
}

void TForm1::Button3Click() {
    MonthlyCalendar1->Today();
    FollowMonthView();
}

void TForm1::Button4Click() {
    const Ymd t = MonthDate(MonthlyCalendar1);
    // 31 December 9999 is the last reachable day, as December 9999 is for the month step in
    // Button5Click.
    if (t.Y == 9999 && t.M == 12 && t.D == 31) return SetMonthCaption();
    MonthlyCalendar1->SetDate(t.Y, static_cast<uint8_t>(t.M), static_cast<uint8_t>(t.D + 1));
    FollowMonthView();
}

void TForm1::Button5Click() {
    const Ymd t = MonthDate(MonthlyCalendar1);
    if (t.Y == 9999 && t.M == 12) return SetMonthCaption();
    StepMonth(1);
}

void TForm1::Button6Click() {
    // The jump dialog belongs to the program; it opens on the month view's day, and the caption is
    // refreshed after it closes.
    TForm3& jump = FProgram.Form3();
    jump.SetPickedDate(DateFromDayNumber(MonthlyCalendar1->DayNumber()));
    ShowModal(jump);
    SetMonthCaption();
}

// A click gives the view the keyboard focus, so its key presses reach the handlers connected
// above.
void TForm1::MonthlyCalendar1Click() { MonthlyCalendar1->setFocus(); }
void TForm1::WeeklyCalendar1Click() { WeeklyCalendar1->setFocus(); }
void TForm1::DailyCalendar1Click() { DailyCalendar1->setFocus(); }

// The list and the day calendar take turns in the same place; the search box comes back with the
// list only if it still holds text.
void TForm1::ToolbarButton971Click() {
    if (!DailyCalendar1->isHidden()) {
        DailyCalendar1->hide();
        ListBox1->show();
        SearchEdit->setVisible(!SearchEdit->text().isEmpty());
        Panel4->SetCaption(QStringLiteral("予定一覧"));
    } else {
        DailyCalendar1->show();
        ListBox1->hide();
        SearchEdit->hide();
        Panel4->SetCaption(QStringLiteral("日めくりカレンダ"));
    }
}

// The title strip and buttons take the new images before their window outlines are refreshed.
void TForm1::PutSkin(const TSkin& skin) {
    Rgn1->SetRgnBitmap(skin.Caption);
    PutTitleButtons({RgnBtn1, RgnBtn2, RgnBtn3}, skin);
    Clock1->SetBack(skin.Wall);
    // The strip's window takes the outline prepared before this step; the
    // outline for the new image is prepared for the next one.
    Rgn1->ApplyRgn();
    Rgn1->SetTransparent(false);
    Rgn1->PrepareRgn();
    for (TRgnBtn* b : {RgnBtn1, RgnBtn2, RgnBtn3}) b->RefreshRgn();
}

// Only the title colour is used, for the caption label's text.
void TForm1::PutSkinColours(TColor title, TColor) { Label1->SetFontColor(ColorToQColor(title)); }
