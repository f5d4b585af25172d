// What a log-in costs the server: one Argon2id verify at the limits the
// accounts use (a password log-in), against one session token check (every
// later connection), with an office's worth of accounts and sessions.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "server/office/Accounts.h"
#include "server/office/SessionTokens.h"
#include "tests/TestUtil.h"

namespace {

constexpr int kAccounts = 100;

// The accounts at a cost the setup can afford, and user7's (the one that
// logs in) at the cost given.
struct Office {
    TempFolder Tmp;
    TAccounts Accounts;
    TSessionTokens Sessions{Tmp.File("schedule.dat.sessions")};
    explicit Office(TPasswordCost cost) : Accounts(Tmp.File("schedule.dat.users"), cost) {
        TAccounts cheap(Accounts.File(), kCheapCost);
        for (int i = 0; i < kAccounts; ++i)
            if (i != 7) cheap.Add("user" + std::to_string(i), "password-" + std::to_string(i), TRole::Member, false);
        cheap.Save();
        Accounts.Load();
        Accounts.Add("user7", "password-7", TRole::Member, false);
    }
};

void BM_PasswordLogIn(benchmark::State& state) {
    Office office(kLoginCost);
    for (auto _ : state) benchmark::DoNotOptimize(office.Accounts.Verify("user7", "password-7"));
}
BENCHMARK(BM_PasswordLogIn)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PasswordLogInUnknownName(benchmark::State& state) {
    Office office(kLoginCost);
    for (auto _ : state) benchmark::DoNotOptimize(office.Accounts.Verify("nobody", "password-7"));
}
BENCHMARK(BM_PasswordLogInUnknownName)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SessionTokenCheck(benchmark::State& state) {
    Office office(kCheapCost);
    std::vector<std::string> tokens;
    for (int i = 0; i < kAccounts * 4; ++i)
        tokens.push_back(office.Sessions.Issue(office.Accounts.List()[static_cast<std::size_t>(i % kAccounts)], i));
    std::size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(office.Sessions.Check(tokens[n++ % tokens.size()], office.Accounts, 0));
    state.counters["sessions"] = static_cast<double>(office.Sessions.Count());
}
BENCHMARK(BM_SessionTokenCheck)->Unit(benchmark::kMicrosecond);

void BM_FeedTokenLookup(benchmark::State& state) {
    Office office(kCheapCost);
    const std::string token = office.Accounts.FeedToken("user42");
    for (auto _ : state) benchmark::DoNotOptimize(office.Accounts.FeedAccount(token));
}
BENCHMARK(BM_FeedTokenLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
