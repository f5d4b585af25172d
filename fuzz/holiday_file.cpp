// Holiday.dat: the lines kept are day rules that read, and the list written
// as a file loads again as the same list, without complaint.
#include "calendar/DayRules.h"
#include "calendar/HolidayFile.h"
#include "fuzz/FuzzTarget.h"
#include "platform/base/Exception.h"

KURALO_FUZZ_TARGET(holiday_file) {
    const std::string path = kuralo_fuzz::ScratchFile("Holiday.dat", input);
    const THolidayLines loaded = LoadHolidayLines(path);
    TDayList items;
    try {
        ParseDayList(loaded.Lines, items);
    } catch (const EConvertError&) {
        FUZZ_CHECK(false);  // a line that does not read is left out
    }
    kuralo_fuzz::ScratchFile("Holiday.dat", HolidayFileText(loaded.Lines));
    const THolidayLines again = LoadHolidayLines(path);
    FUZZ_CHECK(again.Error.empty());
    FUZZ_CHECK(again.Lines == loaded.Lines);
}
