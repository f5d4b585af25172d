// The main window's part of the schedule: its views follow the session's
// store, its handlers start the list commands, and what the session reports
// reaches the user.
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>

#include <ctime>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/base/DateTime.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/IconTray.h"
#include "platform/widgets/PlainText.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/Toolbar97.h"
#include "schedule/Export.h"
#include "schedule/EntryDialog.h"
#include "schedule/MonthPrint.h"
#include "session/DayLines.h"
#include "platform/widgets/SjisQt.h"
#include "session/ScheduleSession.h"
#include "session/ServerAccount.h"
#include "session/StatusPresenter.h"

void TMainWindow::ConnectSession() {
    const TScheduleStore& store = FSession.Store();
    TScheduleDocument& document = FSession.Document();
    TSyncClient& sync = FSession.Sync();
    for (TCustomCalendarEx* c : {static_cast<TCustomCalendarEx*>(MonthView),
                                 static_cast<TCustomCalendarEx*>(WeekView),
                                 static_cast<TCustomCalendarEx*>(DayView)}) {
        c->SetSharedSpecialDays(&store.Rules());
        connect(&document, &TScheduleDocument::storeChanged, c, [c](const TScheduleChange& change) {
            // One line on days the view does not show leaves its picture as it is.
            if (change.OneLine && !(change.Rule && c->ShowsADayOf(*change.Rule))) return;
            c->SpecialDaysChanged();
        });
    }
    ScheduleList->SetLines(&store);
    connect(&document, &TScheduleDocument::storeChanged, ScheduleList, [list = ScheduleList](const TScheduleChange& change) {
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
    connect(TodayTimer, &QTimer::timeout, this, &TMainWindow::UpdateTodayHint);
    connect(&document, &TScheduleDocument::storeChanged, this, &TMainWindow::UpdateTodayHint);
    // The fortune is the day's: a new day brings its own.
    connect(TodayTimer, &QTimer::timeout, this, [this] {
        if (Activated()) FortunePanel->SetCaption(QString::fromStdString(FFortune.DrawWord()));
    });
    UpdateTodayHint();

    const TStatusPresenter& status = Program().StatusLine();
    StatusBar->SetPanelText(0, status.Text());
    connect(&status, &TStatusPresenter::textChanged, StatusBar,
            [bar = StatusBar](const QString& text) { bar->SetPanelText(0, text); });
    connect(&document, &TScheduleDocument::storeChanged, this, &TMainWindow::UpdateEditCommands);
    connect(&document, &TScheduleDocument::historyChanged, this, &TMainWindow::UpdateEditCommands);
    connect(&sync, &TSyncClient::receiveFailed, this, &TMainWindow::ReceiveFailed);
    connect(&sync, &TSyncClient::connectFailed, this, &TMainWindow::ConnectFailed);
    connect(&sync, &TSyncClient::serverClosed, this, &TMainWindow::ServerClosed);
}

void TMainWindow::UpdateTodayHint() {
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    Tray->SetHint(QString::fromStdString(DayHintText(FSession.Store(), year, month, day)));
    TodayTimer->start(MillisecondsToNextDay(Now()));
}

void TMainWindow::LoadSchedule() {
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

void TMainWindow::SettingsApplied(const TSettingsValues& before, const TSettingsValues& values) {
    ClockColumn->setVisible(values.ShowClock);
    MonthView->SetShowRokuyo(values.ShowRokuyo);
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

TListCommands& TMainWindow::ListCommands() {
    // The entry dialog is made after this window.
    if (!FListCommands) FListCommands = std::make_unique<TListCommands>(FSession, *this, Program().EntryDialog());
    return *FListCommands;
}

void TMainWindow::ConnectListCommands() {
    connect(MonthView, &TCustomCalendarEx::doubleClicked, this, &TMainWindow::AddEntry);
    connect(WeekView, &TCustomCalendarEx::doubleClicked, this, &TMainWindow::AddEntry);
    connect(ScheduleList, &TProListBox::lineClicked, this, &TMainWindow::JumpToEntryDate);
    connect(ScheduleList, &QAbstractItemView::doubleClicked, this, &TMainWindow::ModifyEntry);
    connect(JumpToEntryAction, &QAction::triggered, this, &TMainWindow::JumpToEntryDate);
    connect(DeleteEntryAction, &QAction::triggered, this, &TMainWindow::DeleteEntry);
    connect(ModifyEntryAction, &QAction::triggered, this, &TMainWindow::ModifyEntry);
    connect(ExportCsvAction, &QAction::triggered, this, [this] { ExportSchedule(false); });
    connect(ExportICalendarAction, &QAction::triggered, this, [this] { ExportSchedule(true); });
    connect(ImportAction, &QAction::triggered, this, &TMainWindow::ImportEntries);
    connect(PrintAction, &QAction::triggered, this, &TMainWindow::PrintShownMonth);
    connect(HistoryAction, &QAction::triggered, this, [this] { Program().ShowHistory(); });
    connect(ListCaption, &TPanel::doubleClicked, this, &TMainWindow::ToggleListOnly);
    connect(AddEntryButton, &QToolButton::clicked, this, &TMainWindow::AddEntry);
    connect(DeleteEntryButton, &QToolButton::clicked, this, &TMainWindow::DeleteEntry);
    connect(ModifyEntryButton, &QToolButton::clicked, this, &TMainWindow::ModifyEntry);
    connect(UndoAction, &QAction::triggered, this, &TMainWindow::UndoEdit);
    connect(RedoAction, &QAction::triggered, this, &TMainWindow::RedoEdit);
    connect(ScheduleList->selectionModel(), &QItemSelectionModel::currentChanged, this, &TMainWindow::UpdateEditCommands);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TMainWindow::UpdateEditCommands);
    // A read-only account turns the commands that change off, a member's back on.
    connect(&FSession.Sync().Account(), &TServerAccount::stateChanged, this, &TMainWindow::UpdateEditCommands);
    ListMenu->setToolTipsVisible(true);
    UpdateEditCommands();
}

namespace {

// Why the commands that change the schedule are off: the account logged in
// may only read (empty: it may change, or there is no account).
QString ReadOnlyReason(const TServerAccount& account) {
    if (!account.LoggedIn() || account.Member()) return {};
    return QStringLiteral("（利用者 %1 は閲覧のみのため、予定を変更できません）").arg(QString::fromStdString(account.User()));
}

}  // namespace

// A read-only account gets no entry dialog to fill in, from a double-click either.
void TMainWindow::AddEntry() {
    if (ReadOnlyReason(FSession.Sync().Account()).isEmpty()) ListCommands().NewEntry();
}
void TMainWindow::ModifyEntry() {
    if (ReadOnlyReason(FSession.Sync().Account()).isEmpty()) ListCommands().Modify();
}
void TMainWindow::DeleteEntry() {
    if (ReadOnlyReason(FSession.Sync().Account()).isEmpty()) ListCommands().Delete();
}
void TMainWindow::JumpToEntryDate() { ListCommands().JumpToSelected(); }
void TMainWindow::ImportEntries() { ListCommands().Import(); }
void TMainWindow::UndoEdit() { ListCommands().Undo(); }
void TMainWindow::RedoEdit() { ListCommands().Redo(); }

namespace {

// A list line as a command's name may hold it: not too long, and an
// ampersand as itself rather than as a menu's key mark.
QString LineForCommand(const std::string& listLine) {
    QString text = SjisToQString(listLine);
    if (text.size() > 40) text = text.left(39) + QStringLiteral("…");
    return text;
}

}  // namespace

void TMainWindow::UpdateEditCommands() {
    // While the list follows a change of the store, its selection may still
    // point past the store's lines: the change's own call comes after.
    const int selected = SelectedLine();
    const bool any = selected >= 0 && selected < FSession.Store().ListCount();
    const QString line = any ? LineForCommand(FSession.Store().ListLine(selected)) : QString();
    QString menuLine = line;
    menuLine.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Off for a read-only account, as the page hides them, saying why.
    const QString readOnly = ReadOnlyReason(FSession.Sync().Account());
    const bool may = readOnly.isEmpty();
    AddEntryButton->setEnabled(may);
    AddEntryButton->setToolTip(PlainToolTip(QStringLiteral("予定入力") + readOnly));
    for (QWidget* w : {static_cast<QWidget*>(DeleteEntryButton), static_cast<QWidget*>(ModifyEntryButton)})
        w->setEnabled(any && may);
    DeleteEntryAction->setEnabled(any && may);
    ModifyEntryAction->setEnabled(any && may);
    ImportAction->setEnabled(may);
    DeleteEntryAction->setText(any ? QStringLiteral("削除(&D): %1").arg(menuLine) : QStringLiteral("削除(&D)"));
    ModifyEntryAction->setText(any ? QStringLiteral("修正(&U): %1").arg(menuLine) : QStringLiteral("修正(&U)"));
    // Empty: the menu shows no tooltip of its own.
    for (QAction* action : {DeleteEntryAction, ModifyEntryAction, ImportAction}) action->setToolTip(may ? QString() : PlainToolTip(readOnly));
    const QString none = QStringLiteral("（一覧で予定を選んでください）");
    // The line is the user's text: shown as it is, never read as HTML.
    DeleteEntryButton->setToolTip(PlainToolTip(!may ? QStringLiteral("削除") + readOnly
                                              : any ? QStringLiteral("削除: %1").arg(line)
                                                    : QStringLiteral("削除") + none));
    ModifyEntryButton->setToolTip(PlainToolTip(!may ? QStringLiteral("修正") + readOnly
                                              : any ? QStringLiteral("修正: %1").arg(line)
                                                    : QStringLiteral("修正") + none));

    auto step = [](QAction* action, const QString& word, const std::string& summary) {
        action->setEnabled(!summary.empty());
        QString what = QString::fromStdString(summary);
        what.replace(QLatin1Char('&'), QStringLiteral("&&"));
        action->setText(summary.empty() ? word : QStringLiteral("%1: %2").arg(word, what));
    };
    step(UndoAction, QStringLiteral("元に戻す(&Z)"), FSession.NextUndoSummary());
    step(RedoAction, QStringLiteral("やり直し(&Y)"), FSession.NextRedoSummary());
}

void TMainWindow::ExportSchedule(bool iCalendar) {
    // What the list shows now, also in network mode: with a search, the
    // lines it finds, and the title says so.
    const TProListBox* list = ScheduleList;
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

void TMainWindow::PrintShownMonth() {
    PrintMonth(MonthView->Year(), MonthView->Month(), Program().Holidays(),
               DatedEntries(FSession.Store()), this);
}

void TMainWindow::ToggleListOnly() {
    if (!MonthPanel->isHidden()) {
        MonthPanel->hide();
        WeekPanel->hide();
        ClockColumn->hide();
    } else {
        MonthPanel->show();
        WeekPanel->show();
        ClockColumn->setVisible(Program().Settings().ShowClock);
    }
}

int TMainWindow::SelectedLine() const { return ScheduleList->ItemIndex(); }
int32_t TMainWindow::ShownDay() const { return MonthView->DayNumber(); }

void TMainWindow::ShowDay(int32_t day) {
    // From a line of the list: the list stays where the user picked it.
    FKeepListScroll = true;
    MonthView->SetDayNumber(day);
    FollowMonthView();
    FKeepListScroll = false;
}

void TMainWindow::ScrollListToShownDay() {
    if (FKeepListScroll) return;
    const TScheduleStore& store = FSession.Store();
    const int32_t year = MonthView->Year();
    const int month = MonthView->Month(), day = MonthView->Day();
    // The first list line of the day or after it.
    const int first = FirstListLineOfDay(store, year, month, day);
    ScheduleList->ScrollToTop(first);
    // The list commands act on a line of the day shown, never on one the
    // list kept from another day.
    int selected = -1;
    for (int at = first, end = ListLineAfterDay(store, year, month, day); at < end && selected < 0; ++at)
        if (ScheduleList->IsShown(at)) selected = at;
    ScheduleList->SetItemIndex(selected);
}

void TMainWindow::ShowStatus(const QString& text) { Program().StatusLine().ShowNotice(text); }

// ---- what the session reports ----

// One box at a time: it opens from the event loop, not inside the socket's
// handler, so the link goes on reading while it is open, and what fails
// meanwhile is counted in the status text instead of opening a box each.
void TMainWindow::ReceiveFailed(const QString& message) {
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

void TMainWindow::ConnectFailed(int error, const QString& message) {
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

void TMainWindow::ServerClosed() {
    MessageDlg(QStringLiteral("サーバーエラーです。クローズします"), TMsgDlgType::mtError, mbOK);
    close();
}
