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
        QTest::keyClick(form->ListBox1, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(form->SearchEdit->isVisibleTo(form));
        form->SearchEdit->setText(text);
    }
    // The user picks the row shown at `row` of the (filtered) list.
    void PickRow(int row) {
        form->ListBox1->setCurrentIndex(form->ListBox1->model()->index(row, 0));
    }
};

TEST_F(ListSearch, TheBoxFiltersCaseInsensitivelyAndEscClearsAndClosesIt) {
    EXPECT_FALSE(form->SearchEdit->isVisibleTo(form));
    Search(QStringLiteral("山田"));
    EXPECT_EQ(form->ListBox1->ShownLines(),
              (std::vector<std::string>{S(u8"2001年04月05日[山田年休]"), S(u8"2001年04月09日[山田午後半休]")}));
    form->SearchEdit->setText(QStringLiteral("yamada"));
    EXPECT_EQ(form->ListBox1->ShownLines(), std::vector<std::string>{S(u8"2001年04月07日[YAMADA出張]")});
    form->SearchEdit->setText(QStringLiteral("該当なし"));
    EXPECT_EQ(form->ListBox1->ShownCount(), 0);
    // Every line still counts as the list's.
    EXPECT_EQ(List(), program->Session().Store().ListLines());

    QTest::keyClick(form->SearchEdit, Qt::Key_Escape);
    EXPECT_FALSE(form->SearchEdit->isVisibleTo(form));
    EXPECT_TRUE(form->SearchEdit->text().isEmpty());
    EXPECT_EQ(form->ListBox1->ShownLines(), program->Session().Store().ListLines());
}

TEST_F(ListSearch, EscInTheBoxLeavesTheWindowAndEscInTheListStillHidesIt) {
    TIconTray::SetAvailableForTesting(true);
    form->show();
    Search(QStringLiteral("山田"));
    QTest::keyClick(form->SearchEdit, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form->ListBox1, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ListSearch, DeleteOnTheFilteredListTakesThePickedEntry) {
    Search(QStringLiteral("山田"));
    PickRow(1);  // 2001年04月09日[山田午後半休], the fifth line of the whole list
    form->Delete1->trigger();
    EXPECT_EQ(File("yotei.dat"), S(u8"2001,2001,04,05,,,[山田年休]\r\n"
                                   u8"2001,2001,04,06,,,[佐藤会議]\r\n"
                                   u8"2001,2001,04,07,,,[YAMADA出張]\r\n"
                                   u8"2001,2001,04,08,,,[鈴木外出]\r\n"));
    EXPECT_EQ(form->ListBox1->ShownLines(), std::vector<std::string>{S(u8"2001年04月05日[山田年休]")});
    EXPECT_EQ(form->ListBox1->ItemIndex(), -1);
    // A line coming in that holds the text shows; one that does not, does not.
    program->Session().Store().Add(S(u8"2001,2001,04,01,,,[山田早退]"));
    program->Session().Store().Add(S(u8"2001,2001,04,02,,,[佐藤早退]"));
    EXPECT_EQ(form->ListBox1->ShownLines(),
              (std::vector<std::string>{S(u8"2001年04月01日[山田早退]"), S(u8"2001年04月05日[山田年休]")}));
    PickRow(1);
    EXPECT_EQ(form->ListBox1->ItemIndex(), 2);  // behind 04月01日 and 04月02日
    ExpectViewsEqual();
}

TEST_F(ListSearch, ModifyAndJumpOnTheFilteredListTakeThePickedEntry) {
    Search(QStringLiteral("鈴木"));
    PickRow(0);
    form->N1->trigger();
    EXPECT_EQ(form->MonthlyCalendar1->Month(), 4);
    EXPECT_EQ(form->MonthlyCalendar1->Day(), 8);
    script.Act([&](QDialog&) {
        EXPECT_EQ(ContentEdit()->text(), QStringLiteral("鈴木外出"));
        EXPECT_EQ(Picked(), "2001-04-08");
        ContentEdit()->setText(QStringLiteral("鈴木直帰"));
        Apply();
    });
    form->U1->trigger();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(File("yotei.dat"), S(u8"2001,2001,04,05,,,[山田年休]\r\n"
                                   u8"2001,2001,04,06,,,[佐藤会議]\r\n"
                                   u8"2001,2001,04,07,,,[YAMADA出張]\r\n"
                                   u8"2001,2001,04,09,,,[山田午後半休]\r\n"
                                   u8"2001,2001,04,08,,,[鈴木直帰]\r\n"));
    EXPECT_EQ(form->ListBox1->ShownLines(), std::vector<std::string>{S(u8"2001年04月08日[鈴木直帰]")});
}

}  // namespace
