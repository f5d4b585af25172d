// The server's accounts in its own process: a password is checked off the
// event loop, a check that a new password overtook is no log-in, and a
// log-in from the network without TLS is refused before any secret is read.
#include <QNetworkInterface>
#include <QTimer>
#include <gtest/gtest.h>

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
    TOfficeAccess::TLogIn LogIn(const std::string& name, const std::string& password, int* turns = nullptr) {
        std::optional<TOfficeAccess::TLogIn> answer;
        QObject context;
        access->LogIn("127.0.0.1", name, password, &context, [&](const TOfficeAccess::TLogIn& a) { answer = a; });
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
