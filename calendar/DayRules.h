#pragma once
// Day-rule lines: the comma-text split, rule items, matching, the kinds of
// a day, rules looked up by date, and the built-in holiday lines.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/StringList.h"

// Cuts a line (code page 932 bytes) into fields: commas separate (a last comma adds none), a blank or
// control character also ends an unquoted field, "…" quotes with "" inside.
std::vector<std::string> CommaTextSplit(std::string_view line);
// Joins fields into one comma text that CommaTextSplit reads back exactly (no NUL in a field), quoting a
// field that holds a blank, a control character, a comma or a double quote, or is the last and empty.
std::string CommaTextJoin(const std::vector<std::string>& fields);

constexpr int32_t NoYear = INT32_MIN;

struct TBinaryDayListItem {
    uint8_t Day = 0;        // 0 = any
    uint8_t Month = 0;      // 0 = any
    uint8_t DayOfWeek = 0;  // 1 = Sunday … 7; 0 = any
    uint8_t WeekNo = 0;     // occurrence of DayOfWeek in the month; 0 = any
    int32_t FromYear = NoYear;
    int32_t ToYear = NoYear;
    std::string Name;       // code page 932

    bool Match(int32_t Year, uint8_t Month, uint8_t Day) const;
};

using TDayList = std::vector<TBinaryDayListItem>;

// Reads one line's fields (CommaTextSplit) into Item: false when the line has
// fewer than 3 or more than 7 fields and is no rule. A bad numeric field
// raises EConvertError with Item holding what was read before it.
bool ReadDayRule(const std::vector<std::string>& Fields, TBinaryDayListItem& Item);

// Rebuilds Items from Lines. A bad numeric field raises EConvertError; the
// lines before it are items, the bad line's item is in with what was read.
void ParseDayList(const std::vector<std::string>& Lines, TDayList& Items);
inline void ParseDayList(const TStringList& Lines, TDayList& Items) { ParseDayList(Lines.Lines(), Items); }

enum TDayKind : uint8_t {
    dkSunday = 1,
    dkSaturday = 2,
    dkHoliday = 4,
    dkFurikae = 8,
    dkSpecialDay = 16,
};
using TDayKinds = uint8_t;  // a set of TDayKind bits

// Rules looked up by date: a rule for one day of one year sits in a table
// keyed by that date, any other rule in a short list tried on every date, so
// a day's lookup costs the rules of that day, not all of them. Each rule has
// a key that orders it (its line); names come out in key order. Rules are
// held by address: their owner keeps them in place while they are in here.
class TDayRuleIndex {
public:
    void Clear();
    void Add(uint64_t Key, const TBinaryDayListItem& Item);
    void Remove(uint64_t Key, const TBinaryDayListItem& Item);

    bool Matches(int32_t Year, uint8_t Month, uint8_t Day) const;
    // Appends the names of the matching rules, in key order.
    void AppendNames(int32_t Year, uint8_t Month, uint8_t Day, std::vector<std::string>& Names) const;

private:
    using TKeyed = std::pair<uint64_t, const TBinaryDayListItem*>;
    static bool OneDay(const TBinaryDayListItem& Item);
    static int64_t DateKey(int32_t Year, uint32_t Month, uint32_t Day);

    std::unordered_map<int64_t, std::vector<TKeyed>> FByDate;
    std::vector<TKeyed> FOther;  // in key order
};

// The built-in holiday lines (code page 932): the national holidays of Japan
// from 1948 on, as the law stands.
const std::vector<std::string>& DefaultHolidayLines();
