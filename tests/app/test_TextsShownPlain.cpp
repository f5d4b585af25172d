// Text of the schedule, the settings and the server is shown as it is in
// every widget: an entry "[<b>bold</b>]" reads "[<b>bold</b>]", never bold,
// and "<img src=x>" is no image.
#include <QLabel>
#include <QTextDocument>

#include "app/Form3.h"
#include "app/Form6.h"
#include "platform/widgets/IconTray.h"
#include "tests/schedule/ScheduleFixture.h"

namespace {

// What a widget shows of text in format, read as Qt reads it: HTML when the
// format says so, or when it is Qt::AutoText (every tooltip) and the text
// looks like HTML.
QString Shown(const QString& text, Qt::TextFormat format = Qt::AutoText) {
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

using TextsShownPlain = ScheduleFixture;

TEST_F(TextsShownPlain, EntriesNamesAndShortcutsShowAsTyped) {
    // (an entry's blank is a full-width one)
    for (const char8_t* sample : {u8"[<b>bold</b>]", u8"[<img　src=x>]", u8"[a&lt;b]"}) {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sample));
        SCOPED_TRACE(text.toStdString());
        // On the harness's today, so that the tray's hint names it.
        Start("2001,2001,04,11,,," + S(sample) + "\r\n", "", kLocalIni);
        program->Settings().Tansyuku[1] = S(sample);
        form->ListBox1->SetItemIndex(0);

        struct Place {
            const char* Name;
            QString Shows;
        };
        std::vector<Place> places = {
            {"削除 button's tooltip", Shown(form->ToolbarButton975->toolTip())},
            {"修正 button's tooltip", Shown(form->ToolbarButton976->toolTip())},
            {"tray's hint", Shown(form->IconTray1->Hint())},
        };
        script.Act([&](QDialog&) {
            places.push_back({"entry dialog's shortcut tooltip", Shown(entry->RgnBtn2->toolTip())});
            QTest::mouseClick(entry->Button2, Qt::LeftButton, {}, QPoint(30, 10));
        });
        QTest::mouseClick(form->ToolbarButton974, Qt::LeftButton);
        // Any label of any window, given such a text (the history window's
        // names an entry it restored, the settings dialog the account the
        // server named).
        program->ShowHistory();
        for (QWidget* window : std::initializer_list<QWidget*>{form, entry, &program->Form3(), &program->Form5(),
                                                                program->Form6()})
            for (QLabel* label : window->findChildren<QLabel*>(QRegularExpression("^Label"))) {
                const QString before = label->text();
                label->setText(text);
                places.push_back({"label", Shown(label->text(), label->textFormat())});
                label->setText(before);
            }
        for (const Place& place : places)
            EXPECT_TRUE(place.Shows.contains(text)) << place.Name << ": " << place.Shows.toStdString();
        EXPECT_GT(places.size(), 10u);
        EXPECT_EQ(script.Pending(), 0);
    }
}

}  // namespace
