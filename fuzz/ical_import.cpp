// iCalendar import: each planned entry is a line of its own day, and a
// schedule that holds what the plan adds gets none of it again.
#include "fuzz/FuzzTarget.h"
#include "platform/base/Exception.h"
#include "schedule/EntryLine.h"
#include "schedule/Import.h"

KURALO_FUZZ_TARGET(ical_import) {
    TImportPlan plan;
    try {
        plan = PlanImport(input, {});
    } catch (const EConvertError&) {
        return;
    }
    std::vector<std::string> lines;
    for (const TImportEntry& entry : plan.Entries) {
        FUZZ_CHECK(entry.Year >= 1000 && entry.Year <= 9999);
        const std::optional<std::string> list = ListLineOf(entry.Line);
        FUZZ_CHECK(list.has_value());
        const TCivilDate date = ListLineDate(*list);
        FUZZ_CHECK(date.Year == entry.Year && date.Month == entry.Month && date.Day == entry.Day);
        (void)ImportEntryText(entry);
        lines.push_back(entry.Line);
    }
    for (const TImportSkipped& skipped : plan.Skipped) (void)ImportSkippedText(skipped);

    const TImportPlan again = PlanImport(input, lines);
    FUZZ_CHECK(again.Entries.empty());
    FUZZ_CHECK(again.Count(TImportSkip::Duplicate) ==
               plan.Count(TImportSkip::Duplicate) + static_cast<int>(plan.Entries.size()));
}
