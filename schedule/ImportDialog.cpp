/*
 * Builds the import preview from a finished plan: a summary line, the entries to add, and the
 * skipped events with their reasons. The skipped part is hidden when nothing is left out. OK
 * accepts and キャンセル rejects; the caller acts on the dialog's result. SummaryText, also callable
 * without a dialog, builds the summary by counting skips per reason.
 */
#include "schedule/ImportDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/widgets/Controls.h"

TImportDialog::TImportDialog(const TImportPlan& plan, bool toServer, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(QStringLiteral("インポート (iCalendar)"));
    setFont(GothicFont(12));
    resize(440, 360);

    SummaryLabel = new QLabel(SummaryText(plan, toServer), this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setTextFormat(Qt::PlainText);
    SummaryLabel->setWordWrap(true);
    AddedList = new QListWidget(this);
    AddedList->setObjectName(QStringLiteral("AddedList"));
    for (const TImportEntry& e : plan.Entries) AddedList->addItem(QString::fromStdString(ImportEntryText(e)));

    SkippedLabel = new QLabel(QStringLiteral("取り込まない予定"), this);
    SkippedLabel->setObjectName(QStringLiteral("SkippedLabel"));
    SkippedList = new QListWidget(this);
    SkippedList->setObjectName(QStringLiteral("SkippedList"));
    for (const TImportSkipped& s : plan.Skipped) SkippedList->addItem(QString::fromStdString(ImportSkippedText(s)));
    // Label and list are hidden together so that an import with no skips shows no empty heading.
    SkippedLabel->setVisible(!plan.Skipped.empty());
    SkippedList->setVisible(!plan.Skipped.empty());

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    // With no entries OK is disabled and キャンセル becomes the default button, so pressing Enter can
    // never accept an empty plan.
    OkButton->setEnabled(!plan.Entries.empty());
    CancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    (plan.Entries.empty() ? CancelButton : OkButton)->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SummaryLabel);
    // Stretch factors 2 and 1 give the added list twice the skipped list's share of spare height.
    layout->addWidget(AddedList, 2);
    layout->addWidget(SkippedLabel);
    layout->addWidget(SkippedList, 1);
    layout->addLayout(buttons);
}

QString TImportDialog::SummaryText(const TImportPlan& plan, bool toServer) {
    QString text = plan.Entries.empty()
                       ? QStringLiteral("追加する予定はありません。")
                       : toServer ? QStringLiteral("%1 件の予定をサーバーに送って追加します。").arg(plan.Entries.size())
                                  : QStringLiteral("%1 件の予定を追加します。").arg(plan.Entries.size());
    if (!plan.Skipped.empty()) {
        QStringList reasons;
        // Walks the reasons as 0..kImportSkipKinds-1, which relies on TImportSkip's values running
        // from 0 in declared order. Reasons with no skips are omitted, so 2 NotAllDay and 1
        // Duplicate give two parts, NotAllDay's first.
        for (int k = 0; k < kImportSkipKinds; ++k) {
            const auto reason = static_cast<TImportSkip>(k);
            if (const int n = plan.Count(reason))
                reasons << QStringLiteral("%1 %2 件").arg(QString::fromStdString(ImportSkipText(reason))).arg(n);
        }
        // The total counts every TImportSkipped, so each duplicate day of one event counts once.
        text += QStringLiteral("\n取り込まない予定が %1 件あります（%2）。")
                    .arg(plan.Skipped.size())
                    .arg(reasons.join(QStringLiteral("、")));
    }
    return text;
}
