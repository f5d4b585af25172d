// Day-rule lines (Holiday.dat, the schedule): a rule read, written as a
// seven-field line and read again is the same rule; the rule index finds on
// a day exactly the rules that match it, in their order.
#include "calendar/DayRules.h"
#include "fuzz/FuzzTarget.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"

#include <algorithm>
#include <deque>

namespace {

bool SameRule(const TBinaryDayListItem& a, const TBinaryDayListItem& b) {
    return a.Day == b.Day && a.Month == b.Month && a.DayOfWeek == b.DayOfWeek && a.WeekNo == b.WeekNo &&
           a.FromYear == b.FromYear && a.ToYear == b.ToYear && a.Name == b.Name;
}

std::string SevenFieldLine(const TBinaryDayListItem& item) {
    auto year = [](int32_t y) { return y == NoYear ? std::string() : std::to_string(y); };
    return CommaTextJoin({year(item.FromYear), year(item.ToYear), std::to_string(item.Month),
                          std::to_string(item.Day), std::to_string(item.DayOfWeek), std::to_string(item.WeekNo),
                          item.Name});
}

}  // namespace

KURALO_FUZZ_TARGET(day_rules) {
    const std::vector<std::string> lines = SplitLines(input);
    TDayList list;
    try {
        ParseDayList(lines, list);
    } catch (const EConvertError&) {
    }

    std::deque<TBinaryDayListItem> rules;  // in place while the index holds them
    for (const std::string& line : lines) {
        TBinaryDayListItem item;
        try {
            if (!ReadDayRule(CommaTextSplit(line), item)) continue;
        } catch (const EConvertError&) {
            continue;
        }
        TBinaryDayListItem again;
        const std::vector<std::string> fields = CommaTextSplit(SevenFieldLine(item));
        FUZZ_CHECK(fields.size() == 7);
        FUZZ_CHECK(ReadDayRule(fields, again));
        FUZZ_CHECK(SameRule(item, again));
        rules.push_back(item);
    }

    TDayRuleIndex index;
    for (std::size_t k = 0; k < rules.size(); ++k) index.Add(k, rules[k]);
    // A few days named by the input's first bytes, each away from the days
    // the calendar reform took out.
    for (std::size_t at = 0; at + 4 <= std::min<std::size_t>(input.size(), 32); at += 4) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[at + i]); };
        const int32_t year = 1583 + (byte(0) | byte(1) << 8) % 8417;
        const uint8_t month = static_cast<uint8_t>(1 + byte(2) % 12);
        const uint8_t day = static_cast<uint8_t>(1 + byte(3) % 28);
        std::vector<std::string> expected, names;
        for (const TBinaryDayListItem& rule : rules)
            if (rule.Match(year, month, day)) expected.push_back(rule.Name);
        index.AppendNames(year, month, day, names);
        FUZZ_CHECK(names == expected);
        FUZZ_CHECK(index.Matches(year, month, day) == !expected.empty());
    }
}
