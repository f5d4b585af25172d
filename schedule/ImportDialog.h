#pragma once
// The preview of an iCalendar import: how many entries will be added (and
// which), how many events are left out and why; OK adds, キャンセル adds
// nothing. With nothing to add, only キャンセル is offered.
#include <QDialog>

#include "schedule/Import.h"

class QLabel;
class QListWidget;
class QPushButton;

class TImportDialog : public QDialog {
    Q_OBJECT
public:
    // `toServer`: the entries go to the server (network mode), which the
    // summary says.
    TImportDialog(const TImportPlan& plan, bool toServer, QWidget* parent = nullptr);

    QLabel* SummaryLabel;         // the summary: how many are added, how many left out and why
    QListWidget* AddedList;  // the entries to add: yyyy/mm/dd text
    QLabel* SkippedLabel;         // 取り込まない予定
    QListWidget* SkippedList;  // the events left out, each with its reason
    QPushButton* OkButton;   // OK
    QPushButton* CancelButton;   // キャンセル

    // The summary text (also SummaryLabel's).
    static QString SummaryText(const TImportPlan& plan, bool toServer);
};
