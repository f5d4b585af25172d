#include "calendar/OldDates.h"

#include <string_view>

#include "calendar/DayRules.h"
#include "calendar/Lunisolar.h"
#include "platform/base/Files.h"
#include "platform/base/SysUtils.h"

extern const std::string_view JDOLDCAL;

namespace {

std::vector<TOldMonth> LoadOldMonthTable() {
    std::vector<TOldMonth> table;
    for (const auto& line : SplitLines(JDOLDCAL)) {
        auto fields = CommaTextSplit(line);
        TOldMonth rec;
        rec.FirstDay = StrToInt(fields.size() > 0 ? fields[0] : std::string());
        rec.MonthCode = StrToInt(fields.size() > 1 ? fields[1] : std::string());
        table.push_back(rec);
    }
    return table;
}

}  // namespace

std::string_view OldMonthTableText() { return JDOLDCAL; }

const std::vector<TOldMonth>& OldMonthTable() {
    // Built once, on first use, before any calendar draws; read-only afterwards.
    static const std::vector<TOldMonth> table = LoadOldMonthTable();
    return table;
}

void OldDateOfDay(int32_t J, uint8_t& OldMonth, uint8_t& OldDay) {
    OldMonth = 0;
    OldDay = 0;
    const auto& t = OldMonthTable();
    // Inside the carried table it answers; elsewhere the computation does.
    if (t.empty() || J < t.front().FirstDay || J >= t.back().FirstDay) {
        ComputedOldDate(J, OldMonth, OldDay);
        return;
    }
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (J < t[i].FirstDay) {
            OldMonth = static_cast<uint8_t>(t[i - 1].MonthCode);
            OldDay = static_cast<uint8_t>(J - t[i - 1].FirstDay + 1);
            return;
        }
    }
}

void PrepareOldDatesAround(int32_t J) {
    // A month view with its neighbour days spans six weeks; a step to the
    // month before or after stays inside these.
    for (int32_t day = J - 75; day <= J + 75; ++day) {
        uint8_t m, d;
        OldDateOfDay(day, m, d);
    }
}

uint8_t RokuyoOfDay(int32_t J) {
    uint8_t m, d;
    OldDateOfDay(J, m, d);
    if (m == 0)
        return 0;
    if (m > 100)
        m -= 100;
    return static_cast<uint8_t>(((m - 1) + (d - 1)) % 6 + 1);
}

const std::array<const char*, 7> RokuyoNames = {"不明", "先勝", "友引", "先負", "仏滅", "大安", "赤口"};
