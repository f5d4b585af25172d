/*
 * Reads day-rule lines and looks rules up by date. CommaTextSplit cuts a line into fields,
 * ReadDayRule fills a TBinaryDayListItem in a layout chosen by the field count, and ParseDayList
 * does both for every line; CommaTextJoin writes fields back as a line. Match tests one rule
 * against a date, while TDayRuleIndex files each single-date rule under its date and tries the
 * rest on every date.
 */
#include "calendar/DayRules.h"

#include <algorithm>

#include "platform/base/DayNumber.h"
#include "platform/base/Sjis.h"
#include "platform/base/SysUtils.h"

namespace {

// Bytes 1..32: control characters and the blank, skipped between fields.
inline bool IsBlank(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

// A byte that ends an unquoted field: a comma, or any byte of 32 or less.
inline bool EndsField(char c) { return c == ',' || static_cast<unsigned char>(c) <= 32; }

}  // namespace

// Example: `  a b,"x""y" ,,z` gives a, b, x"y, an empty field and z. The blank after a ends that
// field, the doubled quote becomes one quote, and the two commas enclose an empty field. An
// all-blank line gives no fields, and an unclosed quote takes the rest of the line.
std::vector<std::string> CommaTextSplit(std::string_view line) {
    // A NUL byte ends the text, as it ends a line read from a file.
    if (auto nul = line.find('\0'); nul != std::string_view::npos)
        line = line.substr(0, nul);
    std::vector<std::string> fields;
    fields.reserve(8);  // a day rule has at most seven
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && IsBlank(line[i])) ++i;
    while (i < n) {
        std::string field;
        // Text after a closing quote, up to the next comma or blank, is not part of the quoted
        // field but starts a field of its own.
        if (line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;  // the closing quote
                    break;
                }
                std::size_t len = CharLength(line, i);
                field.append(line.substr(i, len));
                i += len;
            }
        } else {
            std::size_t start = i;
            while (i < n && !EndsField(line[i])) i += CharLength(line, i);
            field.assign(line.substr(start, i - start));
        }
        // Empty fields are kept because ReadDayRule picks the layout by count: ",5,1,x" must give
        // four fields, not three.
        fields.push_back(std::move(field));
        while (i < n && IsBlank(line[i])) ++i;
        // One comma is consumed per field, so ",," leaves an empty field between them, while a
        // comma at the very end adds none.
        if (i < n && line[i] == ',') {
            ++i;
            while (i < n && IsBlank(line[i])) ++i;
        }
    }
    return fields;
}

std::string CommaTextJoin(const std::vector<std::string>& fields) {
    // A lone empty field is written as two quotes because an empty line would split back into no
    // fields.
    if (fields.size() == 1 && fields[0].empty())
        return "\"\"";
    std::string out;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0)
            out.push_back(',');
        const std::string& f = fields[k];
        bool quote = false;
        for (char c : f)
            if (static_cast<unsigned char>(c) <= 32 || c == ',' || c == '"') quote = true;
        if (!quote) {
            out += f;
            continue;
        }
        // Each quote inside is doubled, so a"b becomes "a""b", which the split reads back as a"b.
        out.push_back('"');
        for (char c : f) {
            if (c == '"')
                out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
    return out;
}

// The checks run in order: year window, then month and day, then weekday and week number. The
// first that fails returns false, and a zero month, day or weekday passes.
bool TBinaryDayListItem::Match(int32_t Year, uint8_t AMonth, uint8_t ADay) const {
    const bool hasFrom = FromYear != NoYear, hasTo = ToYear != NoYear;
    if (hasTo && !hasFrom) {
        if (Year > ToYear) return false;
    } else if (hasFrom && !hasTo) {
        if (Year < FromYear) return false;
    } else if (hasFrom && hasTo) {
        if (ToYear >= FromYear) {
            if (Year < FromYear || Year > ToYear) return false;
        } else if (Year < FromYear && Year > ToYear) {
            return false;  // inverted window: only the years strictly between fail
        }
    }
    if (Month != 0 && Month != AMonth) return false;
    if (Day != 0 && Day != ADay) return false;
    if (DayOfWeek == 0) return true;
    if (WeekdayOfDay(DayNumberFromDate(Year, AMonth, ADay)) != DayOfWeek) return false;
    if (WeekNo == 0) return true;
    // WeekNo is reached only with a weekday set. Days 8 to 14 give (7..13)/7+1 = 2, so WeekNo 2
    // with DayOfWeek 2 is the month's second Monday.
    return WeekNo == (ADay - 1) / 7 + 1;
}

namespace {

// Numbers are read as signed 32-bit values; the 8-bit fields keep the low byte.
inline uint8_t Low8(const std::string& s) { return static_cast<uint8_t>(StrToInt(s)); }

// "0" means exactly that year, "1" up to it and "2" from it. Any other text leaves both bounds at
// NoYear, so the rule holds every year.
void ReadYears(TBinaryDayListItem& item, const std::string& year, const std::string& mode) {
    if (mode == "0") {
        item.FromYear = item.ToYear = StrToInt(year);
    } else if (mode == "1") {
        item.ToYear = StrToInt(year);
    } else if (mode == "2") {
        item.FromYear = StrToInt(year);
    }
}

}  // namespace

// Three fields are month, day, name. Four are month, week number, weekday, name. Five and six add
// year and mode in front. Seven are from-year, to-year, month, day, weekday, week number, name,
// with the weekday before the week number.
bool ReadDayRule(const std::vector<std::string>& f, TBinaryDayListItem& item) {
    if (f.size() < 3 || f.size() > 7)
        return false;
    switch (f.size()) {
    case 3:
        item.Month = Low8(f[0]);
        item.Day = Low8(f[1]);
        item.Name = f[2];
        break;
    case 4:
        item.Month = Low8(f[0]);
        item.WeekNo = Low8(f[1]);
        item.DayOfWeek = Low8(f[2]);
        item.Name = f[3];
        break;
    case 5:
        item.Month = Low8(f[2]);
        item.Day = Low8(f[3]);
        item.Name = f[4];
        ReadYears(item, f[0], f[1]);
        break;
    case 6:
        item.Month = Low8(f[2]);
        item.WeekNo = Low8(f[3]);
        item.DayOfWeek = Low8(f[4]);
        item.Name = f[5];
        ReadYears(item, f[0], f[1]);
        break;
    case 7:
        // An empty field keeps the default (NoYear, or 0 for any). Example: "2000,,1,,2,2,x" means
        // from 2000 on, January, second Monday.
        if (!f[0].empty()) item.FromYear = StrToInt(f[0]);
        if (!f[1].empty()) item.ToYear = StrToInt(f[1]);
        if (!f[2].empty()) item.Month = Low8(f[2]);
        if (!f[3].empty()) item.Day = Low8(f[3]);
        if (!f[4].empty()) item.DayOfWeek = Low8(f[4]);
        if (!f[5].empty()) item.WeekNo = Low8(f[5]);
        item.Name = f[6];
        break;
    }
    return true;
}

// Lines outside 3 to 7 fields, blank ones included, give no item, so item positions can differ
// from line positions.
void ParseDayList(const std::vector<std::string>& Lines, TDayList& Items) {
    Items.clear();
    for (const auto& line : Lines) {
        const auto f = CommaTextSplit(line);
        if (f.size() < 3 || f.size() > 7)
            continue;
        // The item is in the list before its numbers are read, so a bad field
        // leaves it there with what was read so far.
        Items.emplace_back();
        ReadDayRule(f, Items.back());
    }
}

// ---------------------------------------------------------------------------
// TDayRuleIndex

bool TDayRuleIndex::OneDay(const TBinaryDayListItem& item) {
    // Match then reduces to Year == FromYear && Month && Day equal.
    return item.FromYear != NoYear && item.FromYear == item.ToYear && item.Month != 0 && item.Day != 0 &&
           item.DayOfWeek == 0;
}

// Example: 2019-05-01 gives 2019*65536 + 5*256 + 1 = 132318465. Month and day below 256 keep
// distinct dates distinct, negative years included.
int64_t TDayRuleIndex::DateKey(int32_t year, uint32_t month, uint32_t day) {
    // Month and day are bytes: 16 bits hold both.
    return static_cast<int64_t>(year) * 65536 + month * 256 + day;
}

void TDayRuleIndex::Clear() {
    FByDate.clear();
    FOther.clear();
}

// The item is held by address until Remove. Each list stays sorted by key and then by address, the
// pair's ordering.
void TDayRuleIndex::Add(uint64_t key, const TBinaryDayListItem& item) {
    std::vector<TKeyed>& v = OneDay(item) ? FByDate[DateKey(item.FromYear, item.Month, item.Day)] : FOther;
    const TKeyed entry(key, &item);
    // Rules mostly come last; one that takes a line's place goes to its place.
    if (v.empty() || v.back() < entry)
        v.push_back(entry);
    else
        v.insert(std::upper_bound(v.begin(), v.end(), entry), entry);
}

// Key, address and date fields must be those given to Add: the fields choose the bucket, key and
// address find the entry, and no match changes nothing.
void TDayRuleIndex::Remove(uint64_t key, const TBinaryDayListItem& item) {
    const TKeyed entry(key, &item);
    if (OneDay(item)) {
        auto bucket = FByDate.find(DateKey(item.FromYear, item.Month, item.Day));
        if (bucket == FByDate.end()) return;
        auto& v = bucket->second;
        auto at = std::lower_bound(v.begin(), v.end(), entry);
        if (at != v.end() && *at == entry) v.erase(at);
        if (v.empty()) FByDate.erase(bucket);
    } else {
        auto at = std::lower_bound(FOther.begin(), FOther.end(), entry);
        if (at != FOther.end() && *at == entry) FOther.erase(at);
    }
}

// A bucket's rules were filed under exactly this date, so they need no Match call; only FOther is
// tried rule by rule.
bool TDayRuleIndex::Matches(int32_t year, uint8_t month, uint8_t day) const {
    if (auto bucket = FByDate.find(DateKey(year, month, day)); bucket != FByDate.end())
        if (!bucket->second.empty()) return true;
    for (const auto& [key, item] : FOther)
        if (item->Match(year, month, day)) return true;
    return false;
}

void TDayRuleIndex::AppendNames(int32_t year, uint8_t month, uint8_t day, std::vector<std::string>& names) const {
    static const std::vector<TKeyed> none;
    auto bucket = FByDate.find(DateKey(year, month, day));
    const std::vector<TKeyed>& dated = bucket == FByDate.end() ? none : bucket->second;
    // Merge the day's rules with the matching others, both in key order.
    auto d = dated.begin();
    auto o = FOther.begin();
    // Each pass moves o to the next FOther rule matching the date, then emits whichever key is
    // smaller.
    for (;;) {
        while (o != FOther.end() && !o->second->Match(year, month, day)) ++o;
        const bool haveDated = d != dated.end();
        const bool haveOther = o != FOther.end();
        if (!haveDated && !haveOther) break;
        // On equal keys the FOther rule goes first. Example: dated keys 2 and 7 with matching
        // other key 4 give 2, 4, 7.
        if (haveDated && (!haveOther || d->first < o->first)) {
            names.push_back(d->second->Name);
            ++d;
        } else {
            names.push_back(o->second->Name);
            ++o;
        }
    }
}

// Built on the first call and kept; each line goes through Sjis. Every line uses the seven-field
// form, and those with equal years and a day set are one-date rules filed by date.
const std::vector<std::string>& DefaultHolidayLines() {
    // The national holidays by the law of each year, as rule lines; the
    // equinoxes, substitutes and in-between days are computed.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> v;
        for (const char8_t* l : {
                 u8"1949,,1,1,,,元日",
                 u8"1949,1999,1,15,,,成人の日",
                 u8"2000,,1,,2,2,成人の日",
                 u8"1967,,2,11,,,建国記念の日",
                 u8"2020,,2,23,,,天皇誕生日",
                 u8"1949,1988,4,29,,,天皇誕生日",
                 u8"1989,2006,4,29,,,みどりの日",
                 u8"2007,,4,29,,,昭和の日",
                 u8"1949,,5,3,,,憲法記念日",
                 u8"2007,,5,4,,,みどりの日",
                 u8"1949,,5,5,,,こどもの日",
                 u8"1996,2002,7,20,,,海の日",
                 u8"2003,2019,7,,2,3,海の日",
                 u8"2020,2020,7,23,,,海の日",
                 u8"2021,2021,7,22,,,海の日",
                 u8"2022,,7,,2,3,海の日",
                 u8"2020,2020,7,24,,,スポーツの日",
                 u8"2021,2021,7,23,,,スポーツの日",
                 u8"2016,2019,8,11,,,山の日",
                 u8"2020,2020,8,10,,,山の日",
                 u8"2021,2021,8,8,,,山の日",
                 u8"2022,,8,11,,,山の日",
                 u8"1966,2002,9,15,,,敬老の日",
                 u8"2003,,9,,2,3,敬老の日",
                 u8"1966,1999,10,10,,,体育の日",
                 u8"2000,2019,10,,2,2,体育の日",
                 u8"2022,,10,,2,2,スポーツの日",
                 u8"1948,,11,3,,,文化の日",
                 u8"1948,,11,23,,,勤労感謝の日",
                 u8"1989,2018,12,23,,,天皇誕生日",
                 u8"1959,1959,4,10,,,皇太子明仁親王の結婚の儀",
                 u8"1989,1989,2,24,,,昭和天皇の大喪の礼",
                 u8"1990,1990,11,12,,,即位礼正殿の儀",
                 u8"1993,1993,6,9,,,皇太子徳仁親王の結婚の儀",
                 u8"2019,2019,5,1,,,天皇の即位の日",
                 u8"2019,2019,10,22,,,即位礼正殿の儀",
             })
            v.push_back(Sjis(std::u8string_view(l)));
        return v;
    }();
    return lines;
}
