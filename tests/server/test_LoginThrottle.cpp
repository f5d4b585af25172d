// Guessing passwords is slowed down, per address and per account, while
// the account's owner still gets in.
#include <gtest/gtest.h>

#include "server/office/LoginThrottle.h"

namespace {

constexpr int64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute, kDay = 24 * kHour;

// An attacker who tries again the moment the throttle lets him, with a
// wrong password each time: when his nth try goes in.
int64_t TimeOfTries(TLoginThrottle& throttle, std::string_view address, std::string_view account, int tries,
                    int64_t start) {
    int64_t now = start;
    for (int i = 0; i < tries; ++i) {
        now += throttle.WaitMs(address, account, now);
        EXPECT_EQ(throttle.WaitMs(address, account, now), 0);
        throttle.Failed(address, account, now);
    }
    return now - start;
}

TEST(LoginThrottle, AThousandGuessesTakeDaysAndTheOwnerStillGetsIn) {
    TLoginThrottle throttle;
    const int64_t start = 1'700'000'000'000;
    // yamada logged in at her desk this morning.
    throttle.Succeeded("192.168.1.20", "yamada", start);
    const int64_t took = TimeOfTries(throttle, "192.168.1.66", "yamada", 1000, start + kHour);
    EXPECT_GT(took, 9 * kDay) << "1,000 tries from one address, as fast as allowed";
    const int64_t now = start + kHour + took;
    EXPECT_GT(throttle.WaitMs("192.168.1.66", "yamada", now), 0);
    EXPECT_GT(throttle.WaitMs("192.168.1.66", "suzuki", now), 0) << "the address is slowed for every account";
    // yamada at her desk: at once. From a machine she never used: within
    // the account's limit, never the attacker's growing delay.
    EXPECT_EQ(throttle.WaitMs("192.168.1.20", "yamada", now), 0);
    EXPECT_LE(throttle.WaitMs("192.168.1.21", "yamada", now), TLoginThrottle::TLimits{}.MaxAccountDelayMs);
    EXPECT_EQ(throttle.WaitMs("192.168.1.21", "suzuki", now), 0) << "others are not disturbed";
}

TEST(LoginThrottle, TheDelayDoublesAfterTheFreeFailuresAndIsForgotten) {
    TLoginThrottle::TLimits limits;
    limits.FreeFailures = 2;
    limits.FreeAccountFailures = 100;
    TLoginThrottle throttle(limits);
    int64_t now = 0;
    std::vector<int64_t> waits;
    for (int i = 0; i < 14; ++i) {
        throttle.Failed("10.0.0.1", "yamada", now);
        waits.push_back(throttle.WaitMs("10.0.0.1", "yamada", now));
        now += waits.back();
    }
    EXPECT_EQ(waits, (std::vector<int64_t>{0, 0, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 512000,
                                           900000, 900000}));
    // A mistype now and then costs nothing: an hour of quiet forgets.
    now += limits.ForgetMs;
    EXPECT_EQ(throttle.WaitMs("10.0.0.1", "yamada", now), 0);
    throttle.Failed("10.0.0.1", "yamada", now);
    EXPECT_EQ(throttle.WaitMs("10.0.0.1", "yamada", now), 0) << "counted afresh";
}

// Many machines sharing out the guesses at one account: each address stays
// under its own limit, the account's delay still grows.
TEST(LoginThrottle, GuessesFromManyAddressesAreSlowedPerAccount) {
    TLoginThrottle throttle;
    int64_t now = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string address = "10.0.1." + std::to_string(i);
        now += throttle.WaitMs(address, "yamada", now);
        throttle.Failed(address, "yamada", now);
    }
    EXPECT_GE(now, 25 * 5 * kMinute) << "one guess every five minutes once the delay has grown";
    EXPECT_GT(throttle.WaitMs("10.0.2.1", "yamada", now), 0);
}

// A peer that makes up a new name or address for every try cannot make the
// throttle hold more than its limit.
TEST(LoginThrottle, MadeUpNamesAndAddressesStayBounded) {
    TLoginThrottle::TLimits limits;
    limits.MaxKeys = 100;
    TLoginThrottle throttle(limits);
    for (int i = 0; i < 5000; ++i)
        throttle.Failed("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), "name" + std::to_string(i), i);
    EXPECT_LE(throttle.Remembered(), 200u);
    // The newest are the ones kept.
    throttle.Failed("10.9.9.9", "x", 6000);
    throttle.Failed("10.9.9.9", "x", 6000);
    throttle.Failed("10.9.9.9", "x", 6000);
    throttle.Failed("10.9.9.9", "x", 6000);
    EXPECT_GT(throttle.WaitMs("10.9.9.9", "y", 6000), 0);
}

TEST(LoginThrottle, TheLogLineNamesAccountAndAddressAndCannotForgeALine) {
    EXPECT_EQ(LoginFailureLine("yamada", "192.168.1.66", true, 4000),
              "log-in failed for account 'yamada' from 192.168.1.66; next attempt in 4 s");
    EXPECT_EQ(LoginFailureLine("sato", "10.0.0.1", false, 0), "log-in failed for unknown account 'sato' from 10.0.0.1");
    // A name that can be no account's is not written: it may be a password
    // typed into the name field, and it cannot forge a line.
    const std::string forged = LoginFailureLine("x\nkuralo-server: log-in of admin accepted", "10.0.0.1", false, 0);
    EXPECT_EQ(forged, "log-in failed for unknown account (not an account name) from 10.0.0.1");
    for (const std::string& typed :
         {std::string("Tr0ub4dor&3"), std::string("my secret pass"), std::string("pa$$word"), std::string(5000, 'a')}) {
        const std::string line = LoginFailureLine(typed, "10.0.0.1", false, 0);
        EXPECT_EQ(line.find(typed), std::string::npos) << line;
        EXPECT_LT(line.size(), 120u);
    }
}

// Guesses sent all at once: each check under way counts as a failure from
// its start, so no more of them are checked than of guesses sent one after
// another; a check that succeeds takes its failure back.
TEST(LoginThrottle, ChecksUnderWayCountAsFailures) {
    const TLoginThrottle::TLimits limits;
    auto checkedOfSixteen = [](bool atOnce) {
        TLoginThrottle throttle;
        int checked = 0;
        for (int i = 0; i < 16; ++i) {
            if (throttle.WaitMs("10.0.0.66", "yamada", 0) > 0) continue;
            ++checked;
            if (atOnce) throttle.Started("10.0.0.66", "yamada", 0);
            else throttle.Failed("10.0.0.66", "yamada", 0);
        }
        return checked;
    };
    EXPECT_EQ(checkedOfSixteen(true), checkedOfSixteen(false));
    EXPECT_EQ(checkedOfSixteen(true), limits.FreeFailures + 1);

    // Ended: a failure waits from the answer; a success takes its count back.
    TLoginThrottle throttle;
    for (int i = 0; i < limits.FreeFailures; ++i) throttle.Failed("10.0.0.7", "yamada", 0);
    throttle.Started("10.0.0.7", "yamada", 0);
    EXPECT_GT(throttle.WaitMs("10.0.0.7", "yamada", 0), 0) << "the next waits while one is checked";
    throttle.Ended("10.0.0.7", "yamada", true, 200);
    EXPECT_EQ(throttle.WaitMs("10.0.0.7", "yamada", 200), 0) << "as before the check";
    throttle.Started("10.0.0.7", "yamada", 300);
    throttle.Ended("10.0.0.7", "yamada", false, 500);
    EXPECT_EQ(throttle.WaitMs("10.0.0.7", "yamada", 500), limits.FirstDelayMs) << "counted from the answer";
}

// The desks where an account logged in are kept in a file, so a restart does
// not let guesses from elsewhere lock the owner out at her own desk.
TEST(LoginThrottle, TheOwnersDeskIsKnownAfterARestart) {
    TLoginThrottle before;
    before.Succeeded("192.168.1.20", "yamada", 0);
    before.Succeeded("192.168.1.30", "suzuki", 0);
    before.Succeeded("192.168.1.20", "suzuki", 10);
    const std::string text = KnownText(before.Known());
    EXPECT_EQ(text, "kuralo-logins 1\nsuzuki\t192.168.1.30\t192.168.1.20\nyamada\t192.168.1.20\n");

    const auto known = ReadKnownText(text);
    ASSERT_TRUE(known);
    TLoginThrottle after;
    after.Remember(*known, 0);
    EXPECT_EQ(after.Known(), before.Known());
    int64_t now = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string address = "10.0.1." + std::to_string(i);
        now += after.WaitMs(address, "yamada", now);
        after.Failed(address, "yamada", now);
    }
    EXPECT_GT(after.WaitMs("192.168.1.21", "yamada", now), 0);
    EXPECT_EQ(after.WaitMs("192.168.1.20", "yamada", now), 0) << "her own desk";

    // A file of another kind is none; lines that do not read are left out.
    EXPECT_FALSE(ReadKnownText("kuralo-users 1\n"));
    EXPECT_FALSE(ReadKnownText(""));
    const auto damaged = ReadKnownText("kuralo-logins 1\nyamada\n\tx\nbad name\t1.2.3.4\nsato\t1.2.3.4\t\x01\n");
    ASSERT_TRUE(damaged);
    EXPECT_EQ(*damaged, (std::vector<std::pair<std::string, std::vector<std::string>>>{{"sato", {"1.2.3.4"}}}));
}

}  // namespace
