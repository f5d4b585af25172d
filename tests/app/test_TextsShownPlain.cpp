// Text of the schedule, the settings and the server is shown as it is in
// every widget: an entry "[<b>bold</b>]" reads "[<b>bold</b>]", never bold,
// and "<img src=x>" is no image.
#include <QLabel>
#include <QTextDocument>

#include "app/JumpDialog.h"
#include "app/HistoryWindow.h"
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
        program->Settings().ShortcutWords[1] = S(sample);
        ScheduleList(*form)->SetItemIndex(0);

        struct Place {
            const char* Name;
            QString Shows;
        };
        std::vector<Place> places = {
            {"削除 button's tooltip", Shown(DeleteEntryButton(*form)->toolTip())},
            {"修正 button's tooltip", Shown(ModifyEntryButton(*form)->toolTip())},
            {"tray's hint", Shown(Tray(*form)->Hint())},
        };
        script.Act([&](QDialog&) {
            places.push_back({"entry dialog's shortcut tooltip", Shown(ShortcutButton(2)->toolTip())});
            QTest::mouseClick(CloseButton(), Qt::LeftButton, {}, QPoint(30, 10));
        });
        QTest::mouseClick(AddEntryButton(*form), Qt::LeftButton);
        // Any label of any window, given such a text (the history window's
        // names an entry it restored, the settings dialog the account the
        // server named).
        program->ShowHistory();
        for (QWidget* window : std::initializer_list<QWidget*>{form, entry, &program->JumpDialog(), &program->SettingsDialog(),
                                                                program->HistoryWindow()})
            for (QLabel* label : window->findChildren<QLabel*>()) {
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
