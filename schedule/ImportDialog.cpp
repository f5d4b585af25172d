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

    Label1 = new QLabel(SummaryText(plan, toServer), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    for (const TImportEntry& e : plan.Entries) ListBox1->addItem(QString::fromStdString(ImportEntryText(e)));

    Label2 = new QLabel(QStringLiteral("取り込まない予定"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    for (const TImportSkipped& s : plan.Skipped) ListBox2->addItem(QString::fromStdString(ImportSkippedText(s)));
    Label2->setVisible(!plan.Skipped.empty());
    ListBox2->setVisible(!plan.Skipped.empty());

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setEnabled(!plan.Entries.empty());
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    (plan.Entries.empty() ? Button2 : Button1)->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ListBox1, 2);
    layout->addWidget(Label2);
    layout->addWidget(ListBox2, 1);
    layout->addLayout(buttons);
}

QString TImportDialog::SummaryText(const TImportPlan& plan, bool toServer) {
    QString text = plan.Entries.empty()
                       ? QStringLiteral("追加する予定はありません。")
                       : toServer ? QStringLiteral("%1 件の予定をサーバーに送って追加します。").arg(plan.Entries.size())
                                  : QStringLiteral("%1 件の予定を追加します。").arg(plan.Entries.size());
    if (!plan.Skipped.empty()) {
        QStringList reasons;
        for (int k = 0; k < kImportSkipKinds; ++k) {
            const auto reason = static_cast<TImportSkip>(k);
            if (const int n = plan.Count(reason))
                reasons << QStringLiteral("%1 %2 件").arg(QString::fromStdString(ImportSkipText(reason))).arg(n);
        }
        text += QStringLiteral("\n取り込まない予定が %1 件あります（%2）。")
                    .arg(plan.Skipped.size())
                    .arg(reasons.join(QStringLiteral("、")));
    }
    return text;
}
