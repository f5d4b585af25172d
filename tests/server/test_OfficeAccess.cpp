// The server's accounts in its own process: a password is checked off the
// event loop, a check that a new password overtook is no log-in, and a
// log-in from the network without TLS is refused before any secret is read.
#include <QNetworkInterface>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "server/office/OfficeAccess.h"
#include "tests/TestUtil.h"
#include "tests/server/InProcessServer.h"
#include "tests/server/OfficeServer.h"

namespace {

struct Access : ::testing::Test {
    // One account, its hash made at the cost given.
    void Make(TPasswordCost cost) {
        TAccounts accounts(TAccounts::FileFor(data), cost);
        accounts.Change([](TAccounts& a) { a.Add("yamada", "yamada-pass-1", TRole::Member, true); });
        access = std::make_unique<TOfficeAccess>(data, [this](const std::string& line) { log += line + "\n"; }, cost);
        access->Load();
    }
    // A log-in and its answer, once it came.
    TOfficeAccess::TLogIn LogIn(const std::string& name, const std::string& password, int* turns = nullptr,
                                const std::string& address = "127.0.0.1") {
        std::optional<TOfficeAccess::TLogIn> answer;
        QObject context;
        access->LogIn(address, name, password, &context, [&](const TOfficeAccess::TLogIn& a) { answer = a; });
        EXPECT_FALSE(answer) << "answered within the call";
        // The event loop goes on while the password is checked.
        QTimer tick;
        int n = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++n; });
        tick.start(1);
        Await([&] { return answer.has_value(); }, 10000);
        if (turns) *turns = n;
        return answer.value_or(TOfficeAccess::TLogIn{});
    }
    TempFolder tmp;
    std::string data = tmp.File("schedule.dat");
    std::string log;
    std::unique_ptr<TOfficeAccess> access;
};

TEST_F(Access, APasswordIsCheckedOffTheEventLoop) {
    Make(kLoginCost);
    int turns = 0;
    const TOfficeAccess::TLogIn good = LogIn("yamada", "yamada-pass-1", &turns);
    ASSERT_EQ(good.Result, TOfficeAccess::TLogIn::LoggedIn);
    EXPECT_GE(turns, 3) << "one Argon2id check at the log-in cost must not stall the server";
    EXPECT_TRUE(good.Account.Hash.empty());
    EXPECT_EQ(access->CheckToken(good.Token, "127.0.0.1").Account->Name, "yamada");
    // An unknown name costs a check as well, on the worker too.
    turns = 0;
    EXPECT_EQ(LogIn("nobody", "yamada-pass-1", &turns).Result, TOfficeAccess::TLogIn::Wrong);
    EXPECT_GE(turns, 3);
    EXPECT_EQ(log.find("yamada-pass-1"), std::string::npos);
    EXPECT_EQ(log.find(good.Token), std::string::npos);
}

TEST_F(Access, APasswordChangedWhileItWasCheckedIsNoLogIn) {
    Make(kCheapCost);
    std::optional<TOfficeAccess::TLogIn> answer;
    QObject context;
    access->LogIn("127.0.0.1", "yamada", "yamada-pass-1", &context, [&](const TOfficeAccess::TLogIn& a) { answer = a; });
    // The admin's new password lands before the check's answer is looked at.
    TAccounts admin(TAccounts::FileFor(data), kCheapCost);
    admin.Change([](TAccounts& a) { a.SetPassword("yamada", "yamada-pass-2"); });
    ASSERT_TRUE(Await([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->Result, TOfficeAccess::TLogIn::Wrong);
    EXPECT_EQ(LogIn("yamada", "yamada-pass-2").Result, TOfficeAccess::TLogIn::LoggedIn);
}

TEST_F(Access, AnAnswerForAConnectionThatWentIsNotGiven) {
    Make(kCheapCost);
    bool called = false;
    auto context = std::make_unique<QObject>();
    access->LogIn("127.0.0.1", "yamada", "yamada-pass-1", context.get(), [&](const TOfficeAccess::TLogIn&) { called = true; });
    context.reset();
    // Checks are answered in order: once a later one is, the first was too.
    EXPECT_EQ(LogIn("yamada", "yamada-pass-1").Result, TOfficeAccess::TLogIn::LoggedIn);
    EXPECT_FALSE(called);
}

// A password typed into the name field is no account name: the log says a
// log-in failed, never what was typed, also once the address must wait.
TEST_F(Access, APasswordTypedAsTheNameIsNeverLogged) {
    Make(kCheapCost);
    for (int i = 0; i < 8; ++i) LogIn("yamada-pass-1!", "yamada", nullptr, "10.0.0.9");
    EXPECT_NE(log.find("log-in failed for unknown account (not an account name) from 10.0.0.9"), std::string::npos)
        << log;
    EXPECT_NE(log.find("refused a log-in from 10.0.0.9 for account (not an account name) without checking it"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("yamada-pass-1"), std::string::npos) << log;
}

// Guesses sent all at once from one machine: no more are checked than of
// guesses sent one after another. And the desk where an account logged in is
// still its owner's after a restart, while guesses from elsewhere wait.
TEST_F(Access, GuessesAtOnceWaitLikeGuessesInTurnAndTheDeskOutlastsARestart) {
    Make(kCheapCost);
    constexpr int kAtOnce = static_cast<int>(TOfficeAccess::kMostChecks);
    std::vector<std::optional<TOfficeAccess::TLogIn>> answers(kAtOnce);
    QObject context;
    for (int i = 0; i < kAtOnce; ++i)
        access->LogIn("10.0.0.66", "yamada", "guess-" + std::to_string(i) + "-xyz", &context,
                      [&answers, i](const TOfficeAccess::TLogIn& a) { answers[i] = a; });
    ASSERT_TRUE(Await([&] { return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); }); }));
    const auto count = [&](TOfficeAccess::TLogIn::TResult result) {
        return std::count_if(answers.begin(), answers.end(), [&](const auto& a) { return a->Result == result; });
    };
    EXPECT_EQ(count(TOfficeAccess::TLogIn::Wrong), TLoginThrottle::TLimits{}.FreeFailures + 1);
    EXPECT_EQ(count(TOfficeAccess::TLogIn::Wait), kAtOnce - TLoginThrottle::TLimits{}.FreeFailures - 1);
    EXPECT_EQ(log.find("guess-"), std::string::npos);

    ASSERT_EQ(LogIn("yamada", "yamada-pass-1", nullptr, "10.0.0.5").Result, TOfficeAccess::TLogIn::LoggedIn);
    const std::string known = KnownLoginsFileFor(data);
    struct stat st {};
    ASSERT_EQ(::stat(known.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A restart; then guesses at yamada from many machines, one each (the
    // first wait long enough that no slow machine sees it over).
    TLoginThrottle::TLimits limits;
    limits.FirstDelayMs = 10 * 60 * 1000;
    access = std::make_unique<TOfficeAccess>(data, [this](const std::string& line) { log += line + "\n"; }, kCheapCost,
                                             limits);
    access->Load();
    for (int i = 0; i <= TLoginThrottle::TLimits{}.FreeAccountFailures; ++i)
        ASSERT_EQ(LogIn("yamada", "guess-again", nullptr, "10.0.1." + std::to_string(i)).Result,
                  TOfficeAccess::TLogIn::Wrong) << i;
    EXPECT_EQ(LogIn("yamada", "yamada-pass-1", nullptr, "10.0.2.1").Result, TOfficeAccess::TLogIn::Wait);
    EXPECT_EQ(LogIn("yamada", "yamada-pass-1", nullptr, "10.0.0.5").Result, TOfficeAccess::TLogIn::LoggedIn)
        << "her own desk, known from before the restart";
}

// The first IPv4 address of this machine that is not loopback, if any.
QHostAddress OwnAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a;
    return {};
}

// Over a network without TLS a password would travel in clear text: the
// server says so in its offer and refuses the log-in unread.
TEST(AccessOverTheNetwork, WithoutTlsALogInFromAnotherMachineIsRefused) {
    const QHostAddress own = OwnAddress();
    if (own.isNull()) GTEST_SKIP() << "this machine has no network address besides loopback";
    TServerOptions options = InProcessServer::Lifted();
    options.ListenAddress = 0;
    InProcessServer server(options);
    TAccounts accounts(TAccounts::FileFor(server.DataFile()), kCheapCost);
    accounts.Change([](TAccounts& a) { a.Add("yamada", "yamada-pass-1", TRole::Member, false); });
    TOfficeAccess access(server.DataFile(), [](const std::string&) {}, kCheapCost);
    access.Load();
    server.Services.Access = &access;
    ASSERT_TRUE(server.Start());

    SyncedClient remote(server.Port(), nullptr, own);
    ASSERT_TRUE(remote.Hello());
    EXPECT_TRUE(remote.Has("LOGIN optional insecure"));
    EXPECT_EQ(remote.LogIn("yamada", "yamada-pass-1"), "NO insecure");
    EXPECT_NE(server.Log.find("the connection is not encrypted and not from this machine"), std::string::npos);
    SyncedClient local(server.Port());
    ASSERT_TRUE(local.Hello());
    EXPECT_TRUE(local.Has("LOGIN optional secure"));
    EXPECT_TRUE(local.LogIn("yamada", "yamada-pass-1").starts_with("OK yamada"));
}

}  // namespace
