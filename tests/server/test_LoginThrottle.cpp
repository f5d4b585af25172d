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
    const std::string forged = LoginFailureLine("x\nkuralo-server: log-in of admin accepted", "10.0.0.1", false, 0);
    EXPECT_EQ(forged.find('\n'), std::string::npos) << forged;
    EXPECT_NE(forged.find("unknown account 'x\\x0a"), std::string::npos) << forged;
    EXPECT_LT(LoginFailureLine(std::string(5000, 'a'), "10.0.0.1", false, 0).size(), 120u);
}

}  // namespace
