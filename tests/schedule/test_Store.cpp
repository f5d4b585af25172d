// The schedule store on the main window: load, list fill, add, remove, save.
#include "platform/base/Files.h"
#include "schedule/EntryLine.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/ProgramHarness.h"

namespace {

struct StoreFixture : ProgramHarness {
    // A program whose folder holds `yotei` as its yotei.dat before creation.
    void Start(const std::string& yotei) {
        WriteFile("yotei.dat", yotei);
        Create();
    }
    std::string File() const { return ProgramHarness::File("yotei.dat"); }
    std::vector<std::string> Views() const { return CalendarViews(); }
};

}  // namespace

TEST_F(StoreFixture, LoadFillsAllViewsAndTheSortedList) {
    const std::string yotei = S(u8"2001,2001,04,10,,,[鈴木出張]\r\n2001,2001,04,05,,,[山田年休]\n,,5,1,,,メーデー\r\n");
    Start(yotei);
    const std::string text = S(u8"2001,2001,04,10,,,[鈴木出張]\r\n2001,2001,04,05,,,[山田年休]\r\n,,5,1,,,メーデー\r\n");
    EXPECT_EQ(Views(), std::vector<std::string>(3, text));
    EXPECT_EQ(ScheduleList(*form)->Lines(),
              (std::vector<std::string>{S(u8"2001年04月05日[山田年休]"), S(u8"2001年04月10日[鈴木出張]"),
                                        S(u8"年5月1日メーデー")}));
    EXPECT_TRUE(MonthView(*form)->GetDayKinds(2001, 4, 5) & dkSpecialDay);
    EXPECT_TRUE(MonthView(*form)->GetDayKinds(2002, 5, 1) & dkSpecialDay);
}

TEST_F(StoreFixture, AddRemoveAndSaveAreByteExact) {
    Start(S(u8"2001,2001,04,10,,,[鈴木出張]\r\n"));
    const std::string line = MakeEntryLine(2001, 4, 5, S(u8"山田年休"));
    program->Session().Store().Add(line);
    program->Session().Store().Add(line);  // identical entries are two lines
    program->Session().Document().Save();
    EXPECT_EQ(File(), S(u8"2001,2001,04,10,,,[鈴木出張]\r\n") + line + "\r\n" + line + "\r\n");
    EXPECT_EQ(ScheduleList(*form)->Count(), 3);
    EXPECT_EQ(ScheduleList(*form)->Strings(0), S(u8"2001年04月05日[山田年休]"));

    // Removing one list line removes one store line, in all three views.
    EXPECT_TRUE(program->Session().Store().RemoveListLine(ScheduleList(*form)->Strings(1)));
    EXPECT_EQ(ScheduleList(*form)->Count(), 2);
    EXPECT_EQ(Views(), std::vector<std::string>(3, S(u8"2001,2001,04,10,,,[鈴木出張]\r\n") + line + "\r\n"));

    // A hand-written line that does not map back changes nothing.
    program->Session().Store().Add(S(u8",,5,1,,,メーデー"));
    const auto before = Views();
    const int index = ScheduleList(*form)->Count() - 1;
    EXPECT_FALSE(program->Session().Store().RemoveListLine(ScheduleList(*form)->Strings(index)));
    EXPECT_EQ(Views(), before);
    EXPECT_EQ(ScheduleList(*form)->Count(), 3);

    // Deleting every entry leaves an empty file.
    while (ScheduleList(*form)->Count() > 1) program->Session().Store().RemoveListLine(ScheduleList(*form)->Strings(0));
    EXPECT_TRUE(program->Session().Store().RemoveEntryLine(S(u8",,5,1,,,メーデー")));
    program->Session().Document().Save();
    EXPECT_EQ(File(), "");
}

TEST_F(StoreFixture, CaseOnlyDifferencesRemoveTheFirstStoreLine) {
    Start("2001,2001,04,05,,,[abc]\r\n2001,2001,04,05,,,[ABC]\r\n");
    const int pos = 1;
    EXPECT_TRUE(program->Session().Store().RemoveListLine(ScheduleList(*form)->Strings(pos)));
    EXPECT_EQ(program->Session().Store().Text(), "2001,2001,04,05,,,[ABC]\r\n");
    EXPECT_EQ(ScheduleList(*form)->Lines(), std::vector<std::string>{S(u8"2001年04月05日[ABC]")});
}
