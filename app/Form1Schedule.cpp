// The main window's part of the schedule: its views follow the session's
// store, its handlers start the list commands, and what the session reports
// reaches the user.
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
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
#include "platform/widgets/SjisQt.h"
#include "session/ScheduleSession.h"
#include "session/StatusPresenter.h"

void TForm1::ConnectSession() {
    const TScheduleStore& store = FSession.Store();
    TScheduleDocument& document = FSession.Document();
    TSyncClient& sync = FSession.Sync();
    for (TCustomCalendarEx* c : {static_cast<TCustomCalendarEx*>(MonthlyCalendar1),
                                 static_cast<TCustomCalendarEx*>(WeeklyCalendar1),
                                 static_cast<TCustomCalendarEx*>(DailyCalendar1)}) {
        c->SetSharedSpecialDays(&store.Rules());
        connect(&document, &TScheduleDocument::storeChanged, c, [c](const TScheduleChange& change) {
            // One line on days the view does not show leaves its picture as it is.
            if (change.OneLine && !(change.Rule && c->ShowsADayOf(*change.Rule))) return;
            c->SpecialDaysChanged();
        });
    }
    ListBox1->SetLines(&store);
    connect(&document, &TScheduleDocument::storeChanged, ListBox1, [list = ListBox1](const TScheduleChange& change) {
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
    connect(&document, &TScheduleDocument::storeChanged, this, &TForm1::UpdateTodayHint);
    // The fortune is the day's: a new day brings its own.
    connect(TodayTimer, &QTimer::timeout, this, [this] {
        if (Activated()) Panel9->SetCaption(QString::fromStdString(Fortune1.DrawWord()));
    });
    UpdateTodayHint();

    const TStatusPresenter& status = Program().StatusLine();
    StatusBar1->SetPanelText(0, status.Text());
    connect(&status, &TStatusPresenter::textChanged, StatusBar1,
            [bar = StatusBar1](const QString& text) { bar->SetPanelText(0, text); });
    connect(&document, &TScheduleDocument::storeChanged, this, &TForm1::UpdateEditCommands);
    connect(&document, &TScheduleDocument::historyChanged, this, &TForm1::UpdateEditCommands);
    connect(&sync, &TSyncClient::receiveFailed, this, &TForm1::ReceiveFailed);
    connect(&sync, &TSyncClient::connectFailed, this, &TForm1::ConnectFailed);
    connect(&sync, &TSyncClient::serverClosed, this, &TForm1::ServerClosed);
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
    problems << QString::fromStdString(FSession.Document().Load());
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

void TForm1::SettingsApplied(const TSettingsValues& before, const TSettingsValues& values) {
    Panel6->setVisible(values.Tokei);
    MonthlyCalendar1->SetShowRokuyo(values.Rokuyou);
    // Before the activation has chosen a mode of work, it takes these.
    if (!FSession.Started()) return;
    const bool elsewhere = values.Local != before.Local ||
                           (!values.Local && (values.Server != before.Server || values.Port != before.Port));
    // A start that found no server tries again with whatever was applied.
    if (!elsewhere && !(!values.Local && FSession.ConnectFailed())) return;
    if (values.Local)
        FSession.WorkLocally();
    else
        FSession.Connect(values.Server, values.Port);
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
    connect(Undo1, &QAction::triggered, this, &TForm1::Undo1Click);
    connect(Redo1, &QAction::triggered, this, &TForm1::Redo1Click);
    connect(ListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TForm1::UpdateEditCommands);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TForm1::UpdateEditCommands);
    UpdateEditCommands();
}

void TForm1::MonthlyCalendar1DblClick() { ListCommands().NewEntry(); }
void TForm1::U1Click() { ListCommands().Modify(); }
void TForm1::Delete1Click() { ListCommands().Delete(); }
void TForm1::N1Click() { ListCommands().JumpToSelected(); }
void TForm1::Import1Click() { ListCommands().Import(); }
void TForm1::Undo1Click() { ListCommands().Undo(); }
void TForm1::Redo1Click() { ListCommands().Redo(); }

namespace {

// A list line as a command's name may hold it: not too long, and an
// ampersand as itself rather than as a menu's key mark.
QString LineForCommand(const std::string& listLine) {
    QString text = SjisToQString(listLine);
    if (text.size() > 40) text = text.left(39) + QStringLiteral("…");
    return text;
}

}  // namespace

void TForm1::UpdateEditCommands() {
    // While the list follows a change of the store, its selection may still
    // point past the store's lines: the change's own call comes after.
    const int selected = SelectedLine();
    const bool any = selected >= 0 && selected < FSession.Store().ListCount();
    const QString line = any ? LineForCommand(FSession.Store().ListLine(selected)) : QString();
    QString menuLine = line;
    menuLine.replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (QWidget* w : {static_cast<QWidget*>(ToolbarButton975), static_cast<QWidget*>(ToolbarButton976)})
        w->setEnabled(any);
    Delete1->setEnabled(any);
    U1->setEnabled(any);
    Delete1->setText(any ? QStringLiteral("削除(&D): %1").arg(menuLine) : QStringLiteral("削除(&D)"));
    U1->setText(any ? QStringLiteral("修正(&U): %1").arg(menuLine) : QStringLiteral("修正(&U)"));
    const QString none = QStringLiteral("（一覧で予定を選んでください）");
    ToolbarButton975->setToolTip(any ? QStringLiteral("削除: %1").arg(line) : QStringLiteral("削除") + none);
    ToolbarButton976->setToolTip(any ? QStringLiteral("修正: %1").arg(line) : QStringLiteral("修正") + none);

    auto step = [](QAction* action, const QString& word, const std::string& summary) {
        action->setEnabled(!summary.empty());
        QString what = QString::fromStdString(summary);
        what.replace(QLatin1Char('&'), QStringLiteral("&&"));
        action->setText(summary.empty() ? word : QStringLiteral("%1: %2").arg(word, what));
    };
    step(Undo1, QStringLiteral("元に戻す(&Z)"), FSession.NextUndoSummary());
    step(Redo1, QStringLiteral("やり直し(&Y)"), FSession.NextRedoSummary());
}

void TForm1::ExportClick(bool iCalendar) {
    // What the list shows now, also in network mode: with a search, the
    // lines it finds, and the title says so.
    const TProListBox* list = ListBox1;
    const auto entries = list->Filtered()
                             ? DatedEntries(FSession.Store(), [list](int position) { return list->IsShown(position); })
                             : DatedEntries(FSession.Store());
    QString title = iCalendar ? QStringLiteral("エクスポート (iCalendar)") : QStringLiteral("エクスポート (CSV)");
    if (list->Filtered())
        title += QStringLiteral(" - 検索「%1」に合う %2 件の予定だけ").arg(SearchEdit->text()).arg(entries.size());
    QString file = QDir::home().filePath(iCalendar ? QStringLiteral("kuralo.ics") : QStringLiteral("kuralo.csv"));
    if (!PromptSaveFile(file, title, iCalendar ? QStringLiteral("iCalendar (*.ics)") : QStringLiteral("CSV (*.csv)"),
                        this))
        return;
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
    const TScheduleStore& store = FSession.Store();
    const int32_t year = MonthlyCalendar1->Year();
    const int month = MonthlyCalendar1->Month(), day = MonthlyCalendar1->Day();
    // The first list line of the day or after it.
    const int first = FirstListLineOfDay(store, year, month, day);
    ListBox1->ScrollToTop(first);
    // The list commands act on a line of the day shown, never on one the
    // list kept from another day.
    int selected = -1;
    for (int at = first, end = ListLineAfterDay(store, year, month, day); at < end && selected < 0; ++at)
        if (ListBox1->IsShown(at)) selected = at;
    ListBox1->SetItemIndex(selected);
}

void TForm1::ShowStatus(const QString& text) { Program().StatusLine().ShowNotice(text); }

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

void TForm1::ConnectFailed(int error, const QString& message) {
    MessageDlg(QStringLiteral("サーバー %1 に接続できませんでした（%2）。\n\n"
                              "サーバーのコンピューターとサーバーが動いているか、サーバーの場所とポート番号が"
                              "正しいかを確かめてください。場所とポート番号は、次に開く設定で直せます。"
                              "サーバーを使わずにこのコンピューターだけで使うときは、"
                              "「ローカルで使用する」にチェックを入れてください。\n\n"
                              "「反映」を押すと、その設定ですぐに接続し直します。")
                   .arg(FSession.Sync().ServerName(), ConnectFailureText(error, message)),
               TMsgDlgType::mtError, mbOK);
    FProgram.EditSettings();
}

void TForm1::ServerClosed() {
    MessageDlg(QStringLiteral("サーバーエラーです。クローズします"), TMsgDlgType::mtError, mbOK);
    close();
}
