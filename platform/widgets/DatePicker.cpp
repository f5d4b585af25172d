#include "platform/widgets/DatePicker.h"

#include "platform/base/Exception.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTextCharFormat>
#include <QTimer>

namespace {

// Qt places the text cursor where a click lands, where digits typed after
// the year's last digit would only make it too long: select the whole part
// instead, so that typing replaces it.
class TSectionSelector : public QObject {
public:
    explicit TSectionSelector(QDateEdit& picker) : QObject(&picker), FPicker(picker) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, &FPicker, [picker = &FPicker] {
                if (picker->hasFocus() && picker->currentSection() != QDateTimeEdit::NoSection)
                    picker->setSelectedSection(picker->currentSection());
            });
        return false;
    }

private:
    QDateEdit& FPicker;
};

const QColor kSundayRed(0xFF, 0x00, 0x00);
const QColor kSaturdayBlue(0x00, 0x00, 0xFF);

// The month on show, coloured as the month view colours its days.
void ColourMonth(QCalendarWidget& calendar, int year, int month,
                 const std::function<bool(const QDate&)>& isHoliday) {
    calendar.setDateTextFormat(QDate(), QTextCharFormat());
    if (!isHoliday) return;
    QTextCharFormat red;
    red.setForeground(kSundayRed);
    // The six weeks on show reach into the months on either side.
    const QDate first = QDate(year, month, 1).addDays(-7);
    for (QDate d = first; d.isValid() && d <= first.addDays(56); d = d.addDays(1))
        if (isHoliday(d)) calendar.setDateTextFormat(d, red);
}

}  // namespace

void SetupDatePicker(QDateEdit& picker, const QDate& minimum) {
    picker.setCalendarPopup(true);
    picker.setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    picker.setDateRange(minimum, QDate(9999, 12, 31));
    picker.setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* selector = new TSectionSelector(picker);
    for (QLineEdit* edit : picker.findChildren<QLineEdit*>()) edit->installEventFilter(selector);
    picker.installEventFilter(selector);

    QCalendarWidget* calendar = picker.calendarWidget();
    calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    QTextCharFormat sunday, saturday;
    sunday.setForeground(kSundayRed);
    saturday.setForeground(kSaturdayBlue);
    calendar->setWeekdayTextFormat(Qt::Sunday, sunday);
    calendar->setWeekdayTextFormat(Qt::Saturday, saturday);
    QTextCharFormat weekday;
    weekday.setForeground(calendar->palette().color(QPalette::Text));
    for (Qt::DayOfWeek d : {Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday})
        calendar->setWeekdayTextFormat(d, weekday);
}

void SetDatePickerHolidays(QDateEdit& picker, std::function<bool(const QDate&)> isHoliday) {
    QCalendarWidget* calendar = picker.calendarWidget();
    QObject::disconnect(calendar, &QCalendarWidget::currentPageChanged, nullptr, nullptr);
    ColourMonth(*calendar, calendar->yearShown(), calendar->monthShown(), isHoliday);
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar,
                     [calendar, isHoliday](int year, int month) { ColourMonth(*calendar, year, month, isHoliday); });
}

TCivilDate DatePickerValue(const QDateEdit& picker) {
    const QDate d = picker.date();
    return {d.year(), d.month(), d.day()};
}

void SetDatePickerValue(QDateEdit& picker, const TCivilDate& value) {
    QDate date(value.Year, value.Month, value.Day);
    if (value.Year < 1 || value.Year > 9999 || !date.isValid())
        throw EConvertError("日付に変換できない値が渡されました");
    if (date < picker.minimumDate()) date = picker.minimumDate();
    if (date > picker.maximumDate()) date = picker.maximumDate();
    picker.setDate(date);
}
