// The user's steps taken back and made again: each only while the schedule
// still holds its entries as the step left them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/EntryLine.h"
#include "schedule/ScheduleEdit.h"
#include "schedule/ScheduleStore.h"
#include "schedule/UndoHistory.h"
#include "tests/TestUtil.h"

namespace {

const std::string kX = MakeEntryLine(2001, 4, 5, S(u8"山田年休"));
const std::string kY = MakeEntryLine(2001, 4, 6, S(u8"佐藤出張"));
const std::string kZ = MakeEntryLine(2001, 4, 7, "abc");
const std::string kZCase = MakeEntryLine(2001, 4, 7, "ABC");

// The user's edit recorded and made, as the session makes it locally.
void Do(TUndoHistory& history, TScheduleStore& store, const TScheduleEdit& edit) {
    ASSERT_TRUE(history.Done(edit, store));
    ApplyEdit(store, edit);
}

// Undo (or redo) taken when nothing stands in its way; false when refused.
bool Take(TUndoHistory& history, TScheduleStore& store, bool undo) {
    const TUndoHistory::TStep* step = undo ? history.NextUndo() : history.NextRedo();
    if (!step || !StepRefusal(store, *step, undo, false).empty()) return false;
    const TScheduleEdit edit = undo ? InverseEdit(step->Edit) : step->Edit;
    undo ? history.Undone(store) : history.Redone(store);
    ApplyEdit(store, edit);
    return true;
}

TEST(UndoHistory, EachKindOfEditGoesBackAndComesAgain) {
    const struct {
        const char* Name;
        TScheduleEdit Edit;
    } edits[] = {
        {"add", TScheduleEdit::Add(kY)},
        {"delete", TScheduleEdit::Remove(kX)},
        {"modify", TScheduleEdit::Replace(kX, kZ)},
        {"import", TScheduleEdit::AddAll({kY, kZ, kY})},
        {"add of a line already there", TScheduleEdit::Add(kX)},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.Name);
        TScheduleStore store;
        store.Assign({kX, MakeEntryLine(2001, 4, 30, "w")});
        const auto before = store.ListLines();
        TUndoHistory history;
        Do(history, store, e.Edit);
        const auto after = store.ListLines();
        ASSERT_TRUE(Take(history, store, true));
        EXPECT_EQ(store.ListLines(), before);
        EXPECT_EQ(history.NextUndo(), nullptr);
        ASSERT_TRUE(Take(history, store, false));
        EXPECT_EQ(store.ListLines(), after);
        EXPECT_EQ(history.NextRedo(), nullptr);
        ASSERT_NE(history.NextUndo(), nullptr);
        EXPECT_EQ(history.NextUndo()->Edit, e.Edit);
    }
}

// Someone else's change to an entry of the step, between the step and its
// undo: refused, naming the entry; nothing is taken back.
TEST(UndoHistory, AStepWhoseEntriesChangedSinceIsRefusedNamingTheEntry) {
    const struct {
        const char* Name;
        TScheduleEdit Edit;
        TScheduleEdit Meanwhile;
        std::string Named;  // the list line the refusal names
        std::string Why;
    } cases[] = {
        {"an added entry deleted", TScheduleEdit::Add(kY), TScheduleEdit::Remove(kY), "2001年04月06日[佐藤出張]",
         "すでに元に戻したときと同じになっています"},
        {"an added entry there twice now", TScheduleEdit::Add(kY), TScheduleEdit::Add(kY), "2001年04月06日[佐藤出張]",
         "その後変更されているため、元に戻せません"},
        {"a deleted entry back already", TScheduleEdit::Remove(kX), TScheduleEdit::Add(kX), "2001年04月05日[山田年休]",
         "すでに元に戻したときと同じになっています"},
        {"a modified entry modified again", TScheduleEdit::Replace(kX, kY), TScheduleEdit::Replace(kY, kZ),
         "2001年04月06日[佐藤出張]", "その後変更されているため、元に戻せません"},
        {"one of an import's entries deleted", TScheduleEdit::AddAll({kY, kZ}), TScheduleEdit::Remove(kZCase),
         "2001年04月07日[abc]", "その後変更されているため、元に戻せません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScheduleStore store;
        store.Assign({kX});
        TUndoHistory history;
        Do(history, store, c.Edit);
        ApplyEdit(store, c.Meanwhile);
        const std::vector<std::string> now = store.Lines();
        const std::string why = StepRefusal(store, *history.NextUndo(), true, false);
        EXPECT_NE(why.find("「" + c.Named + "」"), std::string::npos) << why;
        EXPECT_NE(why.find(c.Why), std::string::npos) << why;
        EXPECT_FALSE(Take(history, store, true));
        EXPECT_EQ(store.Lines(), now);
    }
}

TEST(UndoHistory, ARedoWaitsForTheScheduleTheUndoLeftAndANewEditEndsIt) {
    TScheduleStore store;
    store.Assign({kX});
    TUndoHistory history;
    Do(history, store, TScheduleEdit::Remove(kX));
    ASSERT_TRUE(Take(history, store, true));
    ApplyEdit(store, TScheduleEdit::Remove(kX));  // gone again meanwhile
    EXPECT_EQ(StepRefusal(store, *history.NextRedo(), false, false),
              "「2001年04月05日[山田年休]」は、すでにやり直したときと同じになっています。");
    EXPECT_FALSE(Take(history, store, false));
    ApplyEdit(store, TScheduleEdit::AddAll({kX, kX}));  // there twice now
    EXPECT_EQ(StepRefusal(store, *history.NextRedo(), false, false),
              "「2001年04月05日[山田年休]」は元に戻した後で変更されているため、やり直せません。");
    EXPECT_FALSE(Take(history, store, false));
    ApplyEdit(store, TScheduleEdit::Remove(kX));
    Do(history, store, TScheduleEdit::Add(kY));
    EXPECT_EQ(history.NextRedo(), nullptr);
}

// What a server has not sent back yet is not taken back: the user is asked to wait.
TEST(UndoHistory, AStepNotYetBackFromTheServerWaits) {
    TScheduleStore store;
    store.Assign({kX});
    TUndoHistory history;
    ASSERT_TRUE(history.Done(TScheduleEdit::Remove(kX), store));
    const std::string why = StepRefusal(store, *history.NextUndo(), true, true);
    EXPECT_NE(why.find("まだサーバーから戻ってきていない"), std::string::npos) << why;
    ApplyEdit(store, TScheduleEdit::Remove(kX));
    EXPECT_EQ(StepRefusal(store, *history.NextUndo(), true, true), "");
}

TEST(UndoHistory, WhatChangesNothingIsNoStepAndTheOldestStepsGo) {
    TScheduleStore store;
    store.Assign({kX});
    TUndoHistory history;
    // Taking back a delete of what was not there would add it.
    EXPECT_FALSE(history.Done(TScheduleEdit::Remove(kY), store));
    EXPECT_FALSE(history.Done(TScheduleEdit::Replace(kX, kX), store));
    EXPECT_EQ(history.NextUndo(), nullptr);
    for (int i = 0; i < 105; ++i) Do(history, store, TScheduleEdit::Add(MakeEntryLine(2002, 1, 1, std::to_string(i))));
    int steps = 0;
    while (Take(history, store, true)) ++steps;
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(store.Count(), 6);  // the first five adds stay
}

// An edit whose save failed is taken back, and so is what recording it did:
// the oldest step it pushed out, the steps to make again it dropped.
TEST(UndoHistory, RevertPutsTheStepsBackAsTheyWere) {
    TScheduleStore store;
    TUndoHistory history;
    for (int i = 0; i < 100; ++i) Do(history, store, TScheduleEdit::Add(MakeEntryLine(2002, 1, 1, std::to_string(i))));
    ASSERT_TRUE(Take(history, store, true));
    ASSERT_NE(history.NextRedo(), nullptr);
    const TScheduleEdit again = history.NextRedo()->Edit;
    ASSERT_TRUE(history.Done(TScheduleEdit::Add(kX), store));
    EXPECT_EQ(history.NextRedo(), nullptr);
    history.Revert();
    history.Revert();  // nothing more to take back
    ASSERT_NE(history.NextRedo(), nullptr);
    EXPECT_EQ(history.NextRedo()->Edit, again);
    EXPECT_EQ(history.NextUndo()->Edit, TScheduleEdit::Add(MakeEntryLine(2002, 1, 1, "98")));

    Do(history, store, TScheduleEdit::Add(kX));  // the 100th step
    ASSERT_TRUE(history.Done(TScheduleEdit::Add(kY), store));  // the 101st: the oldest goes
    history.Revert();
    EXPECT_EQ(history.NextUndo()->Edit, TScheduleEdit::Add(kX));
    int steps = 0;
    while (Take(history, store, true)) ++steps;
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(store.Count(), 0);  // the oldest step came back with the revert

    // An undo and a redo go back to their side, ready as before.
    Do(history, store, TScheduleEdit::Add(kX));
    const TUndoHistory::TStep step = *history.NextUndo();
    history.Undone(store);
    history.Revert();
    ASSERT_NE(history.NextUndo(), nullptr);
    EXPECT_EQ(history.NextUndo()->Ready, step.Ready);
    EXPECT_EQ(history.NextUndo()->Other, step.Other);
    ASSERT_TRUE(Take(history, store, true));
    history.Redone(store);
    history.Revert();
    ASSERT_NE(history.NextRedo(), nullptr);
    EXPECT_TRUE(Take(history, store, false));
    EXPECT_EQ(store.Lines(), std::vector<std::string>{kX});
}

TEST(UndoHistory, CountsFollowTheListsComparison) {
    TScheduleStore store;
    store.Assign({kZ, kX, kZCase, "hand,written"});
    EXPECT_EQ(store.CountOf(kZ), 2);
    EXPECT_EQ(store.CountOf(kZCase), 2);
    EXPECT_EQ(store.CountOf(kY), 0);
    EXPECT_EQ(store.CountOf("HAND,written"), 1);
    EXPECT_EQ(CountsAfter(store, TScheduleEdit::AddAll({kZCase, kY, kZ})),
              (TLineCounts{{kZCase, 4}, {kY, 1}}));
    EXPECT_EQ(CountsAfter(store, {{kY, kX, kX}, {}}), (TLineCounts{{kY, 0}, {kX, 0}}));
}

TEST(UndoHistory, TheStatusLineNamesTheEntry) {
    EXPECT_EQ(DoneText(TScheduleEdit::Remove(kX)), "2001年04月05日[山田年休] を削除しました。Ctrl+Z で元に戻せます。");
    EXPECT_EQ(DoneText(TScheduleEdit::Add(kY)), "2001年04月06日[佐藤出張] を追加しました。Ctrl+Z で元に戻せます。");
    EXPECT_EQ(DoneText(TScheduleEdit::Replace(kX, kY)),
              "2001年04月05日[山田年休] を 2001年04月06日[佐藤出張] に修正しました。Ctrl+Z で元に戻せます。");
    EXPECT_EQ(DoneText(TScheduleEdit::AddAll({kX, kY})), "2 件の予定を取り込みました。Ctrl+Z で元に戻せます。");
    EXPECT_EQ(EditSummary(TScheduleEdit::Remove(kX)), "2001年04月05日[山田年休] の削除");
    EXPECT_EQ(EditSummary(TScheduleEdit::AddAll({kX, kY})), "2 件の取り込み");
    EXPECT_EQ(EditSummary(InverseEdit(TScheduleEdit::AddAll({kX, kY}))), "2 件の削除");
}

// What the entry dialog does with a typed text before it becomes an entry.
TEST(EntryText, BlanksAndCommasBecomeFullWidthOneForOne) {
    EXPECT_EQ(WithFullWidthBlanks("meeting, room A"), "meeting，　room　A");
    EXPECT_EQ(WithFullWidthBlanks("a\tb\x7F" "c,,"), "a　b　c，，");
    EXPECT_EQ(WithFullWidthBlanks("山田年休"), "山田年休");
    const std::string typed = WithFullWidthBlanks("a, b");
    EXPECT_EQ(CheckEntryText(Sjis(typed)), TEntryTextFault::None);
}

TEST(EntryText, TheFirstCharacterCodePage932LacksIsFound) {
    EXPECT_EQ(FirstCharWithoutSjis("山田年休①ｱ〜"), std::nullopt);
    EXPECT_EQ(FirstCharWithoutSjis("ab한c"), 2u);
    EXPECT_EQ(FirstCharWithoutSjis("年休😀"), 6u);
    EXPECT_EQ(FirstCharWithoutSjis("x\xC3"), 1u);  // cut off
    EXPECT_EQ(FirstCharWithoutSjis("x\xBFy"), 1u);  // no UTF-8
}

TEST(EntryText, FittingBytesEndsAtACharactersEnd) {
    const std::string text = S(u8"山田ab");
    EXPECT_EQ(FittingBytes(text, 3), 2u);
    EXPECT_EQ(FittingBytes(text, 4), 4u);
    EXPECT_EQ(FittingBytes(text, 100), text.size());
    EXPECT_EQ(FittingBytes(text, 0), 0u);
}

TEST(EntryText, AKnownNameAtTheStartIsThePerson) {
    // "\x94" is the lead byte of 年 (0x94 0x4E) alone.
    const std::vector<std::string> names = {S(u8"山田"), S(u8"山田太郎"), "ABE", "\x94"};
    const struct {
        const char* Name;
        std::string Text, Person, Content;
    } cases[] = {
        {"the longest name", S(u8"山田太郎出張"), S(u8"山田太郎"), S(u8"出張")},
        {"a shorter one", S(u8"山田年休"), S(u8"山田"), S(u8"年休")},
        {"letters of either case", "abe" + S(u8"出張"), "abe", S(u8"出張")},
        {"no known name", S(u8"佐藤出張"), "", S(u8"佐藤出張")},
        {"a name that is all of it", S(u8"山田"), "", S(u8"山田")},
        {"never within a character", S(u8"年休"), "", S(u8"年休")},
    };
    for (const auto& c : cases) {
        const TPersonAndContent split = SplitPersonAndContent(c.Text, names);
        EXPECT_EQ(split.Person, c.Person) << c.Name;
        EXPECT_EQ(split.Content, c.Content) << c.Name;
    }
}

}  // namespace
