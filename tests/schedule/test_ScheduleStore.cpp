// The schedule store on its own, without Qt: load, list order, add, the
// removals, replace, save, the notifications, and the rules the calendars read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "calendar/DayRules.h"
#include "calendar/HolidayCalendar.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {

std::string S(const char8_t* utf8) { return Sjis(std::u8string_view(utf8)); }

// A fresh folder under the system's temporary folder, removed at the end.
class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kuralo-store-XXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(Path); }
    std::string File(const char* name) const { return PathJoin(Path, name); }
    std::string Path;
};

int IndexOfText(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (SameText(lines[i], line)) return static_cast<int>(i);
    return -1;
}

// What the list showed when it was filled line by line from the store: each
// list line after the ones that compare equal (a stable sort).
std::vector<std::string> ListOfLines(const std::vector<std::string>& lines) {
    std::vector<std::string> list = ListLinesOf(lines);
    std::stable_sort(list.begin(), list.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return list;
}

// What a calendar classifies when it parses each line on its own, leaving
// out the ones that do not read, and tries every rule on every date.
struct ParsedCalendar {
    explicit ParsedCalendar(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            TDayList one;
            try {
                ParseDayList(std::vector<std::string>{line}, one);
            } catch (const EConvertError&) {
                continue;
            }
            Items.insert(Items.end(), one.begin(), one.end());
        }
    }
    TDayKinds GetDayKinds(int32_t y, uint8_t m, uint8_t d) const {
        TDayKinds kinds = THolidayCalendar::Empty().GetDayKinds(y, m, d, kNoComputedDays);
        for (const auto& item : Items)
            if (item.Match(y, m, d)) kinds |= dkSpecialDay;
        return kinds;
    }
    std::string GetDayNames(int32_t y, uint8_t m, uint8_t d) const {
        std::vector<std::string> names;
        for (const auto& item : Items)
            if (item.Match(y, m, d)) names.push_back(item.Name);
        return CommaTextJoin(names);
    }
    static constexpr THolidaySwitches kNoComputedDays{false, false};
    TDayList Items;
};
// What the calendars classify from the store's own rules.
struct StoreCalendar {
    explicit StoreCalendar(const TScheduleStore& store) : Store(store) {}
    TDayKinds GetDayKinds(int32_t y, uint8_t m, uint8_t d) const {
        return THolidayCalendar::Empty().GetDayKinds(y, m, d, ParsedCalendar::kNoComputedDays, &Store.Rules());
    }
    std::string GetDayNames(int32_t y, uint8_t m, uint8_t d) const {
        return THolidayCalendar::Empty().GetDayNames(y, m, d, ParsedCalendar::kNoComputedDays, &Store.Rules());
    }
    const TScheduleStore& Store;
};

// The store against the lines themselves: the list, and the calendars on
// every day of a stretch of dates.
void ExpectStoreReads(TScheduleStore& store, const std::vector<std::string>& lines) {
    EXPECT_EQ(store.Lines(), lines);
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    EXPECT_EQ(store.Text(), text);
    EXPECT_EQ(store.ListLines(), ListOfLines(lines));
    ParsedCalendar parsed(lines);
    StoreCalendar indexed(store);
    for (int y = 2000; y <= 2001; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 28; d += 3) {
                const auto month = static_cast<uint8_t>(m), day = static_cast<uint8_t>(d);
                ASSERT_EQ(parsed.GetDayKinds(y, month, day), indexed.GetDayKinds(y, month, day)) << y << m << d;
                ASSERT_EQ(parsed.GetDayNames(y, month, day), indexed.GetDayNames(y, month, day)) << y << m << d;
            }
}

const char8_t* const kYotei =
    u8"2001,2001,04,10,,,[鈴木出張]\r\n"
    u8"2001,2001,04,05,,,[山田年休]\n"
    u8"\r\n"
    u8",,5,1,,,メーデー\r"
    u8"5,3,憲法\r\n"
    u8"2001,2001,04,05,,,[abc]\r\n";

}  // namespace

TEST(ScheduleStore, LoadKeepsEveryLineSortsTheListAndSavesByteExact) {
    Folder folder;
    WriteFileAtomic(folder.File("yotei.dat"), S(kYotei));
    TScheduleStore store;
    EXPECT_FALSE(store.LoadFromFile(folder.File("yotei.dat")));
    EXPECT_EQ(store.Count(), 6);
    EXPECT_EQ(store.ListLines(),
              (std::vector<std::string>{S(u8"2001年04月05日[abc]"), S(u8"2001年04月05日[山田年休]"),
                                        S(u8"2001年04月10日[鈴木出張]"), S(u8"年5月1日メーデー")}));
    EXPECT_TRUE(StoreCalendar(store).GetDayKinds(2001, 4, 5) & dkSpecialDay);
    EXPECT_EQ(StoreCalendar(store).GetDayNames(2001, 4, 5), S(u8"[山田年休],[abc]"));
    EXPECT_EQ(StoreCalendar(store).GetDayNames(2007, 5, 3), S(u8"憲法"));

    store.SaveToFile(folder.File("out.dat"));
    std::string crlf = S(kYotei);
    crlf.replace(crlf.find(S(u8"]\n")), 2, S(u8"]\r\n"));
    crlf.replace(crlf.find(S(u8"メーデー\r")), S(u8"メーデー\r").size(), S(u8"メーデー\r\n"));
    EXPECT_EQ(ReadWholeFile(folder.File("out.dat")), crlf);

    // No file: an empty schedule. A file that cannot be read: the error, and no lines.
    EXPECT_FALSE(store.LoadFromFile(folder.File("none.dat")));
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Text(), "");
    // A folder of the file's name says so, rather than pass for an empty schedule.
    ASSERT_TRUE(ForceDirectories(folder.File("folder.dat")));
    ASSERT_FALSE(store.LoadFromFile(folder.File("yotei.dat")));
    try {
        store.LoadFromFile(folder.File("folder.dat"));
        FAIL() << "a folder read as a schedule";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(folder.File("folder.dat") + " はフォルダなので"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(store.Count(), 0);
}

// Each line is read on its own: a bad one is left out of the calendars and
// reported, every line after it still counts, and list and file keep all.
TEST(ScheduleStore, AnUnreadableLineIsLeftOutOfTheCalendarsAlone) {
    TScheduleStore store;
    const std::vector<std::string> lines = {"2001,2001,04,05,,,[a]", "2001,x,04,06,,,[bad]", "2001,2001,04,07,,,[c]",
                                            "2001,y,04,08,,,[bad2]", "2001,2001,04,08,,,[d]"};
    const auto bad = store.Assign(lines);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->Index, 1);
    EXPECT_EQ(bad->Message, FirstUnreadableLine(lines)->Message);
    EXPECT_EQ(store.ListCount(), 5);
    EXPECT_EQ(store.Text(), lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n" + lines[4] +
                                "\r\n");
    auto names = [&](int day) { return StoreCalendar(store).GetDayNames(2001, 4, static_cast<uint8_t>(day)); };
    EXPECT_EQ(names(5), "[a]");
    EXPECT_EQ(names(6), "") << "the bad line shows nowhere, not even with what it read";
    EXPECT_EQ(names(7), "[c]") << "a line after a bad one counts";
    EXPECT_EQ(names(8), "[d]");

    // Out goes the first bad line: the second is the one reported.
    EXPECT_TRUE(store.Delete(1));
    EXPECT_EQ(store.FirstUnreadable()->Index, 2);
    EXPECT_EQ(names(7), "[c]");
    EXPECT_TRUE(store.RemoveEntryLine(lines[3]));
    EXPECT_FALSE(store.FirstUnreadable());
    EXPECT_EQ(names(8), "[d]");
}

// A large file is read in two halves side by side, on a thread of its own
// as a program's start reads it, and taken in whole: the store reads as the
// lines do, a bad line in either half is reported in file order, and lines
// added afterwards come after the taken ones.
TEST(ScheduleStore, ALargeLoadTakenInFromAnotherThreadReadsAsTheLines) {
    std::vector<std::string> lines;
    for (int i = 0; i < 30000; ++i)
        lines.push_back(MakeEntryLine(2000 + i % 2, 1 + i % 12, 1 + i % 28, "p" + std::to_string(i % 40)));
    lines[7] = "2001,y,04,06,,,[bad1]";
    lines[20000] = "2001,x,04,06,,,[bad2]";
    Folder folder;
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    WriteFileAtomic(folder.File("yotei.dat"), text);

    auto loaded = std::make_unique<TScheduleStore>();
    std::optional<TUnreadableLine> bad;
    std::thread([&] { bad = loaded->LoadFromFile(folder.File("yotei.dat")); }).join();
    TScheduleStore store;
    int resets = 0;
    store.OnChange = [&](const TScheduleChange& c) { resets += c.Kind == TScheduleChange::Reset; };
    ASSERT_TRUE(store.TakeLoaded(std::move(*loaded)));
    EXPECT_EQ(resets, 1) << "the views hear of it once";
    EXPECT_EQ(loaded->Count(), 0);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->Index, 7);
    EXPECT_EQ(bad->Message, FirstUnreadableLine(lines)->Message);
    ExpectStoreReads(store, lines);
    EXPECT_TRUE(store.Delete(7));
    ASSERT_TRUE(store.FirstUnreadable());
    EXPECT_EQ(store.FirstUnreadable()->Index, 19999);
    lines.erase(lines.begin() + 7);

    // An added line equal to a taken one lists after it: the ids go on.
    store.Add(lines[0]);
    lines.push_back(lines[0]);
    EXPECT_EQ(store.Lines(), lines);
    EXPECT_EQ(store.ListLines(), ListOfLines(lines));

    // A store that has held lines takes nothing: ids would repeat.
    TScheduleStore more;
    more.Assign({"2001,2001,04,05,,,[a]"});
    EXPECT_FALSE(store.TakeLoaded(std::move(more)));
    EXPECT_EQ(store.Lines(), lines);
    EXPECT_EQ(more.Count(), 1);
}

TEST(ScheduleStore, AddAndRemovalsMoveOneListLineAndNotifyIt) {
    TScheduleStore store;
    store.Assign({"2001,2001,04,10,,,[x]", "2001,2001,04,05,,,[abc]", "5,3,kenpo"});
    std::vector<TScheduleChange> changes;
    store.OnChange = [&](const TScheduleChange& c) { changes.push_back(c); };
    auto last = [&] { return std::pair(changes.back().Kind, changes.back().ListPosition); };

    // Equal list lines (case aside) go after the ones already there.
    EXPECT_EQ(store.Add("2001,2001,04,05,,,[ABC]"), 1);
    EXPECT_EQ(last(), std::pair(TScheduleChange::ListInserted, 1));
    EXPECT_EQ(store.Add("2001,2001,04,05,,,[abc]"), 2);
    EXPECT_EQ(store.Add("4,29,showa"), -1);
    EXPECT_EQ(last(), std::pair(TScheduleChange::RulesOnly, -1));
    EXPECT_EQ(changes.size(), 3u);

    // By list position: the first store line equal (SameText) to its entry line,
    // which here is the file's second line, shown at position 0.
    EXPECT_TRUE(store.RemoveListPosition(2));
    EXPECT_EQ(last(), std::pair(TScheduleChange::ListRemoved, 0));
    EXPECT_EQ(store.Lines(), (std::vector<std::string>{"2001,2001,04,10,,,[x]", "5,3,kenpo", "2001,2001,04,05,,,[ABC]",
                                                       "2001,2001,04,05,,,[abc]", "4,29,showa"}));
    ExpectStoreReads(store, store.Lines());

    // Nothing found, nothing changed, nothing notified.
    const std::size_t seen = changes.size();
    EXPECT_FALSE(store.RemoveListLine(S(u8"2001年04月06日[abc]")));
    EXPECT_FALSE(store.RemoveEntryLine("2001,2001,04,05,,,[zzz]"));
    EXPECT_FALSE(store.RemoveListPosition(store.ListCount()));
    EXPECT_FALSE(store.Delete(-1));
    EXPECT_EQ(changes.size(), seen);

    // A list line that does not map back (a rule of its own shape) stays.
    store.Add(S(u8",,5,1,,,メーデー"));
    EXPECT_FALSE(store.RemoveListPosition(store.ListCount() - 1));
    EXPECT_TRUE(store.RemoveEntryLine("4,29,SHOWA"));
    EXPECT_EQ(last(), std::pair(TScheduleChange::RulesOnly, -1));
    EXPECT_EQ(store.IndexOf("2001,2001,04,05,,,[abc]"), 2);

    // Lines of other shapes are found as they are written, letters aside.
    for (const std::string odd : {"2001,2001,04,05,,,\"[a b]\"", "2001,2001,04,05,,,a b", "x,y,04,05,,,[q]", "1,2"}) {
        store.Add(odd);
        std::string upper = odd;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
        EXPECT_EQ(store.IndexOf(upper), store.Count() - 1) << odd;
        EXPECT_TRUE(store.RemoveEntryLine(odd)) << odd;
        EXPECT_EQ(store.IndexOf(odd), -1) << odd;
    }
}

// One line added or removed says which rule it was, so that a calendar that
// shows none of its days can stay as it is; a line that is no rule (or does
// not read) says it has none; a reset says neither.
TEST(ScheduleStore, OneLineChangesNameTheirRule) {
    TScheduleStore store;
    std::vector<TScheduleChange> told;
    store.OnChange = [&](const TScheduleChange& c) { told.push_back(c); };
    store.Add("2001,2001,04,05,,,[a]");
    store.Add("2001,x,04,06,,,[bad]");
    store.Add("just words");
    store.RemoveEntryLine("2001,2001,04,05,,,[a]");
    store.Assign({"5,3,x"});
    ASSERT_EQ(told.size(), 5u);
    for (std::size_t i : {0u, 3u}) {
        EXPECT_TRUE(told[i].OneLine);
        ASSERT_TRUE(told[i].Rule);
        EXPECT_TRUE(told[i].Rule->Match(2001, 4, 5));
        EXPECT_FALSE(told[i].Rule->Match(2001, 4, 6));
        EXPECT_EQ(told[i].Rule->Name, "[a]");
    }
    EXPECT_TRUE(told[1].OneLine);
    EXPECT_FALSE(told[1].Rule) << "a line the calendars do not read";
    EXPECT_TRUE(told[2].OneLine);
    EXPECT_FALSE(told[2].Rule);
    EXPECT_FALSE(told[4].OneLine);
    EXPECT_EQ(told[4].Kind, TScheduleChange::Reset);
}

TEST(ScheduleStore, ReplaceKeepsTheFilePlaceAndResortsTheList) {
    TScheduleStore store;
    store.Assign({"2001,2001,04,10,,,[a]", "2001,2001,04,05,,,[b]", "2001,2001,04,07,,,[c]"});
    int resets = 0;
    store.OnChange = [&](const TScheduleChange& c) { resets += c.Kind == TScheduleChange::Reset; };
    EXPECT_TRUE(store.Replace(0, "2001,2001,04,01,,,[a2]"));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(store.Strings(0), "2001,2001,04,01,,,[a2]");
    EXPECT_EQ(store.ListLine(0), S(u8"2001年04月01日[a2]"));
    EXPECT_TRUE(store.Replace(1, "2001,q,04,05,,,[b]"));
    EXPECT_EQ(store.FirstUnreadable()->Index, 1);
    ExpectStoreReads(store, store.Lines());
    EXPECT_TRUE(store.Replace(1, "2001,2001,04,05,,,[b]"));
    EXPECT_FALSE(store.FirstUnreadable());
    EXPECT_FALSE(store.Replace(3, "x"));
    ExpectStoreReads(store, store.Lines());
    EXPECT_EQ(store.IndexOf("2001,2001,04,01,,,[A2]"), 0);
}

// Many random adds and removals, also of general rules and of lines of the
// same day: the store always reads as its lines would.
TEST(ScheduleStore, RandomChangesReadAsTheLinesWould) {
    std::mt19937 rng(13);
    const std::vector<std::string> shapes = {"2001,2001,%02d,%02d,,,[%c]", "2000,2000,%02d,%02d,,,[%c]",
                                             "%d,%d,%c",   // month, day, name
                                             ",,%d,,2,%d,%c"};  // the n-th Monday
    auto random = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto line = [&] {
        char text[64];
        const int shape = random(10) < 7 ? random(2) : 2 + random(2);
        const char name = "aAbBc"[random(5)];
        std::snprintf(text, sizeof text, shapes[shape].c_str(), 1 + random(12), 1 + random(28) / 3 * 3, name);
        return std::string(text);
    };
    TScheduleStore store;
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(line());
    store.Assign(lines);
    for (int step = 0; step < 60; ++step) {
        const int op = random(4);
        if (op == 0 || lines.empty()) {
            lines.push_back(line());
            store.Add(lines.back());
        } else if (op == 1) {
            const int index = random(static_cast<int>(lines.size()));
            lines.erase(lines.begin() + index);
            store.Delete(index);
        } else if (op == 2 && store.ListCount() > 0) {
            const int position = random(store.ListCount());
            const int index = IndexOfText(lines, EntryLineOfListLine(store.ListLine(position)));
            EXPECT_EQ(store.RemoveListPosition(position), index >= 0);
            if (index >= 0) lines.erase(lines.begin() + index);
        } else {
            const int index = random(static_cast<int>(lines.size()));
            lines[index] = line();
            store.Replace(index, lines[index]);
        }
        ExpectStoreReads(store, lines);
        if (HasFailure()) return;
    }
}
