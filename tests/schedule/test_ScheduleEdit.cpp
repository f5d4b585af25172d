// An edit as one value made in the store: which lines go, where the new ones
// come, what the views are told; and the entry dialog's draft.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/EntryLine.h"
#include "schedule/ScheduleEdit.h"
#include "schedule/ScheduleStore.h"
#include "tests/TestUtil.h"

namespace {

const std::string kA = MakeEntryLine(2001, 4, 5, "abc");
const std::string kACase = MakeEntryLine(2001, 4, 5, "ABC");
const std::string kB = MakeEntryLine(2001, 4, 6, "b");
const std::string kC = MakeEntryLine(2001, 4, 7, "c");
const std::string kD = MakeEntryLine(2001, 4, 8, "d");

struct EditCase {
    const char* Name;
    TScheduleEdit Edit;
    std::vector<std::string> After;  // from kA, kB, kACase
    std::size_t Found;
    std::vector<TScheduleChange::TKind> Told;
};

class ApplyEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(ApplyEditTest, MakesTheEditAndTellsTheViewsOnce) {
    const EditCase& c = GetParam();
    TScheduleStore store;
    store.Assign({kA, kB, kACase});
    std::vector<TScheduleChange::TKind> told;
    store.OnChange = [&](const TScheduleChange& change) { told.push_back(change.Kind); };
    EXPECT_EQ(ApplyEdit(store, c.Edit), c.Found);
    EXPECT_EQ(store.Lines(), c.After);
    EXPECT_EQ(told, c.Told);
}

using K = TScheduleChange;
INSTANTIATE_TEST_SUITE_P(
    Edits, ApplyEditTest,
    ::testing::Values(
        EditCase{"AddGoesToTheEnd", TScheduleEdit::Add(kC), {kA, kB, kACase, kC}, 0, {K::ListInserted}},
        // The first line equal letters aside; its twin stays.
        EditCase{"RemoveTakesTheFirstEqualLine", TScheduleEdit::Remove(kACase), {kB, kACase}, 1, {K::ListRemoved}},
        EditCase{"RemovingWhatIsNotThereChangesNothing", TScheduleEdit::Remove(kC), {kA, kB, kACase}, 0, {}},
        // The new version is the file's last line, as a new entry is.
        EditCase{"ReplaceRemovesAndAppends", TScheduleEdit::Replace(kB, kC), {kA, kACase, kC}, 1,
                 {K::ListRemoved, K::ListInserted}},
        EditCase{"AReplacedLineThatIsGoneStillBringsTheNewOne", TScheduleEdit::Replace(kD, kC), {kA, kB, kACase, kC},
                 0, {K::ListInserted}},
        EditCase{"ManyAddsAreOneChange", TScheduleEdit::AddAll({kC, kD, kC}), {kA, kB, kACase, kC, kD, kC}, 0,
                 {K::Reset}},
        EditCase{"OneImportedLineIsAnAdd", TScheduleEdit::AddAll({kD}), {kA, kB, kACase, kD}, 0, {K::ListInserted}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ScheduleEdit, TellsItsShape) {
    EXPECT_TRUE(TScheduleEdit::Add(kA).IsAdd());
    EXPECT_TRUE(TScheduleEdit::Remove(kA).IsRemove());
    EXPECT_TRUE(TScheduleEdit::Replace(kA, kB).IsReplace());
    const TScheduleEdit many = TScheduleEdit::AddAll({kA, kB});
    EXPECT_FALSE(many.IsAdd() || many.IsRemove() || many.IsReplace() || many.Empty());
    EXPECT_TRUE(TScheduleEdit::AddAll({}).Empty());
}

// The person and the content are one text in the entry line, and checked as one.
TEST(EntryDraft, JoinsPersonAndContentAndChecksThemAsOne) {
    TEntryDraft draft{S(u8"山田"), S(u8"年休"), 2001, 4, 5};
    EXPECT_EQ(draft.EntryLine(), S(u8"2001,2001,04,05,,,[山田年休]"));
    EXPECT_EQ(draft.Fault(), TEntryTextFault::None);
    draft.Person = S(u8"山 田");
    EXPECT_EQ(draft.Fault(), TEntryTextFault::Blank);
    draft = {"", S(u8"出張"), 987, 12, 1};
    EXPECT_EQ(draft.EntryLine(), S(u8"987,987,12,01,,,[出張]"));
}

}  // namespace
