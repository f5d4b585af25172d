// The office's accounts, their sessions and feed addresses, as an attacker
// would try them: wrong passwords, unknown names, stolen or guessed tokens,
// and a users file that is damaged or that others may read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "server/office/Accounts.h"
#include "server/office/Secrets.h"
#include "server/office/SessionTokens.h"
#include "tests/TestUtil.h"

namespace {

const std::string kPassword = "correct horse 7", kOther = "battery staple 9";

std::string Message(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// An office of two: yamada (member, admin) and suzuki (read-only).
struct Office {
    TempFolder Tmp;
    std::string Users = Tmp.File("schedule.dat.users");
    TAccounts Accounts{Users, kCheapCost};
    Office() {
        Accounts.Add("yamada", kPassword, TRole::Member, true);
        Accounts.Add("suzuki", kOther, TRole::ReadOnly, false);
        Accounts.Save();
    }
};

TEST(Accounts, OnlyTheRightPasswordLogsIn) {
    Office office;
    TAccounts accounts(office.Users, kCheapCost);
    accounts.Load();
    ASSERT_EQ(accounts.List().size(), 2u);
    const TAccount* yamada = accounts.Verify("yamada", kPassword);
    ASSERT_TRUE(yamada);
    EXPECT_TRUE(yamada->Admin);
    EXPECT_TRUE(yamada->MayChange());
    const TAccount* suzuki = accounts.Verify("suzuki", kOther);
    ASSERT_TRUE(suzuki);
    EXPECT_FALSE(suzuki->MayChange());
    EXPECT_FALSE(accounts.Verify("yamada", kOther)) << "another account's password";
    EXPECT_FALSE(accounts.Verify("yamada", kPassword + " ")) << "one character more";
    EXPECT_FALSE(accounts.Verify("yamada", std::string(kPassword) + '\0')) << "a NUL after it";
    EXPECT_FALSE(accounts.Verify("Yamada", kPassword)) << "names are looked up as they are";
    EXPECT_FALSE(accounts.Verify("tanaka", kPassword)) << "no such account";
    EXPECT_FALSE(accounts.Verify("yamada", std::string(100000, 'x'))) << "a flood of a password";
    // Only the hash is kept, in a file for the server's user alone.
    const std::string text = ReadWholeFile(office.Users);
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_NE(text.find("$argon2id$"), std::string::npos);
    EXPECT_EQ(ModeOf(office.Users), 0600u);
    // A hash made at a lower cost than the log-ins use is brought up.
    EXPECT_TRUE(TAccounts(office.Users, kLoginCost).NeedsRehash(*yamada));
    EXPECT_FALSE(accounts.NeedsRehash(*yamada));
    // Bringing a hash up keeps the account's sessions: the stamp stays.
    TAccounts upgraded(office.Users, kLoginCost);
    upgraded.Load();
    const std::string stamp = upgraded.Find("suzuki")->Stamp;
    EXPECT_THROW(upgraded.Rehash("suzuki", kPassword), Exception) << "only with its own password";
    upgraded.Rehash("suzuki", kOther);
    EXPECT_FALSE(upgraded.NeedsRehash(*upgraded.Find("suzuki")));
    EXPECT_EQ(upgraded.Find("suzuki")->Stamp, stamp);
    EXPECT_TRUE(upgraded.Verify("suzuki", kOther));
}

TEST(Accounts, NamesAndPasswordsThatDoNotDoAreRefusedAndNothingChanges) {
    Office office;
    struct Case { std::string Name; const char* Why; };
    const Case refused[] = {
        {"", "空"},
        {std::string("ya\0mada", 7), "制御文字"},
        {"ya\nmada", "制御文字"},
        {"ya\tmada", "制御文字"},
        {"ya mada", "空白"},
        {"山田\xE3\x80\x80太郎", "空白"},  // a full-width space
        {"ya\xE2\x80\x8Bmada", "空白"},    // a zero-width space
        {"ya,mada", "記号"},
        {"ya:mada", "記号"},
        {"../yamada", "記号"},
        {"-admin", "始められません"},
        {".hidden", "始められません"},
        {"\xC0\xAF", "UTF-8"},  // an overlong "/"
        {"ya\xFFmada", "UTF-8"},
        {std::string(33, 'a'), "32 文字"},
        {"\xF0\x9F\x98\x80", "Shift_JIS"},  // an emoji: no program could send it
        {"YAMADA", "もういます"},           // one name with yamada
    };
    for (const Case& c : refused) {
        const std::string message = Message([&] { office.Accounts.Add(c.Name, kPassword, TRole::Member, false); });
        EXPECT_NE(message.find(c.Why), std::string::npos) << "name " << Printable(c.Name) << ": " << message;
    }
    for (const std::string& name : {std::string("山田"), std::string("tanaka.k"), std::string("sato_2"), std::string("ﾔﾏﾀﾞ"), std::string(32, 'b')})
        EXPECT_EQ(AccountNameProblem(name), "") << name;
    EXPECT_NE(Message([&] { office.Accounts.Add("tanaka", "short", TRole::Member, false); }).find("8 文字以上"),
              std::string::npos);
    EXPECT_NE(Message([&] { office.Accounts.Add("tanaka", std::string(300, 'p'), TRole::Member, false); })
                  .find("256 バイト"),
              std::string::npos);
    EXPECT_EQ(PasswordProblem("パスワード123"), "") << "8 characters, Japanese ones count as one each";
    EXPECT_EQ(office.Accounts.List().size(), 2u);
    // A message about a name never repeats it: it may be a mistyped password.
    EXPECT_EQ(AccountNameProblem("my secret pw").find("secret"), std::string::npos);
}

// What kind of damage, and the words the message must hold.
struct DamagedFile {
    const char* Name;
    std::string Text;
    std::string Says;
};
class DamagedUsersFile : public testing::TestWithParam<DamagedFile> {};

TEST_P(DamagedUsersFile, RefusesToLoadAndSaysWhichLine) {
    TempFolder tmp;
    const std::string users = tmp.File("schedule.dat.users");
    WriteFileAtomic(users, GetParam().Text, 0600);
    TAccounts accounts(users, kCheapCost);
    const std::string message = Message([&] { accounts.Load(); });
    EXPECT_NE(message.find(users), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().Says), std::string::npos) << message;
    EXPECT_NE(message.find("バックアップ"), std::string::npos) << "what to do: " << message;
    EXPECT_TRUE(accounts.Empty());
}

const std::string kHash = "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA";
const std::string kGood = "kuralo-users 1\nyamada\tmember\tadmin\t0123456789abcdef\t-\t" + kHash + "\n";

INSTANTIATE_TEST_SUITE_P(
    Accounts, DamagedUsersFile,
    testing::Values(
        DamagedFile{"Empty", "", "1 行目"},
        DamagedFile{"NoHeader", "yamada\tmember\tadmin\t0123456789abcdef\t-\t" + kHash + "\n", "1 行目"},
        DamagedFile{"CutShort", kGood + "suzuki\tmember\t-\t01234567", "3 行目が読めません (欄が 4 個"},
        DamagedFile{"NulInName", kGood + std::string("suz\0ki\tmember\t-\t0123456789abcdef\t-\t", 35) + kHash + "\n",
                    "制御文字"},
        DamagedFile{"UnknownRole", kGood + "suzuki\tboss\t-\t0123456789abcdef\t-\t" + kHash + "\n", "役割"},
        DamagedFile{"PlainPassword", kGood + "suzuki\tmember\t-\t0123456789abcdef\t-\tsecret123\n", "Argon2id"},
        DamagedFile{"Twice", kGood + "YAMADA\tmember\t-\t0123456789abcdef\t-\t" + kHash + "\n", "同じ利用者名"},
        DamagedFile{"BadFeedToken", kGood + "suzuki\tmember\t-\t0123456789abcdef\tguess\t" + kHash + "\n", "フィード"}),
    [](const testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.Name); });

TEST(Accounts, AUsersFileOthersMayReadIsRefusedWithTheFix) {
    Office office;
    for (unsigned mode : {0644u, 0640u, 0604u, 0660u, 0602u}) {
        ASSERT_EQ(::chmod(office.Users.c_str(), mode), 0);
        TAccounts accounts(office.Users, kCheapCost);
        const std::string message = Message([&] { accounts.Load(); });
        EXPECT_NE(message.find("chmod 600 " + office.Users), std::string::npos) << std::oct << mode << ": " << message;
        EXPECT_TRUE(accounts.Empty());
    }
    ASSERT_EQ(::chmod(office.Users.c_str(), 0600), 0);
    TAccounts accounts(office.Users, kCheapCost);
    accounts.Load();
    EXPECT_EQ(accounts.List().size(), 2u);
    // No users file at all: no accounts (the office works without log-ins).
    TAccounts none(office.Tmp.File("other.dat.users"), kCheapCost);
    none.Load();
    EXPECT_TRUE(none.Empty());
}

// Now, for the sessions' clocks: a day in November 2023.
constexpr int64_t kNow = 1'700'000'000;

TEST(Sessions, ATokenEndsWithANewPasswordOrTheAccount) {
    Office office;
    TSessionTokens sessions(office.Tmp.File("schedule.dat.sessions"));
    sessions.Load(office.Accounts, kNow);
    const std::string yamada = sessions.Issue(*office.Accounts.Find("yamada"), kNow * 1000);
    const std::string suzuki = sessions.Issue(*office.Accounts.Find("suzuki"), kNow * 1000);
    EXPECT_TRUE(IsTokenText(yamada));
    EXPECT_NE(yamada, suzuki);
    ASSERT_TRUE(sessions.Check(yamada, office.Accounts, kNow + 1));
    EXPECT_EQ(sessions.Check(yamada, office.Accounts, kNow + 1)->Name, "yamada");
    EXPECT_EQ(sessions.IssuedMs(yamada), kNow * 1000);
    // Only digests are kept, readable by the server's user alone, and they
    // hold after a restart.
    const std::string file = ReadWholeFile(sessions.File());
    EXPECT_EQ(file.find(yamada), std::string::npos);
    EXPECT_NE(file.find(TokenDigest(yamada)), std::string::npos);
    EXPECT_EQ(ModeOf(sessions.File()), 0600u);
    TSessionTokens restarted(sessions.File());
    restarted.Load(office.Accounts, kNow);
    EXPECT_TRUE(restarted.Check(yamada, office.Accounts, kNow + 1));

    // Guessed, cut, or forged tokens: nothing.
    std::string altered = yamada;
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    for (const std::string& guess : {altered, yamada.substr(0, 42), yamada + "A", TokenDigest(yamada), std::string(),
                                     std::string(43, 'A'), std::string(yamada).append(1, '\0')})
        EXPECT_FALSE(sessions.Check(guess, office.Accounts, kNow + 1)) << Printable(guess);

    // The password changes beside the running server (an admin command):
    // once it reads the accounts again, the stolen token logs in no more.
    TAccounts admin(office.Users, kCheapCost);
    admin.Change([](TAccounts& a) { a.SetPassword("yamada", "a new password"); });
    EXPECT_EQ(office.Accounts.Refresh(), TAccounts::TRefresh::Reloaded);
    EXPECT_FALSE(sessions.Check(yamada, office.Accounts, kNow + 1));
    EXPECT_FALSE(office.Accounts.Verify("yamada", kPassword));
    EXPECT_TRUE(office.Accounts.Verify("yamada", "a new password"));
    EXPECT_TRUE(sessions.Check(suzuki, office.Accounts, kNow + 1)) << "others' sessions go on";
    // Nor after a restart, nor when the account comes back under its name.
    admin.Change([](TAccounts& a) {
        a.Remove("suzuki");
        a.Add("suzuki", kOther, TRole::ReadOnly, false);
    });
    EXPECT_EQ(office.Accounts.Refresh(), TAccounts::TRefresh::Reloaded);
    EXPECT_FALSE(sessions.Check(suzuki, office.Accounts, kNow + 1)) << "a removed account's token";
    TSessionTokens again(sessions.File());
    again.Load(office.Accounts, kNow);
    EXPECT_EQ(again.Count(), 0u) << "stale sessions are dropped from the file";
    EXPECT_EQ(ReadWholeFile(sessions.File()), "kuralo-sessions 2\n");

    // A log-out ends one session; RevokeAccount every one of an account.
    const std::string one = again.Issue(*office.Accounts.Find("yamada"), kNow * 1000);
    const std::string two = again.Issue(*office.Accounts.Find("yamada"), kNow * 1000 + 1000);
    EXPECT_TRUE(again.Revoke(one));
    EXPECT_FALSE(again.Revoke(one));
    EXPECT_FALSE(again.Check(one, office.Accounts, kNow + 1));
    EXPECT_TRUE(again.Check(two, office.Accounts, kNow + 1));
    EXPECT_EQ(again.RevokeAccount("yamada"), 1u);
    EXPECT_FALSE(again.Check(two, office.Accounts, kNow + 1));
}

TEST(Sessions, AnAccountKeepsItsNewestSessionsOnly) {
    Office office;
    TSessionTokens sessions(office.Tmp.File("schedule.dat.sessions"));
    const TAccount& yamada = *office.Accounts.Find("yamada");
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < TSessionTokens::kMaxPerAccount + 3; ++i)
        tokens.push_back(sessions.Issue(yamada, kNow * 1000 + static_cast<int64_t>(i) * 1000));
    const std::string suzuki = sessions.Issue(*office.Accounts.Find("suzuki"), kNow * 1000);
    EXPECT_EQ(sessions.Count(), TSessionTokens::kMaxPerAccount + 1);
    for (std::size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(sessions.Check(tokens[i], office.Accounts, kNow + 1) != nullptr, i >= 3) << "session " << i;
    EXPECT_TRUE(sessions.Check(suzuki, office.Accounts, kNow + 1));
}

TEST(Sessions, ADamagedOrOpenSessionsFileIsRefused) {
    Office office;
    const std::string file = office.Tmp.File("schedule.dat.sessions");
    WriteFileAtomic(file, "kuralo-sessions 1\n" + TokenDigest("x") + "\tyamada\t0123456789abcdef\n", 0600);
    TSessionTokens sessions(file);
    EXPECT_NE(Message([&] { sessions.Load(office.Accounts, kNow); }).find("2 行目"), std::string::npos);
    // A time of issue past the year 9999 is no time (its milliseconds would
    // not fit a number); up to it, it reads.
    const std::string token = RandomToken();
    for (const auto& [issued, reads] : {std::pair{std::string("9223372036854775807"), false},
                                        std::pair{std::string("9223372036854775"), false},
                                        std::pair{std::string("253402300800"), false},
                                        std::pair{std::string("253402300799"), true}}) {
        WriteFileAtomic(file, "kuralo-sessions 1\n" + TokenDigest(token) + "\tyamada\t" +
                                  office.Accounts.Find("yamada")->Stamp + "\t" + issued + "\n", 0600);
        TSessionTokens loaded(file);
        const std::string message = Message([&] { loaded.Load(office.Accounts, kNow); });
        EXPECT_EQ(message.find("2 行目") != std::string::npos, !reads) << issued << ": " << message;
        EXPECT_EQ(loaded.IssuedMs(token), reads ? 253402300799000 : -1) << issued;
    }
    WriteFileAtomic(file, "kuralo-sessions 1\n", 0644);
    EXPECT_NE(Message([&] { sessions.Load(office.Accounts, kNow); }).find("chmod 600"), std::string::npos);
}

// A session ends some days after its log-in, and after some days unused; the
// time of use is written down now and then, and a peer hears why its session
// ended.
TEST(Sessions, ASessionEndsAfterItsDaysAndUnused) {
    Office office;
    constexpr int64_t kDay = 86400;
    constexpr int64_t kIssued = 1'700'000'000;
    TSessionTokens sessions(office.Tmp.File("schedule.dat.sessions"));
    sessions.SetLifetime(90, 30);
    sessions.Load(office.Accounts, kIssued);
    const TAccount& yamada = *office.Accounts.Find("yamada");
    const std::string used = sessions.Issue(yamada, kIssued * 1000);
    const std::string idle = sessions.Issue(yamada, kIssued * 1000);
    for (const int64_t day : {29, 58, 87, 89})
        EXPECT_TRUE(sessions.Check(used, office.Accounts, kIssued + day * kDay)) << "day " << day;
    EXPECT_FALSE(sessions.Check(used, office.Accounts, kIssued + 90 * kDay)) << "past its 90 days";
    EXPECT_EQ(sessions.Ended(used, office.Accounts, kIssued + 90 * kDay), TSessionEnd::Expired);
    EXPECT_FALSE(sessions.Check(idle, office.Accounts, kIssued + 30 * kDay)) << "30 days unused";
    EXPECT_EQ(sessions.Ended(idle, office.Accounts, kIssued + 30 * kDay), TSessionEnd::Expired);

    // The time of use outlives a restart once it moved on by an hour.
    const std::string kept = sessions.Issue(yamada, kIssued * 1000);
    ASSERT_TRUE(sessions.Check(kept, office.Accounts, kIssued + 20 * kDay));
    sessions.SaveUse();
    TSessionTokens restarted(sessions.File());
    restarted.Load(office.Accounts, kIssued + 45 * kDay);
    EXPECT_TRUE(restarted.Check(kept, office.Accounts, kIssued + 45 * kDay));
    EXPECT_FALSE(restarted.Check(idle, office.Accounts, kIssued + 45 * kDay)) << "unused since its log-in";
    EXPECT_EQ(restarted.Ended(idle, office.Accounts, kIssued + 45 * kDay), TSessionEnd::Expired);

    // A file of before the time of use: used when issued.
    WriteFileAtomic(sessions.File(),
                    "kuralo-sessions 1\n" + TokenDigest(kept) + "\tyamada\t" + yamada.Stamp + "\t" +
                        std::to_string(kIssued) + "\n",
                    0600);
    TSessionTokens older(sessions.File());
    older.Load(office.Accounts, kIssued + 10 * kDay);
    EXPECT_TRUE(older.Check(kept, office.Accounts, kIssued + 10 * kDay));
    TSessionTokens late(sessions.File());
    late.Load(office.Accounts, kIssued + 31 * kDay);
    EXPECT_EQ(late.Count(), 0u);

    // Why the others ended.
    TSessionTokens ends(office.Tmp.File("other.dat.sessions"));
    ends.Load(office.Accounts, kIssued);
    const std::string out = ends.Issue(yamada, kIssued * 1000);
    const std::string moved = ends.Issue(yamada, kIssued * 1000);
    const std::string gone = ends.Issue(*office.Accounts.Find("suzuki"), kIssued * 1000);
    EXPECT_EQ(ends.Ended(out, office.Accounts, kIssued), TSessionEnd::None);
    EXPECT_EQ(ends.Ended(std::string(43, 'A'), office.Accounts, kIssued), TSessionEnd::Unknown);
    ASSERT_TRUE(ends.Revoke(out));
    EXPECT_EQ(ends.Ended(out, office.Accounts, kIssued), TSessionEnd::LoggedOut);
    TAccounts admin(office.Users, kCheapCost);
    admin.Change([](TAccounts& a) {
        a.SetPassword("yamada", "a new password");
        a.Remove("suzuki");
    });
    EXPECT_EQ(office.Accounts.Refresh(), TAccounts::TRefresh::Reloaded);
    ends.Prune(office.Accounts);
    EXPECT_EQ(ends.Ended(moved, office.Accounts, kIssued), TSessionEnd::NewPassword);
    EXPECT_EQ(ends.Ended(gone, office.Accounts, kIssued), TSessionEnd::Removed);
    EXPECT_STREQ(SessionEndText(TSessionEnd::NewPassword), "password");
}

TEST(FeedTokens, AFeedAddressIsSecretAndCanBeRevoked) {
    Office office;
    const std::string token = office.Accounts.FeedToken("suzuki");
    EXPECT_EQ(office.Accounts.FeedToken("suzuki"), token) << "shown again, the same";
    office.Accounts.Save();
    TAccounts server(office.Users, kCheapCost);
    server.Load();
    ASSERT_TRUE(server.FeedAccount(token));
    EXPECT_EQ(server.FeedAccount(token)->Name, "suzuki");
    EXPECT_FALSE(server.FeedAccount(office.Accounts.Find("suzuki")->Stamp));
    std::string guess = token;
    guess.back() = guess.back() == 'A' ? 'B' : 'A';
    EXPECT_FALSE(server.FeedAccount(guess));
    EXPECT_FALSE(server.FeedAccount(""));
    EXPECT_FALSE(server.FeedAccount("..%2f..%2fetc%2fpasswd"));
    // Revoked beside the running server: gone once it reads the file again,
    // and a new address is another.
    TAccounts admin(office.Users, kCheapCost);
    admin.Change([](TAccounts& a) { a.RevokeFeed("suzuki"); });
    EXPECT_EQ(server.Refresh(), TAccounts::TRefresh::Reloaded);
    EXPECT_FALSE(server.FeedAccount(token));
    std::string fresh;
    admin.Change([&](TAccounts& a) { fresh = a.FeedToken("suzuki"); });
    EXPECT_NE(fresh, token);
    server.Refresh();
    EXPECT_TRUE(server.FeedAccount(fresh));
    // A removed account's address goes with it.
    admin.Change([](TAccounts& a) { a.Remove("suzuki"); });
    server.Refresh();
    EXPECT_FALSE(server.FeedAccount(fresh));
}

// The running server reads the accounts again when an admin changed them;
// a file broken meanwhile leaves it with the accounts it had, and says so
// once.
TEST(Accounts, ARefreshKeepsTheAccountsWhenTheFileBreaks) {
    Office office;
    EXPECT_EQ(office.Accounts.Refresh(), TAccounts::TRefresh::Unchanged);
    WriteFileAtomic(office.Users, "kuralo-users 1\nbroken\n", 0600);
    std::string error;
    EXPECT_EQ(office.Accounts.Refresh(&error), TAccounts::TRefresh::Failed);
    EXPECT_NE(error.find("2 行目"), std::string::npos) << error;
    EXPECT_EQ(office.Accounts.Refresh(), TAccounts::TRefresh::Unchanged) << "reported once";
    EXPECT_TRUE(office.Accounts.Verify("yamada", kPassword));
    ::chmod(office.Users.c_str(), 0644);
    WriteFileAtomic(office.Users, ReadWholeFile(office.Users));  // changed again, open to others now
    EXPECT_EQ(office.Accounts.Refresh(&error), TAccounts::TRefresh::Failed);
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    EXPECT_EQ(office.Accounts.List().size(), 2u);
}

// Two admins at once, each in a process of its own, adding accounts: each
// change is made on the file as the other left it, none is lost.
TEST(Accounts, ChangesFromTwoProcessesAtOnceAreAllKept) {
    TempFolder tmp;
    const std::string users = tmp.File("schedule.dat.users");
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            TAccounts accounts(users, kCheapCost);
            for (int i = 0; i < 15; ++i)
                accounts.Change([&](TAccounts& a) {
                    a.Add("user" + std::to_string(c) + "_" + std::to_string(i), kPassword, TRole::Member, false);
                });
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TAccounts accounts(users, kCheapCost);
    accounts.Load();
    EXPECT_EQ(accounts.List().size(), 30u);
    // An edit that fails saves nothing.
    EXPECT_THROW(accounts.Change([](TAccounts& a) {
        a.Remove("user0_0");
        a.Add("user0_1", kPassword, TRole::Member, false);
    }),
                 Exception);
    EXPECT_TRUE(accounts.Find("user0_0"));
    TAccounts reread(users, kCheapCost);
    reread.Load();
    EXPECT_TRUE(reread.Find("user0_0"));
}

}  // namespace
