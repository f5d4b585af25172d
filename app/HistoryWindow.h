#pragma once
// The history window (変更履歴): the office's latest changes as the server
// recorded them (when, who, 追加/削除/修正 with the entry before and after),
// from which an admin, or whoever made a change, brings back an entry that
// was removed or changed, as a new change. Not modal: it stays open beside
// the main window and reads the history again as the schedule changes.
#include <QDialog>
#include <vector>

#include "net/SyncProtocol.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TScheduleSession;

class THistoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit THistoryWindow(TScheduleSession& session, QWidget* parent = nullptr);

    // How many of the latest changes it asks for.
    static constexpr std::size_t kShown = 200;

    // Asks the server again.
    void Refresh();
    // Brings the selected change's entry back, after the user says yes.
    void RestoreSelected();
    void HistoryArrived(const std::vector<TSyncHistoryRecord>& records);
    // The record of a row of the list.
    const TSyncHistoryRecord* RecordAt(int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectionChanged();

    QLabel* StateLabel;           // what the window shows, or why it cannot
    QTreeWidget* ChangeList;      // 日時, 利用者, 操作, 変更前, 変更後; the latest first
    QPushButton* RefreshButton;   // 更新
    QPushButton* RestoreButton;   // 元に戻す
    QPushButton* CloseButton;     // 閉じる

    TScheduleSession& FSession;
    std::vector<TSyncHistoryRecord> FRecords;  // as the rows show them, the latest first
    bool FAsked = false;                       // an answer is on its way
    bool FAgain = false;                       // the schedule changed meanwhile: ask again
};

// Texts of the window, for a record (UTF-8 made QString).
QString HistoryWhoText(const TSyncHistoryRecord& record);
QString HistoryOpText(const TSyncHistoryRecord& record);
