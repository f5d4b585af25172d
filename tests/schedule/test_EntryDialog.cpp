// The entry dialog: opening, the person box and User.dat, the shortcut
// buttons, apply with its checks, and leaving it.
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QToolTip>

#include "tests/schedule/ScheduleFixture.h"

namespace {

using EntryDialog = ScheduleFixture;

const char8_t* const kSuzukiTrip = u8"2001,2001,04,10,,,[鈴木出張]\r\n";

std::vector<std::string> Names(std::initializer_list<const char8_t*> names) {
    std::vector<std::string> out;
    for (const char8_t* n : names) out.push_back(S(n));
    return out;
}

TEST_F(EntryDialog, NewEntryWithAPickedNameAndAShortcut) {
    Start(S(kSuzukiTrip), S(u8"鈴木\r\n山田\r\n"));
    program->Settings().ShortcutWords[1] = S(u8"午前休");
    script.Act([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("予定入力"));
        Activate();
        // The list was empty until this opening loaded it: no name yet.
        EXPECT_EQ(PersonBox()->currentText(), QString());
        EXPECT_EQ(entry->PersonList(), Names({u8"鈴木", u8"山田"}));
        EXPECT_EQ(QApplication::focusWidget(), PersonBox());
        EXPECT_TRUE(CloseButton()->isEnabled());
        EXPECT_TRUE(entry->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(Picked(), "2001-04-11");
        EXPECT_EQ(ShortcutButton(2)->toolTip(), QStringLiteral("午前休"));
        EXPECT_EQ(ShortcutButton(6)->toolTip(), QStringLiteral("午後出張"));

        // Down opens the list; picking 山田 there moves it to the top.
        QTest::keyClick(PersonBox(), Qt::Key_Down);
        ASSERT_TRUE(PersonBox()->view()->isVisible());
        QTest::keyClick(PersonBox()->view(), Qt::Key_Down);
        QTest::keyClick(PersonBox()->view(), Qt::Key_Return);
        EXPECT_EQ(PersonBox()->currentText(), QStringLiteral("山田"));
        EXPECT_EQ(entry->PersonList(), Names({u8"山田", u8"鈴木"}));

        // A shortcut replaces the content with the text the settings hold now.
        ContentEdit()->setText(QStringLiteral("何か"));
        QTest::mouseClick(ShortcutButton(2), Qt::LeftButton, {}, QPoint(9, 10));
        EXPECT_EQ(ContentEdit()->text(), QStringLiteral("午前休"));
        program->Settings().ShortcutWords[0] = S(u8"年休");
        QTest::mouseClick(ShortcutButton(1), Qt::LeftButton, {}, QPoint(9, 10));
        EXPECT_EQ(ContentEdit()->text(), QStringLiteral("年休"));
        DatePicker()->setDate(QDate(2001, 4, 5));
        QTest::mouseClick(ApplyCaption(), Qt::LeftButton);  // the caption "反映" acts as the button
        EXPECT_FALSE(entry->isVisible());
    });
    QTest::mouseClick(AddEntryButton(*form), Qt::LeftButton);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(entry->result(), QDialog::Accepted);
    EXPECT_EQ(File("yotei.dat"), S(kSuzukiTrip) + S(u8"2001,2001,04,05,,,[山田年休]\r\n"));
    EXPECT_EQ(List(), Names({u8"2001年04月05日[山田年休]", u8"2001年04月10日[鈴木出張]"}));
    ExpectViewsEqual();
    EXPECT_TRUE(MonthView(*form)->GetDayKinds(2001, 4, 5) & dkSpecialDay);
    // The new order reaches User.dat only with the next save of the list.
    EXPECT_EQ(File("User.dat"), S(u8"鈴木\r\n山田\r\n"));

    // The next new entry opens with the list's first name, the last pick.
    // Without a name the entry's text is the content alone.
    script.Act([&](QDialog&) {
        EXPECT_EQ(PersonBox()->currentText(), QStringLiteral("山田"));
        EXPECT_EQ(ContentEdit()->text(), QString());
        Fill(QString(), QStringLiteral("出張"), QDate(2001, 4, 20));
        Apply();
    });
    QTest::mouseClick(AddEntryButton(*form), Qt::LeftButton);
    EXPECT_EQ(File("yotei.dat"),
              S(kSuzukiTrip) + S(u8"2001,2001,04,05,,,[山田年休]\r\n2001,2001,04,20,,,[出張]\r\n"));
}

// Typed as a keyboard or an input method sends it: a key event for each character.
void Type(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// What the import would write for them, the dialog writes as it is typed:
// half-width commas and blanks become full-width, shown in the boxes, and
// nothing typed is thrown away.
TEST_F(EntryDialog, HalfWidthCommasAndBlanksBecomeFullWidthAsTheyAreTyped) {
    Start(S(kSuzukiTrip), "");
    script.Act([&](QDialog&) {
        Activate();
        Type(PersonBox(), QStringLiteral("山 田"));
        ContentEdit()->setFocus();
        Type(ContentEdit(), QStringLiteral("meeting, room A"));
        EXPECT_EQ(PersonBox()->currentText(), QStringLiteral("山　田"));
        EXPECT_EQ(ContentEdit()->text(), QStringLiteral("meeting，　room　A"));
        EXPECT_EQ(ContentEdit()->cursorPosition(), ContentEdit()->text().size());
        EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("全角"))) << QToolTip::text().toStdString();
        // Text put in at once (pasted, a tab in it) too.
        ContentEdit()->setText(QStringLiteral("a\tb,c"));
        EXPECT_EQ(ContentEdit()->text(), QStringLiteral("a　b，c"));
        ContentEdit()->setText(QStringLiteral("meeting, room A"));
        Apply();
        EXPECT_FALSE(entry->isVisible());
    });
    form->AddEntry();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(File("yotei.dat"), S(kSuzukiTrip) + S(u8"2001,2001,04,11,,,[山　田meeting，　room　A]\r\n"));
}

// What an entry still cannot hold is pointed at (selected, the box focused)
// and the text stays as it was, to be put right.
TEST_F(EntryDialog, WhatAnEntryCannotHoldIsPointedAtAndTheTextStays) {
    Start(S(kSuzukiTrip), "");
    const QString long250(250, QLatin1Char('x'));  // [山田 + 250 + ] is 256 bytes
    const QString tooLong = QStringLiteral("内容が長すぎます。選ばれた部分を削ってください"
                                           "（人と内容を合わせて、半角で 253 文字、全角で 126 文字まで）。");
    struct Case {
        const char* name;
        QString person, content, message;
        bool inPerson;     // pointed at in the person box, else the content box
        QString selected;  // what is pointed at
    };
    const Case cases[] = {
        {"empty content", "山田", "", "内容が記述されてませんよ？", false, ""},
        {"too long", "山田", long250, tooLong, false, "x"},
        {"too long in full-width", "山田", QString(130, QChar(0x3042)), tooLong, false, QString(6, QChar(0x3042))},
        {"a name too long alone", QString(130, QChar(0x3042)), "x", tooLong, true, QString(4, QChar(0x3042))},
        {"a character code page 932 lacks", "山田", "年休😀と", "「😀」は予定に使えない文字です。ほかの文字に書き換えてください。",
         false, "😀"},
        {"in the person box", "한", "年休", "「한」は予定に使えない文字です。ほかの文字に書き換えてください。", true, "한"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.Act([&](QDialog&) {
            Activate();
            Fill(c.person, c.content);
            Apply();
            EXPECT_TRUE(entry->isVisible());
            EXPECT_EQ(ContentEdit()->text(), c.content);
            EXPECT_EQ(PersonBox()->currentText(), c.person);
            QLineEdit* box = c.inPerson ? PersonBox()->lineEdit() : ContentEdit();
            EXPECT_EQ(QApplication::focusWidget(), c.inPerson ? static_cast<QWidget*>(PersonBox()) : ContentEdit());
            EXPECT_EQ(box->selectedText(), c.selected);
        });
        script.Press();
        form->AddEntry();
        EXPECT_EQ(script.Texts().back(), c.message);
        EXPECT_EQ(File("yotei.dat"), S(kSuzukiTrip));
        EXPECT_EQ(List().size(), 1u);
    }
}

// The longest text that is taken can be found again from its list line.
TEST_F(EntryDialog, LongestTextStaysDeletable) {
    Start("", "");
    const QString content(249, QLatin1Char('x'));
    script.Act([&](QDialog&) {
        Fill(QStringLiteral("山田"), content + "x");
        Apply();
        ASSERT_TRUE(entry->isVisible());
        EXPECT_EQ(ContentEdit()->text(), content + "x");
        ContentEdit()->backspace();
        Apply();
        EXPECT_FALSE(entry->isVisible());
    });
    script.Press();
    form->AddEntry();
    const std::string line = "2001,2001,04,05,,,[" + S(u8"山田") + content.toStdString() + "]";
    EXPECT_EQ(File("yotei.dat"), line + "\r\n");
    ScheduleList(*form)->SetItemIndex(0);
    DeleteEntryAction(*form)->trigger();
    EXPECT_EQ(File("yotei.dat"), "");
    EXPECT_TRUE(List().empty());
}

TEST_F(EntryDialog, PersonListFollowsUserDat) {
    const std::string unshown = "\x85\x40";  // a name code page 932 has no character for
    const std::string users = S(u8"鈴木\r\nABE\r\n") + unshown + "\r\n";
    Start("", users);
    script.Act([&](QDialog&) {
        Activate();
        // A name already in the list in another case is not added; Enter
        // released moves on to the content box.
        QTest::keyClicks(PersonBox(), "abe");
        QTest::keyClick(PersonBox(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), ContentEdit());
        EXPECT_EQ(entry->PersonList(), (std::vector<std::string>{S(u8"鈴木"), "ABE", unshown}));
        EXPECT_EQ(File("User.dat"), users);
        // A new name reaches User.dat as soon as the box is left.
        PersonBox()->setFocus();
        PersonBox()->setEditText(QStringLiteral("田中"));
        QTest::keyClick(PersonBox(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), PersonBox());
        EXPECT_EQ(File("User.dat"), users + S(u8"田中\r\n"));
        // 削除 takes the name the box shows, written with the next save.
        PersonBox()->setEditText(QStringLiteral("鈴木"));
        DeletePerson()->trigger();
        EXPECT_EQ(PersonBox()->currentText(), QString());
        EXPECT_EQ(entry->PersonList().front(), "ABE");
        EXPECT_EQ(File("User.dat"), users + S(u8"田中\r\n"));
    });
    form->AddEntry();
    // The next opening shows the first name of the list as it stood (ABE),
    // then reloads the file: the deletion that was never saved is undone.
    script.Act([&](QDialog&) {
        Activate();
        EXPECT_EQ(PersonBox()->currentText(), QStringLiteral("ABE"));
        EXPECT_EQ(entry->PersonList().front(), S(u8"鈴木"));
        DeletePerson()->trigger();
        PersonBox()->setEditText(QStringLiteral("佐藤"));
        ContentEdit()->setFocus();
    });
    form->AddEntry();
    EXPECT_EQ(File("User.dat"), S(u8"鈴木\r\n") + unshown + "\r\n" + S(u8"田中\r\n佐藤\r\n"));
}

TEST_F(EntryDialog, MissingUserDatIsReportedAndTheListStays) {
    Start("", S(u8"山田\r\n"));
    script.Act([&](QDialog&) { EXPECT_EQ(entry->PersonList(), Names({u8"山田"})); });
    form->AddEntry();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(tmp.File("User.dat"))));
    script.Press().Act([&](QDialog&) { EXPECT_EQ(entry->PersonList(), Names({u8"山田"})); });
    form->AddEntry();
    EXPECT_EQ(script.Pending(), 0);
    ASSERT_EQ(script.Log().size(), 3u);
    EXPECT_EQ(script.Log()[1].Kind, TDialogKind::Message);
    EXPECT_TRUE(script.Log()[1].Text.contains(QStringLiteral("User.dat"))) << script.Log()[1].Text.toStdString();
}

TEST_F(EntryDialog, EscapeClosesANewEntryFromEachBox) {
    Start(S(kSuzukiTrip), "");
    for (QWidget* box : {static_cast<QWidget*>(PersonBox()), static_cast<QWidget*>(ContentEdit()),
                         static_cast<QWidget*>(DatePicker())}) {
        SCOPED_TRACE(box->objectName().toStdString());
        script.Act([&](QDialog&) {
            Activate();
            ContentEdit()->setText(QStringLiteral("年休"));
            QTest::keyClick(box, Qt::Key_Escape);
            EXPECT_FALSE(entry->isVisible());
        });
        form->AddEntry();
        EXPECT_EQ(entry->result(), QDialog::Rejected);
    }
    EXPECT_EQ(File("yotei.dat"), S(kSuzukiTrip));
}

}  // namespace
