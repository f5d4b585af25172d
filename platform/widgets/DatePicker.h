#pragma once
// The date picker of the dialogs: a QDateEdit showing a date only, in the
// short date form, with a drop-down month calendar, read and set as platform
// date values (TDateTime).
#include <QDate>
#include <QDateEdit>

#include <functional>

// Sets up `picker` as a date picker for dates from `minimum` to 9999-12-31,
// typed as in any date field: a click or Tab selects the year, month or day
// it lands on, digits replace it and move on to the next. Its drop-down month
// starts on Sunday and shows Sundays red and Saturdays blue, as the month
// view does.
void SetupDatePicker(QDateEdit& picker, const QDate& minimum);
// The drop-down month shows the days isHoliday names in red too.
void SetDatePickerHolidays(QDateEdit& picker, std::function<bool(const QDate&)> isHoliday);
// The picked date as a platform date value.
double DatePickerValue(const QDateEdit& picker);
// Shows a platform date value; a date out of the picker's range shows as its
// nearest end.
void SetDatePickerValue(QDateEdit& picker, double value);
