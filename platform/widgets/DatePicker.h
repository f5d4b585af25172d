#pragma once
// The date picker of the dialogs: a QDateEdit showing a date only, in the
// short date form, with a drop-down month calendar, read and set as platform
// dates as written (year, month, day).
#include <QDate>
#include <QDateEdit>

#include <functional>

#include "platform/base/DayNumber.h"

// Sets up `picker` as a date picker for dates from `minimum` to 9999-12-31,
// typed as in any date field: a click or Tab selects the year, month or day
// it lands on, digits replace it and move on to the next. Its drop-down month
// starts on Sunday and shows Sundays red and Saturdays blue, as the month
// view does.
void SetupDatePicker(QDateEdit& picker, const QDate& minimum);
// The drop-down month shows the days isHoliday names in red too.
void SetDatePickerHolidays(QDateEdit& picker, std::function<bool(const QDate&)> isHoliday);
// The picked date, as the picker's Gregorian calendar writes it.
TCivilDate DatePickerValue(const QDateEdit& picker);
// Shows a date as written; one out of the picker's range shows as its nearest
// end. Raises EConvertError "日付に変換できない値が渡されました" for what is
// no date of the Gregorian calendar's years 1..9999 (1500-02-29, 2001-02-30).
void SetDatePickerValue(QDateEdit& picker, const TCivilDate& value);
