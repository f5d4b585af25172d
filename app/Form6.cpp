/*
 * Change-history dialog for network mode: it asks the session's sync client for the server's
 * record of changes and lists each record, newest first, with its time, who made it, the operation
 * and the entry before and after. A request is marked outstanding until the account reports the
 * records, and schedule changes that come while it is outstanding ask once more after it arrives.
 * The restore button is enabled only when the selected record may be restored by the logged-in
 * user and would still change the current store. Pressing it submits the restoring edit after a
 * confirmation.
 */
#include "app/Form6.h"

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
    // An empty side of a record, such as the old entry of an addition, stays an empty cell.
    if (line.empty()) return {};
    const std::optional<std::string> list = ListLineOf(line);
    // A line that ListLineOf does not turn into a list line is shown raw. Either way the text is
    // decoded from Shift-JIS.
    return SjisToQString(list ? *list : line);
}

}  // namespace

QString HistoryWhoText(const TSyncHistoryRecord& r) {
    const QString who = QString::fromStdString(r.Who);
    // The kind "older" marks a change from the older program, and "client" one from a named
    // program. Any other kind shows the name alone.
    if (r.Kind == "older") return QStringLiteral("旧版のプログラム (%1)").arg(who);
    if (r.Kind == "client") return QStringLiteral("%1 のプログラム").arg(who);
    return who;
}

QString HistoryOpText(const TSyncHistoryRecord& r) {
    if (r.Op == "add") return QStringLiteral("追加");
    if (r.Op == "delete") return QStringLiteral("削除");
    // Every operation other than "add" and "delete" is shown as a modification.
    return QStringLiteral("修正");
}

TForm6::TForm6(TScheduleSession& session, QWidget* parent) : QDialog(parent), FSession(session) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("変更履歴"));
    setFont(GothicFont(12));
    resize(760, 380);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setHeaderLabels({QStringLiteral("日時"), QStringLiteral("利用者"), QStringLiteral("操作"),
                                QStringLiteral("変更前"), QStringLiteral("変更後")});
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->header()->resizeSection(0, 140);
    ListView1->header()->resizeSection(1, 120);
    ListView1->header()->resizeSection(2, 44);
    ListView1->header()->resizeSection(3, 210);
    Button1 = new QPushButton(QStringLiteral("更新"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("元に戻す"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("削除・修正された予定を、新しい変更として元に戻します（管理者か、その変更をした人だけ）"));
    Button2->setEnabled(false);
    Button3 = new QPushButton(QStringLiteral("閉じる"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ListView1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::close);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TForm6::SelectionChanged);
    connect(&FSession.Sync().Account(), &TServerAccount::historyArrived, this, &TForm6::HistoryArrived);
    connect(&FSession.Sync().Account(), &TServerAccount::stateChanged, this, &TForm6::SelectionChanged);
    // Every change of the schedule is a new record: read again while shown.
    connect(&FSession.Document(), &TScheduleDocument::storeChanged, this, [this] {
        // A hidden dialog does not ask again; showing it asks through showEvent.
        if (!isVisible()) return;
        // While a request is outstanding, a new one waits: HistoryArrived sends it once the reply
        // is in, so several changes cost one extra request.
        if (FAsked) FAgain = true;
        else Button1Click();
    });
}

void TForm6::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Button1Click();
}

void TForm6::Button1Click() {
    // The checks run in order: local work, then a login the server offers but the user lacks, then
    // no connection. Each leaves a message in Label1 and sends no request.
    if (FSession.Local()) {
        Label1->setText(QStringLiteral("ローカルで利用しているため、変更履歴はありません（変更履歴はサーバーが記録します）。"));
        return;
    }
    if (FSession.Sync().Link().LogIn().Offered() && !FSession.Sync().Account().LoggedIn()) {
        Label1->setText(QStringLiteral("変更履歴を見るにはログインが必要です。設定画面で利用者名とパスワードを入れてください。"));
        return;
    }
    if (!FSession.Sync().AskHistory(kShown)) {
        Label1->setText(QStringLiteral("サーバーに接続していないため、変更履歴を読めません。接続してから「更新」を押してください。"));
        return;
    }
    FAsked = true;
    Label1->setText(QStringLiteral("読み込んでいます…"));
}

void TForm6::HistoryArrived(const std::vector<TSyncHistoryRecord>& records) {
    FAsked = false;
    // Rows are filled in the reverse of the received order, and FRecords keeps that same order, so
    // row i is FRecords[i] for RecordAt.
    FRecords.assign(records.rbegin(), records.rend());
    ListView1->clear();
    QList<QTreeWidgetItem*> rows;
    for (const TSyncHistoryRecord& r : FRecords) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, QDateTime::fromMSecsSinceEpoch(r.TimeMs).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        row->setText(1, HistoryWhoText(r));
        row->setText(2, HistoryOpText(r));
        row->setText(3, EntryText(r.Old));
        row->setText(4, EntryText(r.New));
        rows << row;
    }
    ListView1->addTopLevelItems(rows);
    Label1->setText(FRecords.empty() ? QStringLiteral("記録された変更はまだありません。")
                                     : QStringLiteral("最近の変更 %1 件（新しい順）").arg(FRecords.size()));
    SelectionChanged();
    // exchange clears FAgain before the new request, so a change that arrives during that request
    // sets it again.
    if (std::exchange(FAgain, false)) Button1Click();
}

const TSyncHistoryRecord* TForm6::RecordAt(int row) const {
    // indexOfTopLevelItem gives -1 when no item is current, and that gives null here.
    return row >= 0 && row < static_cast<int>(FRecords.size()) ? &FRecords[static_cast<std::size_t>(row)] : nullptr;
}

void TForm6::SelectionChanged() {
    const TSyncHistoryRecord* r = RecordAt(ListView1->indexOfTopLevelItem(ListView1->currentItem()));
    const TServerAccount& account = FSession.Sync().Account();
    const bool accounts = FSession.Sync().Link().LogIn().Offered();
    // With no accounts on the server, membership is not required and MayRestore gets an empty user
    // name. The button also needs RestoreEdit to find something still to undo in the current
    // store.
    Button2->setEnabled(r && (!accounts || account.Member()) &&
                        MayRestore(*r, accounts, account.LoggedIn() ? account.User() : std::string(), account.Admin()) &&
                        RestoreEdit(*r, FSession.Store()).has_value());
}

void TForm6::Button2Click() {
    const TSyncHistoryRecord* r = RecordAt(ListView1->indexOfTopLevelItem(ListView1->currentItem()));
    if (!r) return;
    // The store may have changed since the button was enabled, so the edit is worked out again
    // from the current store.
    const std::optional<TScheduleEdit> edit = RestoreEdit(*r, FSession.Store());
    if (!edit) {
        ShowMessage(QStringLiteral("この予定は今の予定にもうあります。元に戻すものはありません。"));
        return;
    }
    const QString what = EntryText(r->Old);
    const QString question = edit->IsReplace()
                                 ? QStringLiteral("「%1」を「%2」に戻しますか？").arg(EntryText(r->New), what)
                                 : QStringLiteral("削除された「%1」を元に戻しますか？").arg(what);
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return;
    // NotNow means the edit was not sent because the link is down. Any other outcome counts as
    // sent.
    if (FSession.Submit(*edit) == TScheduleEditor::TOutcome::NotNow) {
        ShowMessage(QStringLiteral("サーバーとの接続が切れているため、元に戻せませんでした。接続してからもう一度お試しください。"));
        return;
    }
    Label1->setText(QStringLiteral("「%1」を元に戻す変更を送りました。").arg(what));
}
