/*
 * Shows the server's latest change records in a list and lets the user bring one entry back as a
 * new edit. Refresh asks the session's sync layer for the latest kShown records. The answer does
 * not come back from that call: it arrives through the account's historyArrived signal in
 * HistoryArrived, which fills the rows newest first and keeps the records in FRecords so that
 * RecordAt can map a row back to its record. FAsked and FAgain make a schedule change during a
 * pending request lead to one further request after the answer, never to overlapping ones.
 * SelectionChanged decides whether the restore button is enabled; RestoreSelected works out the
 * edit again, asks the user and submits it.
 */
#include "app/HistoryWindow.h"

#include <QDateTime>
#include <utility>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "net/ServerLink.h"
#include "platform/base/Sjis.h"
#include "platform/widgets/SjisQt.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "schedule/EntryLine.h"
#include "session/HistoryRestore.h"
#include "session/ScheduleSession.h"
#include "session/ServerAccount.h"

namespace {

// An entry as the list shows it (2026年12月24日[山田年休]); a line that is no
// entry of one day as it is.
QString EntryText(const std::string& line) {
    // An empty side of a record (nothing before an add, for instance) gives an empty cell without
    // going through ListLineOf.
    if (line.empty()) return {};
    // ListLineOf answers only for a line that is one day's entry; any other line is shown
    // unchanged, and both go through SjisToQString.
    const std::optional<std::string> list = ListLineOf(line);
    return SjisToQString(list ? *list : line);
}

}  // namespace

// Only the kinds "older" and "client" wrap the name in a phrase; any other kind, including an
// empty one, shows Who as it stands.
QString HistoryWhoText(const TSyncHistoryRecord& r) {
    const QString who = QString::fromStdString(r.Who);
    if (r.Kind == "older") return QStringLiteral("旧版のプログラム (%1)").arg(who);
    if (r.Kind == "client") return QStringLiteral("%1 のプログラム").arg(who);
    return who;
}

// Every Op other than "add" and "delete", an unknown one included, is shown as 修正.
QString HistoryOpText(const TSyncHistoryRecord& r) {
    if (r.Op == "add") return QStringLiteral("追加");
    if (r.Op == "delete") return QStringLiteral("削除");
    return QStringLiteral("修正");
}

// Builds and wires the widgets only; nothing is asked of the server until the window is first
// shown.
THistoryWindow::THistoryWindow(TScheduleSession& session, QWidget* parent) : QDialog(parent), FSession(session) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("変更履歴"));
    setFont(GothicFont(12));
    resize(760, 380);
    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    StateLabel->setTextFormat(Qt::PlainText);  // it names entries
    ChangeList = new QTreeWidget(this);
    ChangeList->setObjectName(QStringLiteral("ChangeList"));
    ChangeList->setHeaderLabels({QStringLiteral("日時"), QStringLiteral("利用者"), QStringLiteral("操作"),
                                QStringLiteral("変更前"), QStringLiteral("変更後")});
    ChangeList->setRootIsDecorated(false);
    ChangeList->setUniformRowHeights(true);
    ChangeList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Widths are set for the first four columns only; 変更後 gets the space that is left.
    ChangeList->header()->resizeSection(0, 140);
    ChangeList->header()->resizeSection(1, 120);
    ChangeList->header()->resizeSection(2, 44);
    ChangeList->header()->resizeSection(3, 210);
    RefreshButton = new QPushButton(QStringLiteral("更新"), this);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    RestoreButton = new QPushButton(QStringLiteral("元に戻す"), this);
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    RestoreButton->setToolTip(QStringLiteral("削除・修正された予定を、新しい変更として元に戻します（管理者か、その変更をした人だけ）"));
    // Stays disabled until SelectionChanged finds a selected record that may be restored.
    RestoreButton->setEnabled(false);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RefreshButton);
    buttons->addStretch();
    buttons->addWidget(RestoreButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StateLabel);
    layout->addWidget(ChangeList);
    layout->addLayout(buttons);

    connect(RefreshButton, &QPushButton::clicked, this, &THistoryWindow::Refresh);
    connect(RestoreButton, &QPushButton::clicked, this, &THistoryWindow::RestoreSelected);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(ChangeList, &QTreeWidget::itemSelectionChanged, this, &THistoryWindow::SelectionChanged);
    // AskHistory only sends the request; its answer reaches this window through this signal.
    connect(&FSession.Sync().Account(), &TServerAccount::historyArrived, this, &THistoryWindow::HistoryArrived);
    // A login, logout or change of rights can change who may restore, so the button is checked
    // again.
    connect(&FSession.Sync().Account(), &TServerAccount::stateChanged, this, &THistoryWindow::SelectionChanged);
    // Every change of the schedule is a new record: read again while shown.
    connect(&FSession.Document(), &TScheduleDocument::storeChanged, this, [this] {
        // A hidden window ignores changes, since showEvent reads the history again anyway at the
        // next show.
        if (!isVisible()) return;
        // While an answer is pending, the change is only noted; HistoryArrived asks again once, so
        // requests never overlap.
        if (FAsked) FAgain = true;
        else Refresh();
    });
}

// Every show asks again, so a window that is reopened never shows an old list.
void THistoryWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Refresh();
}

void THistoryWindow::Refresh() {
    // The checks run in this order: local use, login needed, no connection. Each one returns with
    // FAsked still false, so a later storeChanged calls Refresh straight away.
    if (FSession.Local()) {
        StateLabel->setText(QStringLiteral("ローカルで利用しているため、変更履歴はありません（変更履歴はサーバーが記録します）。"));
        return;
    }
    if (FSession.Sync().Link().LogIn().Offered() && !FSession.Sync().Account().LoggedIn()) {
        StateLabel->setText(QStringLiteral("変更履歴を見るにはログインが必要です。設定画面で利用者名とパスワードを入れてください。"));
        return;
    }
    // A false answer means no request went out; the label says why and nothing is pending.
    if (!FSession.Sync().AskHistory(kShown)) {
        StateLabel->setText(QStringLiteral("サーバーに接続していないため、変更履歴を読めません。接続してから「更新」を押してください。"));
        return;
    }
    // Set only once the request has really gone out, so only a real answer clears it.
    FAsked = true;
    StateLabel->setText(QStringLiteral("読み込んでいます…"));
}

// FAsked is cleared first, so a storeChanged that arrives during the rebuild calls Refresh
// directly.
void THistoryWindow::HistoryArrived(const std::vector<TSyncHistoryRecord>& records) {
    FAsked = false;
    // Reversed, so the last record of the answer becomes row 0; RecordAt relies on FRecords having
    // the rows' order.
    FRecords.assign(records.rbegin(), records.rend());
    ChangeList->clear();
    QList<QTreeWidgetItem*> rows;
    for (const TSyncHistoryRecord& r : FRecords) {
        auto* row = new QTreeWidgetItem;
        // TimeMs counts milliseconds since the epoch; fromMSecsSinceEpoch shows it in local time.
        row->setText(0, QDateTime::fromMSecsSinceEpoch(r.TimeMs).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        row->setText(1, HistoryWhoText(r));
        row->setText(2, HistoryOpText(r));
        row->setText(3, EntryText(r.Old));
        row->setText(4, EntryText(r.New));
        rows << row;
    }
    // All rows are added in one call after the loop, not one by one.
    ChangeList->addTopLevelItems(rows);
    StateLabel->setText(FRecords.empty() ? QStringLiteral("記録された変更はまだありません。")
                                     : QStringLiteral("最近の変更 %1 件（新しい順）").arg(FRecords.size()));
    // clear() removed the selection, so the restore button is checked again against the new rows.
    SelectionChanged();
    // std::exchange clears FAgain before Refresh runs, so changes made during the pending request
    // lead to exactly one new request.
    if (std::exchange(FAgain, false)) Refresh();
}

// Answers nullptr for -1 (no current item) and for any row past the end.
const TSyncHistoryRecord* THistoryWindow::RecordAt(int row) const {
    return row >= 0 && row < static_cast<int>(FRecords.size()) ? &FRecords[static_cast<std::size_t>(row)] : nullptr;
}

void THistoryWindow::SelectionChanged() {
    // With no current item indexOfTopLevelItem gives -1, which RecordAt turns into nullptr.
    const TSyncHistoryRecord* r = RecordAt(ChangeList->indexOfTopLevelItem(ChangeList->currentItem()));
    const TServerAccount& account = FSession.Sync().Account();
    // When the server offers logins, the user must be a member; otherwise no membership is needed.
    // MayRestore gets an empty user name whenever nobody is logged in.
    const bool accounts = FSession.Sync().Link().LogIn().Offered();
    // All four must hold; RestoreEdit having no value means there is nothing left to bring back,
    // so the button stays off.
    RestoreButton->setEnabled(r && (!accounts || account.Member()) &&
                        MayRestore(*r, accounts, account.LoggedIn() ? account.User() : std::string(), account.Admin()) &&
                        RestoreEdit(*r, FSession.Store()).has_value());
}

void THistoryWindow::RestoreSelected() {
    const TSyncHistoryRecord* r = RecordAt(ChangeList->indexOfTopLevelItem(ChangeList->currentItem()));
    if (!r) return;
    // Worked out again at the click, because the store may have changed since the selection
    // enabled the button.
    const std::optional<TScheduleEdit> edit = RestoreEdit(*r, FSession.Store());
    if (!edit) {
        ShowMessage(QStringLiteral("この予定は今の予定にもうあります。元に戻すものはありません。"));
        return;
    }
    const QString what = EntryText(r->Old);
    // A replace puts the old entry back over the new one, for example 「New」を「Old」に戻しますか; otherwise
    // the deleted entry is added back.
    const QString question = edit->IsReplace()
                                 ? QStringLiteral("「%1」を「%2」に戻しますか？").arg(EntryText(r->New), what)
                                 : QStringLiteral("削除された「%1」を元に戻しますか？").arg(what);
    // Any answer other than Yes leaves the schedule untouched.
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return;
    // Only NotNow is reported as a failure; every other outcome counts as sent.
    if (FSession.Submit(*edit) == TScheduleEditor::TOutcome::NotNow) {
        ShowMessage(QStringLiteral("サーバーとの接続が切れているため、元に戻せませんでした。接続してからもう一度お試しください。"));
        return;
    }
    StateLabel->setText(QStringLiteral("「%1」を元に戻す変更を送りました。").arg(what));
}
