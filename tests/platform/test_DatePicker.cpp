// The dialogs' date picker: typed like any date field, its drop-down month
// coloured like the month view.
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "app/JumpDialog.h"
#include "tests/FindControl.h"
#include "platform/widgets/DatePicker.h"
#include "schedule/EntryDialog.h"
#include "tests/app/MainWindowFixture.h"

namespace {

struct DatePicker : ::testing::Test {
    DatePicker() {
        SetupDatePicker(picker, QDate(1000, 1, 1));
        picker.setGeometry(0, 0, 186, 20);
        picker.setDate(QDate(2026, 12, 12));
        picker.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&picker));
    }
    QLineEdit* Edit() { return picker.findChild<QLineEdit*>(); }
    // A click on the n-th character of "yyyy/MM/dd".
    void ClickAt(int character) {
        const int y = Edit()->height() / 2;
        int x = 0;
        while (x < Edit()->width() && Edit()->cursorPositionAt(QPoint(x, y)) <= character) ++x;
        QTest::mouseClick(Edit(), Qt::LeftButton, {}, QPoint(x - 2, y));
        QTest::qWait(1);  // the part is selected once the click is handled
    }
    QDateEdit picker;
};

TEST_F(DatePicker, DigitsTypedWhereTheUserClicksReplaceThatPart) {
    ClickAt(2);  // in the year
    QTest::keyClicks(&picker, "2005");
    EXPECT_EQ(picker.date(), QDate(2005, 12, 12));
    // The year done, the month is next, then the day.
    QTest::keyClicks(&picker, "0307");
    EXPECT_EQ(picker.date(), QDate(2005, 3, 7));
    ClickAt(6);  // in the month
    QTest::keyClicks(&picker, "11");
    EXPECT_EQ(picker.date(), QDate(2005, 11, 7));
    ClickAt(9);  // in the day
    QTest::keyClicks(&picker, "29");
    EXPECT_EQ(picker.date(), QDate(2005, 11, 29));
}

TEST_F(DatePicker, TheMonthStartsOnSundayInJapaneseWithTheMonthViewsColours) {
    QCalendarWidget* calendar = picker.calendarWidget();
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(calendar->locale().language(), QLocale::Japanese);
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(Qt::blue));
    EXPECT_NE(calendar->weekdayTextFormat(Qt::Wednesday).foreground().color(), QColor(Qt::red));
    // Holidays as the program names them, on every month the popup turns to.
    SetDatePickerHolidays(picker, [](const QDate& d) { return d.day() == 23; });
    EXPECT_EQ(calendar->dateTextFormat(QDate(2026, 12, 23)).foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(calendar->dateTextFormat().contains(QDate(2026, 12, 22)));
    calendar->setCurrentPage(2027, 2);
    EXPECT_EQ(calendar->dateTextFormat(QDate(2027, 2, 23)).foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(calendar->dateTextFormat().contains(QDate(2026, 12, 23)));
}

// Qt's own dialogs speak Japanese: the application loads Qt's translations.
TEST(QtDialogs, SpeakJapanese) {
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    QStringList texts;
    for (QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) texts << b->text();
    const QString all = texts.join('|');
    EXPECT_FALSE(all.contains(QStringLiteral("Basic colors"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Cancel"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("キャンセル"))) << all.toStdString();
}

// A typed date that does not exist, in both dialogs that pick one: refused
// with a message that names it, the dialog left open with the picker as it
// was before that part was typed, never another day in silence.
using TypedDates = MainWindowFixture;

TEST_F(TypedDates, ADateThatDoesNotExistIsRefusedInBothDialogsNamingIt) {
    struct Case {
        const char* Meant;  // the date the user meant
        const char* Keys;   // typed from the year on, up to the refused part
        const char* Told;
        QDate Left;  // from 2001/04/11
        QDateTimeEdit::Section At;
    };
    const char* const february = "2027年2月は 28 日までです。";
    const Case cases[] = {
        {"2027/02/30", "20270230", "2027/02/30 という日付はありません。", QDate(2027, 2, 11), QDateTimeEdit::DaySection},
        {"2027/02/29", "20270229", "2027/02/29 という日付はありません。", QDate(2027, 2, 11), QDateTimeEdit::DaySection},
        {"2027/04/31", "20270431", "2027/04/31 という日付はありません。2027年4月は 30 日までです。", QDate(2027, 4, 11),
         QDateTimeEdit::DaySection},
        {"2027/13/01", "202713", "2027/13 という月はありません", QDate(2027, 4, 11), QDateTimeEdit::MonthSection},
        {"2027/00/10", "202700", "2027/00 という月はありません", QDate(2027, 4, 11), QDateTimeEdit::MonthSection},
        {"2027/04/00", "20270400", "2027/04/00 という日付はありません。", QDate(2027, 4, 11), QDateTimeEdit::DaySection},
        // A day that exists is taken as typed.
        {"2028/02/29", "20280229", nullptr, QDate(2028, 2, 29), QDateTimeEdit::DaySection},
    };
    for (const bool entryDialog : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(entryDialog ? "entry dialog " : "jump dialog ") + c.Meant);
            QDialog& dialog = entryDialog ? static_cast<QDialog&>(program->EntryDialog())
                                          : static_cast<QDialog&>(program->JumpDialog());
            QDateEdit* picker = Control<QDateEdit>(dialog, "DatePicker");
            const qsizetype before = script.Texts().size();
            script.Act([&](QDialog&) {
                picker->setDate(QDate(2001, 4, 11));
                picker->setFocus();
                picker->setSelectedSection(QDateTimeEdit::YearSection);
                if (c.Told) script.Press();
                QTest::keyClicks(picker, c.Keys);
                EXPECT_EQ(script.Pending(), 0);
                EXPECT_EQ(picker->date(), c.Left);
                EXPECT_EQ(picker->currentSection(), c.At) << "the part to type again";
                EXPECT_TRUE(dialog.isVisible());
            });
            if (entryDialog)
                QTest::mouseClick(AddEntryButton(*form), Qt::LeftButton);
            else
                QTest::mouseClick(GoToDateButton(*form), Qt::LeftButton);
            EXPECT_EQ(script.Pending(), 0);
            const QStringList told = script.Texts().mid(before).filter(QStringLiteral("ありません"));
            if (c.Told) {
                ASSERT_EQ(told.size(), 1) << script.Texts().mid(before).join('|').toStdString();
                EXPECT_TRUE(told[0].startsWith(QString::fromUtf8(c.Told))) << told[0].toStdString();
                if (QString::fromUtf8(c.Meant).startsWith("2027/02")) {
                    EXPECT_TRUE(told[0].endsWith(QString::fromUtf8(february))) << told[0].toStdString();
                }
            } else {
                EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
            }
            // Closed by its close box: nothing was entered, the views did not move.
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(program->Session().Store().Text(), "");
            EXPECT_EQ(Views(), Same("2001-4-11"));
        }
    }
}

// A month or year whose length cuts the day already there: the month's last
// day, said beside the picker.
TEST_F(DatePicker, AMonthTooShortForTheDayThereSaysWhichDayItTook) {
    picker.setDate(QDate(2027, 1, 31));
    picker.setFocus();
    picker.setSelectedSection(QDateTimeEdit::MonthSection);
    QTest::keyClicks(&picker, "02");
    EXPECT_EQ(picker.date(), QDate(2027, 2, 28));
    EXPECT_EQ(QToolTip::text(), "2027/02/31 はないため、2027/02/28 にしました。");
    picker.setDate(QDate(2028, 2, 29));
    picker.setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(&picker, "2027");
    EXPECT_EQ(picker.date(), QDate(2027, 2, 28));
    EXPECT_EQ(QToolTip::text(), "2027/02/29 はないため、2027/02/28 にしました。");
}

}  // namespace
