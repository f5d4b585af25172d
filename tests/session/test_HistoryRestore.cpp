// Bringing back a change from the history: what the edit is, given the
// schedule as it is now, and who may.
#include <gtest/gtest.h>

#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"
#include "session/HistoryRestore.h"
#include "tests/TestUtil.h"

namespace {

// The same entry before and after a change that moved it one day later.
const std::string kOld = MakeEntryLine(2026, 12, 24, S(u8"山田年休"));
const std::string kNew = MakeEntryLine(2026, 12, 25, S(u8"山田年休"));

// Op is the kind of change as the history record names it; Schedule is the store as it is now;
// Edit is the expected edit, with nullopt meaning there is nothing to bring back.
struct RestoreCase {
    const char* Name;
    const char* Op;
    std::vector<std::string> Schedule;
    std::optional<TScheduleEdit> Edit;
};

class Restore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, BringsBackTheEntryAsItWasBefore) {
    const RestoreCase& c = GetParam();
    TScheduleStore store;
    store.Assign(c.Schedule);
    // The sixth field is left empty for an add and the seventh for a delete; a modify has both
    // kOld and kNew.
    TSyncHistoryRecord r{1, 0, "account", c.Op, "sato", std::string(c.Op) == "add" ? "" : kOld,
                         std::string(c.Op) == "delete" ? "" : kNew};
    EXPECT_EQ(RestoreEdit(r, store), c.Edit);
}

// A restore looks at what the store holds now. For example, a modify whose kNew is gone is brought
// back as an Add of kOld, and one whose kOld is already present gives nothing.
INSTANTIATE_TEST_SUITE_P(
    History, Restore,
    ::testing::Values(RestoreCase{"RemovedComesBack", "delete", {}, TScheduleEdit::Add(kOld)},
                      RestoreCase{"RemovedAndAddedAgainIsThere", "delete", {kOld}, std::nullopt},
                      RestoreCase{"ChangedIsChangedBack", "modify", {kNew}, TScheduleEdit::Replace(kNew, kOld)},
                      RestoreCase{"ChangedThenRemovedComesBack", "modify", {}, TScheduleEdit::Add(kOld)},
                      RestoreCase{"ChangedBackAlready", "modify", {kNew, kOld}, std::nullopt},
                      RestoreCase{"AnAddHasNothingToBringBack", "add", {kNew}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// The cases show who may restore. With the second argument true, only the author's own name or the
// last argument true may; an empty name may not, and an author recorded as an address matches no
// name, even an equal one. With the second argument false, anyone may.
TEST(Restore, AnAdminOrTheAuthorMay) {
    const TSyncHistoryRecord bySato{1, 0, "account", "delete", "sato", kOld, ""};
    const TSyncHistoryRecord byOlder{2, 0, "older", "delete", "192.168.1.7", kOld, ""};
    EXPECT_TRUE(MayRestore(bySato, true, "sato", false));
    EXPECT_FALSE(MayRestore(bySato, true, "yamada", false));
    EXPECT_TRUE(MayRestore(bySato, true, "yamada", true));
    EXPECT_FALSE(MayRestore(bySato, true, "", false)) << "nobody logged in";
    EXPECT_FALSE(MayRestore(byOlder, true, "192.168.1.7", false)) << "an address is no account";
    EXPECT_TRUE(MayRestore(byOlder, true, "yamada", true));
    EXPECT_TRUE(MayRestore(bySato, false, "", false)) << "an office without accounts";
}

}  // namespace
