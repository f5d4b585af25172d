#include "platform/widgets/DatePicker.h"

#include "platform/base/Exception.h"

#include <QCalendarWidget>
#include <algorithm>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolTip>

#include "platform/widgets/Dialogs.h"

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

QString DateText(int year, int month, int day) {
    const QLatin1Char zero('0');
    return QStringLiteral("%1/%2/%3").arg(year, 4, 10, zero).arg(month, 2, 10, zero).arg(day, 2, 10, zero);
}

// Digits typed into the month and the day. Qt's own typing makes a day that
// does not exist into another one without a word (02/30 becomes 02/03, 04/31
// becomes 04/30, a month 13 becomes 10): here a month or day is taken once
// typed whole, and one that does not exist is refused with a message that
// names it, the picker left as it was before that part was typed. A month
// whose length cuts the day already there says so beside the picker.
class TTypedDate : public QObject {
public:
    explicit TTypedDate(QDateEdit& picker) : QObject(&picker), FPicker(picker) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) FDigits.clear();
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const QDateTimeEdit::Section section = FPicker.currentSection();
        const bool digit = text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9') &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (digit && section == QDateTimeEdit::YearSection) {
            // Qt's own typing, which keeps a day that fits (02/29 in a year
            // that has none becomes 02/28): then it says so.
            FDigits.clear();
            const QDate before = FPicker.date();
            static_cast<QObject&>(FPicker).event(event);
            const QDate after = FPicker.date();
            if (after.year() != before.year() && after.month() == before.month() && after.day() != before.day())
                NoteCutDay(DateText(after.year(), before.month(), before.day()), after);
            return true;
        }
        if (!digit || (section != QDateTimeEdit::MonthSection && section != QDateTimeEdit::DaySection)) {
            FDigits.clear();
            return false;
        }
        if (section != FSection || FDigits.isEmpty()) {
            FSection = section;
            FDigits.clear();
            FBefore = FPicker.date();
        }
        FDigits += text;
        const int value = FDigits.toInt();
        const bool month = section == QDateTimeEdit::MonthSection;
        // No month begins with 2 to 9 as its first of two digits, no day with 4 to 9.
        const bool whole = FDigits.size() == 2 || value > (month ? 1 : 3);
        const int year = FBefore.year();
        if (!whole) {
            // A first digit that is a month (January, where any day fits) or
            // a day of its own shows as one.
            if (value >= 1)
                Show(month ? QDate(year, value, FBefore.day()) : QDate(year, FBefore.month(), value), section);
            return true;
        }
        FDigits.clear();
        if (month && (value < 1 || value > 12)) {
            Refuse(QStringLiteral("%1/%2 という月はありません（月は 01 から 12 までです）。")
                       .arg(year, 4, 10, QLatin1Char('0'))
                       .arg(value, 2, 10, QLatin1Char('0')));
            return true;
        }
        if (!month) {
            const QDate typed(year, FBefore.month(), value);
            if (!typed.isValid()) {
                Refuse(QStringLiteral("%1 という日付はありません。%2年%3月は %4 日までです。")
                           .arg(DateText(year, FBefore.month(), value))
                           .arg(year)
                           .arg(FBefore.month())
                           .arg(QDate(year, FBefore.month(), 1).daysInMonth()));
                return true;
            }
            Show(typed, section);
            return true;
        }
        const int last = QDate(year, value, 1).daysInMonth();
        Show(QDate(year, value, std::min(FBefore.day(), last)), QDateTimeEdit::DaySection);
        if (FBefore.day() > last) NoteCutDay(DateText(year, value, FBefore.day()), FPicker.date());
        return true;
    }

private:
    // The day already there does not fit the month typed: the picker shows
    // the month's last day, and says so beside it, as the user types on.
    void NoteCutDay(const QString& missing, const QDate& shown) {
        if (!FPicker.isVisible()) return;
        QToolTip::showText(FPicker.mapToGlobal(QPoint(0, FPicker.height())),
                           QStringLiteral("%1 はないため、%2 にしました。")
                               .arg(missing, DateText(shown.year(), shown.month(), shown.day())),
                           &FPicker);
    }
    void Show(const QDate& date, QDateTimeEdit::Section section) {
        if (date.isValid() && date >= FPicker.minimumDate() && date <= FPicker.maximumDate()) FPicker.setDate(date);
        FPicker.setSelectedSection(section);
    }
    void Refuse(const QString& message) {
        Show(FBefore, FSection);
        ShowMessage(message);
        FPicker.setFocus();
        FPicker.setSelectedSection(FSection);
    }

    QDateEdit& FPicker;
    QDateTimeEdit::Section FSection = QDateTimeEdit::NoSection;
    QString FDigits;  // typed into FSection so far
    QDate FBefore;    // the date before they were typed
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
    picker.installEventFilter(new TTypedDate(picker));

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
