// Searching the schedule list: Ctrl+F opens a box over the list whose text
// filters it; the list commands act on the line picked in the filtered list.
#include <QLineEdit>

#include "platform/widgets/IconTray.h"
#include "tests/schedule/ScheduleFixture.h"

namespace {

struct ListSearch : ScheduleFixture {
    void SetUp() override {
        Start(S(u8"2001,2001,04,05,,,[山田年休]\r\n"
                u8"2001,2001,04,06,,,[佐藤会議]\r\n"
                u8"2001,2001,04,07,,,[YAMADA出張]\r\n"
                u8"2001,2001,04,08,,,[鈴木外出]\r\n"
                u8"2001,2001,04,09,,,[山田午後半休]\r\n"),
              S(u8"山田\r\n"));
    }
    void TearDown() override {
        TIconTray::SetAvailableForTesting({});
        ScheduleFixture::TearDown();
    }
    // Ctrl+F in the list and the text typed into the box.
    void Search(const QString& text) {
        QTest::keyClick(ScheduleList(*form), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(SearchEdit(*form)->isVisibleTo(form));
        SearchEdit(*form)->setText(text);
    }
    // The user picks the row shown at `row` of the (filtered) list.
    void PickRow(int row) {
        ScheduleList(*form)->setCurrentIndex(ScheduleList(*form)->model()->index(row, 0));
    }
};

TEST_F(ListSearch, TheBoxFiltersCaseInsensitivelyAndEscClearsAndClosesIt) {
    EXPECT_FALSE(SearchEdit(*form)->isVisibleTo(form));
    Search(QStringLiteral("山田"));
    EXPECT_EQ(ScheduleList(*form)->ShownLines(),
              (std::vector<std::string>{S(u8"2001年04月05日[山田年休]"), S(u8"2001年04月09日[山田午後半休]")}));
    SearchEdit(*form)->setText(QStringLiteral("yamada"));
    EXPECT_EQ(ScheduleList(*form)->ShownLines(), std::vector<std::string>{S(u8"2001年04月07日[YAMADA出張]")});
    SearchEdit(*form)->setText(QStringLiteral("該当なし"));
    EXPECT_EQ(ScheduleList(*form)->ShownCount(), 0);
    // Every line still counts as the list's.
    EXPECT_EQ(List(), program->Session().Store().ListLines());

    QTest::keyClick(SearchEdit(*form), Qt::Key_Escape);
    EXPECT_FALSE(SearchEdit(*form)->isVisibleTo(form));
    EXPECT_TRUE(SearchEdit(*form)->text().isEmpty());
    EXPECT_EQ(ScheduleList(*form)->ShownLines(), program->Session().Store().ListLines());
}

TEST_F(ListSearch, EscInTheBoxLeavesTheWindowAndEscInTheListStillHidesIt) {
    TIconTray::SetAvailableForTesting(true);
    form->show();
    Search(QStringLiteral("山田"));
    QTest::keyClick(SearchEdit(*form), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(ScheduleList(*form), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ListSearch, DeleteOnTheFilteredListTakesThePickedEntry) {
    Search(QStringLiteral("山田"));
    PickRow(1);  // 2001年04月09日[山田午後半休], the fifth line of the whole list
    DeleteEntryAction(*form)->trigger();
    EXPECT_EQ(File("yotei.dat"), S(u8"2001,2001,04,05,,,[山田年休]\r\n"
                                   u8"2001,2001,04,06,,,[佐藤会議]\r\n"
                                   u8"2001,2001,04,07,,,[YAMADA出張]\r\n"
                                   u8"2001,2001,04,08,,,[鈴木外出]\r\n"));
    EXPECT_EQ(ScheduleList(*form)->ShownLines(), std::vector<std::string>{S(u8"2001年04月05日[山田年休]")});
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), -1);
    // A line coming in that holds the text shows; one that does not, does not.
    program->Session().Store().Add(S(u8"2001,2001,04,01,,,[山田早退]"));
    program->Session().Store().Add(S(u8"2001,2001,04,02,,,[佐藤早退]"));
    EXPECT_EQ(ScheduleList(*form)->ShownLines(),
              (std::vector<std::string>{S(u8"2001年04月01日[山田早退]"), S(u8"2001年04月05日[山田年休]")}));
    PickRow(1);
    EXPECT_EQ(ScheduleList(*form)->ItemIndex(), 2);  // behind 04月01日 and 04月02日
    ExpectViewsEqual();
}

TEST_F(ListSearch, ModifyAndJumpOnTheFilteredListTakeThePickedEntry) {
    Search(QStringLiteral("鈴木"));
    PickRow(0);
    JumpToEntryAction(*form)->trigger();
    EXPECT_EQ(MonthView(*form)->Month(), 4);
    EXPECT_EQ(MonthView(*form)->Day(), 8);
    script.Act([&](QDialog&) {
        EXPECT_EQ(ContentEdit()->text(), QStringLiteral("鈴木外出"));
        EXPECT_EQ(Picked(), "2001-04-08");
        ContentEdit()->setText(QStringLiteral("鈴木直帰"));
        Apply();
    });
    ModifyEntryAction(*form)->trigger();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(File("yotei.dat"), S(u8"2001,2001,04,05,,,[山田年休]\r\n"
                                   u8"2001,2001,04,06,,,[佐藤会議]\r\n"
                                   u8"2001,2001,04,07,,,[YAMADA出張]\r\n"
                                   u8"2001,2001,04,09,,,[山田午後半休]\r\n"
                                   u8"2001,2001,04,08,,,[鈴木直帰]\r\n"));
    EXPECT_EQ(ScheduleList(*form)->ShownLines(), std::vector<std::string>{S(u8"2001年04月08日[鈴木直帰]")});
}

}  // namespace
