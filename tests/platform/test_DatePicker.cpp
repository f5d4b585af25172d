// The dialogs' date picker: typed like any date field, its drop-down month
// coloured like the month view.
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/widgets/DatePicker.h"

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

}  // namespace
