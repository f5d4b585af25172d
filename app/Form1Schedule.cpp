// The main window's part of the schedule: its views follow the session's
// store, its handlers start the list commands, and what the session reports
// reaches the user.
#include <QDir>
#include <QTimer>

#include <ctime>

#include "app/Form1.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/base/DateTime.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/IconTray.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/Toolbar97.h"
#include "schedule/Export.h"
#include "schedule/Form2.h"
#include "schedule/MonthPrint.h"
#include "session/DayLines.h"
#include "session/ScheduleSession.h"

void TForm1::ConnectSession() {
    const TScheduleStore& store = FSession.Store();
    for (TCustomCalendarEx* c : {static_cast<TCustomCalendarEx*>(MonthlyCalendar1),
                                 static_cast<TCustomCalendarEx*>(WeeklyCalendar1),
                                 static_cast<TCustomCalendarEx*>(DailyCalendar1)}) {
        c->SetSharedSpecialDays(&store.Rules());
        connect(&FSession, &TScheduleSession::storeChanged, c, [c] { c->SpecialDaysChanged(); });
    }
    ListBox1->SetLines(&store);
    connect(&FSession, &TScheduleSession::storeChanged, ListBox1, [list = ListBox1](const TScheduleChange& change) {
        switch (change.Kind) {
        case TScheduleChange::Reset:
            list->LinesReset();
            break;
        case TScheduleChange::ListInserted:
            list->LineInserted(change.ListPosition);
            break;
        case TScheduleChange::ListRemoved:
            list->LineRemoved(change.ListPosition);
            break;
        case TScheduleChange::RulesOnly:
            break;
        }
    });
    TodayTimer = new QTimer(this);
    TodayTimer->setObjectName(QStringLiteral("TodayTimer"));
    TodayTimer->setSingleShot(true);
    TodayTimer->setTimerType(Qt::PreciseTimer);
    connect(TodayTimer, &QTimer::timeout, this, &TForm1::UpdateTodayHint);
    connect(&FSession, &TScheduleSession::storeChanged, this, &TForm1::UpdateTodayHint);
    // The fortune is the day's: a new day brings its own.
    connect(TodayTimer, &QTimer::timeout, this, [this] {
        if (Activated()) Panel9->SetCaption(QString::fromStdString(Fortune1.DrawWord()));
    });
    UpdateTodayHint();

    StatusBar1->SetPanelText(0, FSession.Status());
    connect(&FSession, &TScheduleSession::statusChanged, StatusBar1,
            [bar = StatusBar1](const QString& text) { bar->SetPanelText(0, text); });
    connect(&FSession, &TScheduleSession::receiveFailed, this, &TForm1::ReceiveFailed);
    connect(&FSession, &TScheduleSession::connectFailed, this, &TForm1::ConnectFailed);
    connect(&FSession, &TScheduleSession::serverClosed, this, &TForm1::ServerClosed);
}

void TForm1::UpdateTodayHint() {
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    IconTray1->SetHint(QString::fromStdString(DayHintText(FSession.Store(), year, month, day)));
    TodayTimer->start(MillisecondsToNextDay(Now()));
}

void TForm1::LoadSchedule() {
    // This runs while the window is being made: what went wrong waits for its activation.
    QStringList problems;
    problems << QString::fromStdString(FSession.Load());
    const std::string persons = Program().FileName("User.dat");
    if (FileExists(persons)) {
        try {
            problems << QString::fromStdString(NulLineText("User.dat", FirstLineWithNul(SplitLines(ReadWholeFile(persons)))));
        } catch (const Exception&) {
            // The entry dialog reports a person list it cannot read.
        }
    }
    problems.removeAll(QString());
    FLoadError = problems.join(QStringLiteral("\n\n"));
}

void TForm1::SettingsApplied(const TSettingsValues& values) {
    Panel6->setVisible(values.Tokei);
    MonthlyCalendar1->SetShowRokuyo(values.Rokuyou);
}

// ---- the list commands ----

TListCommands& TForm1::ListCommands() {
    // The entry dialog is made after this window.
    if (!FListCommands) FListCommands = std::make_unique<TListCommands>(FSession, *this, Program().Form2());
    return *FListCommands;
}

void TForm1::ConnectListCommands() {
    MonthlyCalendar1->OnDblClick = [this](QObject*) { MonthlyCalendar1DblClick(); };
    WeeklyCalendar1->OnDblClick = [this](QObject*) { MonthlyCalendar1DblClick(); };
    connect(ListBox1, &TProListBox::lineClicked, this, &TForm1::N1Click);
    connect(ListBox1, &QAbstractItemView::doubleClicked, this, &TForm1::U1Click);
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(Delete1, &QAction::triggered, this, &TForm1::Delete1Click);
    connect(U1, &QAction::triggered, this, &TForm1::U1Click);
    connect(Export1, &QAction::triggered, this, [this] { ExportClick(false); });
    connect(Export2, &QAction::triggered, this, [this] { ExportClick(true); });
    connect(Import1, &QAction::triggered, this, &TForm1::Import1Click);
    connect(Print1, &QAction::triggered, this, &TForm1::Print1Click);
    connect(History1, &QAction::triggered, this, [this] { Program().ShowHistory(); });
    connect(Panel4, &TPanel::doubleClicked, this, &TForm1::Panel4DblClick);
    connect(ToolbarButton974, &QToolButton::clicked, this, &TForm1::ToolbarButton974Click);
    connect(ToolbarButton975, &QToolButton::clicked, this, &TForm1::ToolbarButton975Click);
    connect(ToolbarButton976, &QToolButton::clicked, this, &TForm1::ToolbarButton976Click);
}

void TForm1::MonthlyCalendar1DblClick() { ListCommands().NewEntry(); }
void TForm1::U1Click() { ListCommands().Modify(); }
void TForm1::Delete1Click() { ListCommands().Delete(); }
void TForm1::N1Click() { ListCommands().JumpToSelected(); }
void TForm1::Import1Click() { ListCommands().Import(); }

void TForm1::ExportClick(bool iCalendar) {
    QString file = QDir::home().filePath(iCalendar ? QStringLiteral("kuralo.ics") : QStringLiteral("kuralo.csv"));
    if (!PromptSaveFile(file, iCalendar ? QStringLiteral("エクスポート (iCalendar)") : QStringLiteral("エクスポート (CSV)"),
                        iCalendar ? QStringLiteral("iCalendar (*.ics)") : QStringLiteral("CSV (*.csv)"), this))
        return;
    // What the list shows now, also in network mode.
    const auto entries = DatedEntries(FSession.Store());
    try {
        WriteFileAtomic(file.toStdString(),
                        iCalendar ? ScheduleICalendar(entries, std::time(nullptr)) : ScheduleCsv(entries));
    } catch (const Exception& e) {
        MessageDlg(QString::fromStdString(e.Message()), TMsgDlgType::mtError, mbOK);
    }
}

void TForm1::Print1Click() {
    PrintMonth(MonthlyCalendar1->Year(), MonthlyCalendar1->Month(), Program().Holidays(),
               DatedEntries(FSession.Store()), this);
}

void TForm1::Panel4DblClick() {
    if (!Panel1->isHidden()) {
        Panel1->hide();
        Panel2->hide();
        Panel6->hide();
    } else {
        Panel1->show();
        Panel2->show();
        Panel6->setVisible(Program().Settings().Tokei);
    }
}

int TForm1::SelectedLine() const { return ListBox1->ItemIndex(); }
int32_t TForm1::ShownDay() const { return MonthlyCalendar1->JuliusDay(); }

void TForm1::ShowDay(int32_t julius) {
    // From a line of the list: the list stays where the user picked it.
    FKeepListScroll = true;
    MonthlyCalendar1->SetJuliusDay(julius);
    FollowMonthView();
    FKeepListScroll = false;
}

void TForm1::ScrollListToShownDay() {
    if (FKeepListScroll) return;
    // The first list line of the day or after it.
    ListBox1->ScrollToTop(FirstListLineOfDay(FSession.Store(), MonthlyCalendar1->Year(), MonthlyCalendar1->Month(),
                                             MonthlyCalendar1->Day()));
}

void TForm1::ShowStatus(const QString& text) { FSession.SetStatus(text); }

// ---- what the session reports ----

// One box at a time: it opens from the event loop, not inside the socket's
// handler, so the link goes on reading while it is open, and what fails
// meanwhile is counted in the status text instead of opening a box each.
void TForm1::ReceiveFailed(const QString& message) {
    if (FReceiveFailureShown) {
        ++FReceiveFailuresMore;
        ShowStatus(QStringLiteral("受信した予定の処理に失敗しました（ほかに %1 件）").arg(FReceiveFailuresMore));
        return;
    }
    FReceiveFailureShown = true;
    QTimer::singleShot(0, this, [this, message] {
        ShowErrorBox(message);
        if (FReceiveFailuresMore > 0)
            ShowStatus(QStringLiteral("受信した予定のうち、ほかに %1 件も処理できませんでした。").arg(FReceiveFailuresMore));
        FReceiveFailuresMore = 0;
        FReceiveFailureShown = false;
    });
}

void TForm1::ConnectFailed() {
    MessageDlg(QStringLiteral("接続が確立されませんでした"), TMsgDlgType::mtError, mbOK);
    FProgram.EditSettings();
    ShowMessage(QStringLiteral("設定反映のために一度終了します。"));
    close();
}

void TForm1::ServerClosed() {
    MessageDlg(QStringLiteral("サーバーエラーです。クローズします"), TMsgDlgType::mtError, mbOK);
    close();
}
