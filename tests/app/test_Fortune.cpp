/*
 * Checks the daily fortune in four parts: how a draw from 0 to 99 maps to a word, the linear
 * congruential generator behind every draw, and how a seed built from date, user and kind of draw
 * fixes one person's fortune for a whole day while changing across days and people. Tests that
 * depend on the day fix the shared clock through SetClock before making a TFortune, and restore it
 * with ClockRestored. The share test skips the clock and seeds the generator directly with
 * FortuneSeed.
 */
#include "app/Fortune.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "platform/base/DateTime.h"
#include "tests/TestUtil.h"

namespace {

using namespace std::chrono;

using Clock = system_clock;

// Replaces the clock with one that always answers the same instant, until the clock is set again.
void SetClockTo(Clock::time_point at) {
    SetClock([at] { return at; });
}

// The real clock back when a test ends, however it ends.
struct ClockRestored {
    ~ClockRestored() { SetClock({}); }
};

TEST(Fortune, WordBoundaries) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "大吉"}, {5, "大吉"}, {6, "小吉"}, {20, "小吉"}, {21, "末吉"}, {35, "末吉"},
        {36, "吉"}, {80, "吉"}, {81, "凶"}, {95, "凶"}, {96, "大凶"}, {99, "大凶"}};
    // The ranges hold 6, 15, 15, 45, 15 and 4 draws, the same percentages the share test expects
    // of the words.
    for (auto [draw, word] : cases)
        EXPECT_EQ(FortuneWord(draw), word) << draw;
}

TEST(Fortune, GeneratorSequence) {
    TFortune f;
    f.RandSeed = 45296789;
    // seed' = seed * 134775813 + 1 mod 2^32; the draw is (range * seed') >> 32.
    const std::tuple<uint32_t, uint32_t, uint32_t> steps[] = {
        {100, 2099557098u, 48}, {100, 1162356371u, 27}, {15, 1524927712u, 5},
        {15, 102383713u, 0}, {1000000, 2998748646u, 698200}};
    for (auto [range, seed, draw] : steps) {
        // The seed is advanced before the draw is taken. Worked first step: the new seed is
        // 2099557098, about 0.489 of 2^32, and 100 × 2099557098 >> 32 gives 48.
        EXPECT_EQ(f.Random(range), draw);
        EXPECT_EQ(f.RandSeed, seed);
    }
    f.RandSeed = 0xFFFFFFFFu;  // wraps modulo 2^32
    f.Random(2);
    EXPECT_EQ(f.RandSeed, static_cast<uint32_t>(0xFFFFFFFFull * 134775813ull + 1));
}

TEST(Fortune, OnePersonKeepsTheDaysFortuneAllDayAndAtEveryStart) {
    ClockRestored restored;
    const auto fortuneAt = [](Clock::time_point at) {
        SetClockTo(at);
        TFortune f;  // as a new start makes it
        f.User = "yamada";
        return std::pair(f.DrawWord(), f.DrawMessage());
    };
    const auto day = LocalTime(2001, 4, 5);
    const auto first = fortuneAt(day);
    // These offsets test the first millisecond after midnight, mid-morning and the last
    // millisecond of the day. The fortune therefore has to follow the local date alone, not the
    // time.
    for (milliseconds later : std::initializer_list<milliseconds>{
             milliseconds(1), hours(9) + minutes(30), hours(23) + minutes(59) + seconds(59) + milliseconds(999)})
        EXPECT_EQ(fortuneAt(day + later), first) << duration_cast<seconds>(later).count() << " s into the day";
    // One fortune object drawing again later that day answers the same.
    SetClockTo(day + hours(8));
    TFortune f;
    f.User = "yamada";
    EXPECT_EQ(std::pair(f.DrawWord(), f.DrawMessage()), first);
    SetClockTo(day + hours(17));
    // The later draw from the same object matching the first shows that each draw starts again
    // from the day's seed rather than from where the last one left off.
    EXPECT_EQ(std::pair(f.DrawWord(), f.DrawMessage()), first);

    // A new one each day: over a month of days words and rows change, and
    // the seed of every day of ten years is its own.
    std::set<std::pair<std::string, std::string>> seen;
    for (int d = 0; d < 30; ++d) seen.insert(fortuneAt(day + days(d) + hours(12)));
    // At least 15 distinct pairs over 30 days, a loose bound that allows some days to repeat.
    EXPECT_GE(seen.size(), 15u);
    std::set<uint32_t> seeds;
    for (int y = 2020; y < 2030; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) seeds.insert(FortuneSeed(y, m, d, "yamada", TFortuneDraw::Word));
    // 10 × 12 × 31 = 3720 triples, including ones such as February 31, and every one must get a
    // distinct seed.
    EXPECT_EQ(seeds.size(), 10u * 12 * 31);
}

TEST(Fortune, TwoPeopleHaveFortunesOfTheirOwn) {
    ClockRestored restored;
    int wordsDiffer = 0, messagesDiffer = 0;
    for (int d = 1; d <= 30; ++d) {
        SetClockTo(LocalTime(2001, 4, d) + hours(10));
        TFortune a, b;
        a.User = "yamada";
        b.User = "suzuki";
        wordsDiffer += a.DrawWord() != b.DrawWord();
        messagesDiffer += a.DrawMessage() != b.DrawMessage();
    }
    EXPECT_GE(wordsDiffer, 5);
    EXPECT_GE(messagesDiffer, 15);
    // Names that only run together differently are not one person.
    EXPECT_NE(FortuneSeed(2001, 1, 11, "", TFortuneDraw::Word), FortuneSeed(2001, 11, 1, "", TFortuneDraw::Word));
    EXPECT_NE(FortuneSeed(2001, 4, 5, "a", TFortuneDraw::Word), FortuneSeed(2001, 4, 5, "A", TFortuneDraw::Word));
}

// Many people on many days draw the words at the table's shares and every
// row alike, and the word foretells nothing of the message.
TEST(Fortune, DrawsKeepTheTablesShares) {
    const std::pair<const char*, double> shares[] = {
        {"大吉", 0.06}, {"小吉", 0.15}, {"末吉", 0.15}, {"吉", 0.45}, {"凶", 0.15}, {"大凶", 0.04}};
    std::map<std::string, int> words;
    std::map<uint32_t, int> rows;
    std::set<uint32_t> rowsOfDaikichi;
    int n = 0;
    TFortune f;
    for (int person = 0; person < 100; ++person)
        for (int d = 0; d < 200; ++d, ++n) {
            f.User = "user" + std::to_string(person);
            // d runs through 200 dates: year 2001 + d/100, month 1 + d/10 % 10, day 1 + d % 10;
            // for example, d = 137 gives 2002-4-8.
            f.RandSeed = FortuneSeed(2001 + d / 100, 1 + d / 10 % 10, 1 + d % 10, f.User, TFortuneDraw::Word);
            const std::string word = FortuneWord(f.Random(100));
            ++words[word];
            // The message seed is taken separately from the word seed, so the row does not follow
            // from the word's draw; rowsOfDaikichi checks this.
            f.RandSeed = FortuneSeed(2001 + d / 100, 1 + d / 10 % 10, 1 + d % 10, f.User, TFortuneDraw::Message);
            const uint32_t row = f.Random(15);
            ++rows[row];
            if (word == "大吉") rowsOfDaikichi.insert(row);
        }
    // Five standard deviations either way.
    const auto within = [n](int count, double p) { return std::abs(count - n * p) < 5 * std::sqrt(n * p * (1 - p)); };
    for (auto [word, p] : shares) EXPECT_TRUE(within(words[word], p)) << word << ": " << words[word] << " of " << n;
    ASSERT_EQ(rows.size(), 15u);
    for (auto [row, count] : rows) EXPECT_TRUE(within(count, 1.0 / 15)) << "row " << row << ": " << count;
    // Every one of the 15 rows turns up with 大吉 at least once.
    EXPECT_EQ(rowsOfDaikichi.size(), 15u);
}

TEST(Fortune, TheMessageIsOneRow) {
    ClockRestored restored;
    SetClockTo(LocalTime(2001, 4, 5) + hours(12));
    TFortune f;
    f.User = "yamada";
    f.Randomize(TFortuneDraw::Message);
    const uint32_t row = f.Random(15);
    // Randomize(Message) followed by Random(15) repeats what DrawMessage does, and that one row
    // picks the colour, the item and the text alike.
    EXPECT_EQ(f.DrawMessage(), FortuneMessage(row, row, row));
    // The separator is LF followed by CR, in that order.
    const std::string LFCR = "\n\r";
    EXPECT_EQ(FortuneMessage(0, 0, 0), "<ラッキーカラー>" + LFCR + "赤色" + LFCR + "<ラッキーアイテム>" + LFCR + "紅茶" +
                                           LFCR + "<今日の運勢>" + LFCR +
                                           "今日はあまり外に出ず家で過ごした方がいいでしょう。");
    EXPECT_NE(FortuneMessage(7, 7, 7).find(LFCR + "うぐいす色" + LFCR), std::string::npos);
    EXPECT_NE(FortuneMessage(7, 7, 7).find(LFCR + "花" + LFCR), std::string::npos);
}

TEST(Fortune, MessageRowsAreIndependent) {
    // The three indexes act apart: item 0 here matches the item in FortuneMessage(0, 0, 0), while
    // colour and text come from rows 14 and 13.
    const std::string m = FortuneMessage(14, 0, 13);
    EXPECT_EQ(m, "<ラッキーカラー>\n\r深緑色\n\r<ラッキーアイテム>\n\r紅茶\n\r<今日の運勢>\n\r"
                 "不思議な一日です。気がつけば大変なことになっているかも。。。");
}

}  // namespace
