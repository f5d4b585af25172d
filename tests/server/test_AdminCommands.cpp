// kuralo-server's admin commands, driven as an admin would: what they
// change, what they say (Japanese), and that no password or token ever
// appears where it should not.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/base/Files.h"
#include "server/office/Accounts.h"
#include "server/office/AdminCommands.h"
#include "server/office/History.h"
#include "server/office/SessionTokens.h"
#include "tests/TestUtil.h"

namespace {

// A scripted terminal: the passwords typed, and everything said.
struct Admin {
    // Each Admin owns a fresh temporary folder, so every test starts with no data, accounts,
    // history or feed files.
    TempFolder Tmp;
    std::string Data = Tmp.File("schedule.dat");
    // Answers handed back in order, one per prompt; std::nullopt stands for input that could not
    // be read.
    std::vector<std::optional<std::string>> Typed;
    std::vector<std::string> Prompts;
    std::string Out, Err;
    // Records each prompt, then takes the front answer off the script. Once the script is used up
    // it returns std::nullopt, so a command that asks more than the test typed sees unreadable
    // input rather than a repeat. The bool argument is not looked at.
    TAdminIo Io{[this](const std::string& prompt, bool) -> std::optional<std::string> {
                    Prompts.push_back(prompt);
                    if (Typed.empty()) return std::nullopt;
                    std::optional<std::string> next = Typed.front();
                    Typed.erase(Typed.begin());
                    return next;
                },
                [this](const std::string& text) { Out += text; }, [this](const std::string& text) { Err += text; }};
    // Resets the script and both outputs so each assertion sees only what this one command said.
    // It returns the command's exit status, which the cases below expect to be 0 on success, 1 for
    // refusals after parsing and 2 for usage errors.
    int Run(std::vector<std::string> args, std::vector<std::optional<std::string>> typed = {}) {
        Typed = std::move(typed);
        Out.clear();
        Err.clear();
        // Appending --data after the command's own arguments also checks that options may follow
        // the command.
        args.insert(args.end(), {"--data", Data});
        return RunAdminCommand(args, Io);
    }
};

// Both passwords are eight characters or more, the shortest length the refusal cases accept.
const std::string kPassword = "yamada-no-himitsu", kNewPassword = "atarashii-himitsu";

TEST(AdminCommands, AccountsAreAddedChangedAndRemoved) {
    Admin admin;
    EXPECT_EQ(admin.Run({"--users"}), 0);
    EXPECT_NE(admin.Out.find("利用者はいません"), std::string::npos) << admin.Out;

    // The typed password answers the one prompt. The status is asserted because every later step
    // needs this account.
    ASSERT_EQ(admin.Run({"--add-user", "yamada", "--admin"}, {kPassword}), 0) << admin.Err;
    EXPECT_NE(admin.Out.find("利用者 yamada を追加しました (メンバー、管理者)"), std::string::npos) << admin.Out;
    EXPECT_NE(admin.Out.find("ログインが要ります"), std::string::npos) << "the first account changes how the office works";
    // The --name=value form and a name outside ASCII are both accepted.
    EXPECT_EQ(admin.Run({"--add-user=山田", "--read-only"}, {"パスワードですよ"}), 0) << admin.Err;
    EXPECT_EQ(admin.Run({"--users"}), 0);
    // The listing is one line per account: the name, a tab, then its roles.
    EXPECT_EQ(admin.Out, "yamada\tメンバー、管理者\n山田\t閲覧のみ\n");

    // A separate TAccounts reads the file the command wrote, so this checks what was stored, not
    // what was said.
    TAccounts accounts(TAccounts::FileFor(admin.Data));
    accounts.Load();
    ASSERT_TRUE(accounts.Verify("yamada", kPassword));
    EXPECT_NE(accounts.Find("yamada")->Hash.find("$m=65536,t=2,"), std::string::npos) << "hashed at the log-ins' cost";
    TSessionTokens sessions(TSessionTokens::FileFor(admin.Data));
    // A session issued at time 0 under the old password; changing the password must end it.
    const std::string token = sessions.Issue(*accounts.Find("yamada"), 0);

    ASSERT_EQ(admin.Run({"--password", "yamada"}, {kNewPassword}), 0) << admin.Err;
    EXPECT_NE(admin.Out.find("ログインはすべて終わり"), std::string::npos) << admin.Out;
    // Refresh re-reads the file the command rewrote behind this object's back.
    accounts.Refresh();
    EXPECT_TRUE(accounts.Verify("yamada", kNewPassword));
    EXPECT_FALSE(sessions.Check(token, accounts, 0)) << "the session of the old password";

    ASSERT_EQ(admin.Run({"--remove-user", "山田"}), 0) << admin.Err;
    // Removing the other name first leaves yamada as the last account, and removing the last one
    // brings the message that anyone may change the schedule.
    ASSERT_EQ(admin.Run({"--remove-user", "yamada"}), 0) << admin.Err;
    EXPECT_NE(admin.Out.find("誰でも予定を変更できます"), std::string::npos) << "the last one gone: " << admin.Out;
    accounts.Refresh();
    EXPECT_TRUE(accounts.Empty());
}

// One refusal case: the arguments, the scripted answers, the exit status expected and a fragment
// its error output must contain. Name becomes the test's suffix.
struct Refusal {
    const char* Name;
    std::vector<std::string> Args;
    std::vector<std::optional<std::string>> Typed;
    int Status;
    std::string Says;
};
class AdminRefusal : public testing::TestWithParam<Refusal> {};

// Each refusal says why and changes nothing; the password typed is never
// repeated, in whatever it says.
TEST_P(AdminRefusal, SaysWhyAndChangesNothing) {
    Admin admin;
    // Every case runs against one existing account, so a taken name and an unchanged users file
    // can both be checked.
    ASSERT_EQ(admin.Run({"--add-user", "yamada"}, {kPassword}), 0);
    const std::string before = ReadWholeFile(TAccounts::FileFor(admin.Data));
    const Refusal& r = GetParam();
    EXPECT_EQ(admin.Run(r.Args, r.Typed), r.Status) << admin.Out << admin.Err;
    EXPECT_NE(admin.Err.find(r.Says), std::string::npos) << admin.Err;
    // Every error starts with the program's name; rfind from position 0 matches only at the very
    // start.
    EXPECT_EQ(admin.Err.rfind("kuralo-server: ", 0), 0u) << admin.Err;
    EXPECT_EQ(ReadWholeFile(TAccounts::FileFor(admin.Data)), before);
    // The password given in the PasswordOnTheCommandLine case must not be echoed, even in its
    // refusal.
    EXPECT_EQ(admin.Err.find("secret99"), std::string::npos);
    // Empty and missing answers are skipped, since an empty string is found in any text.
    for (const auto& typed : r.Typed)
        if (typed && !typed->empty()) {
            EXPECT_EQ(admin.Out.find(*typed), std::string::npos);
            EXPECT_EQ(admin.Err.find(*typed), std::string::npos);
        }
}

// "YAMADA" is refused as taken, so names are compared without regard to case. The NUL case builds
// its std::string with an explicit length, since a literal would end at the embedded \0.
// "--add-user --admin" takes no option as a name, and --password=secret99 counts as a second
// command rather than a way to pass a password.
INSTANTIATE_TEST_SUITE_P(
    AdminCommands, AdminRefusal,
    testing::Values(
        Refusal{"TakenName", {"--add-user", "YAMADA"}, {"whatever-1234"}, 1, "はもういます"},
        Refusal{"NewlineInName", {"--add-user", "ya\nmada"}, {"whatever-1234"}, 1, "制御文字"},
        Refusal{"NulInName", {"--add-user", std::string("ya\0mada", 7)}, {"whatever-1234"}, 1, "制御文字"},
        Refusal{"ShortPassword", {"--add-user", "suzuki"}, {"pw12345"}, 1, "8 文字以上"},
        Refusal{"NoPassword", {"--add-user", "suzuki"}, {std::nullopt}, 1, "パスワードを読めなかった"},
        Refusal{"UnknownAccount", {"--password", "tanaka"}, {"tanaka-no-pw"}, 1, "利用者 tanaka はいません"},
        Refusal{"NoName", {"--add-user", "--admin"}, {}, 2, "利用者名を書いてください"},
        Refusal{"TwoCommands", {"--users", "--history"}, {}, 2, "一つずつ"},
        Refusal{"OptionOfAnother", {"--users", "--since", "2026-12-01"}, {}, 2, "--history といっしょにだけ"},
        Refusal{"BadDate", {"--history", "--since", "2026-02-30"}, {}, 2, "2026-12-01 のように"},
        Refusal{"PasswordOnTheCommandLine", {"--add-user", "suzuki", "--password=secret99"}, {}, 2, "一つずつ"},
        Refusal{"CertificateWithoutFiles", {"--make-certificate"}, {}, 2, "--tls-cert FILE と --tls-key FILE"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.Name); });

TEST(AdminCommands, AFeedAddressIsShownAgainUntilRevoked) {
    Admin admin;
    ASSERT_EQ(admin.Run({"--add-user", "yamada"}, {kPassword}), 0);
    // The first --feed-address creates a token and stores it on the account.
    ASSERT_EQ(admin.Run({"--feed-address", "yamada"}), 0) << admin.Err;
    TAccounts accounts(TAccounts::FileFor(admin.Data));
    accounts.Load();
    const std::string token = accounts.Find("yamada")->FeedToken;
    ASSERT_FALSE(token.empty());
    // The address is printed indented, as a path with the token between /feed/ and /schedule.ics.
    EXPECT_NE(admin.Out.find("  /feed/" + token + "/schedule.ics\n"), std::string::npos) << admin.Out;
    const std::string shown = admin.Out;
    // Asking again prints the same token rather than making a new one.
    ASSERT_EQ(admin.Run({"--feed-address", "yamada"}), 0);
    EXPECT_EQ(admin.Out, shown) << "a phone that subscribed keeps its address";
    EXPECT_EQ(admin.Run({"--users"}), 0);
    EXPECT_EQ(admin.Out.find(token), std::string::npos) << "the list does not show it";
    EXPECT_NE(admin.Out.find("フィードのアドレスあり"), std::string::npos);
    ASSERT_EQ(admin.Run({"--revoke-feed", "yamada"}), 0);
    EXPECT_NE(admin.Out.find("取り消しました"), std::string::npos);
    accounts.Refresh();
    EXPECT_FALSE(accounts.FeedAccount(token));
    // Revoking when nothing is left still succeeds, and says there is none.
    ASSERT_EQ(admin.Run({"--revoke-feed", "yamada"}), 0);
    EXPECT_NE(admin.Out.find("ありません"), std::string::npos);
}

TEST(AdminCommands, TheHistoryIsPrintedInLocalTimeWithoutControlBytes) {
    Admin admin;
    THistory history(THistory::FileFor(admin.Data));
    // With no history yet, the command still exits 0.
    EXPECT_EQ(admin.Run({"--history"}), 0);
    EXPECT_NE(admin.Out.find("まだありません"), std::string::npos);
    history.Open();
    // Offsets are in milliseconds from the midnight that ParseSinceDate gives. 9 * 3,600,000 is
    // nine hours, printed 09:00:00, and 86,400,000 is one day, printed as the next day at
    // 00:00:00.
    const int64_t dec24 = *ParseSinceDate("2026-12-24");
    std::vector<THistoryRecord> records = {
        HistoryRecordOf({TSyncChange::Add, S(u8"2026,2026,12,24,,,[山田年休]"), {}}, {TWho::Account, "yamada"},
                        dec24 + 9 * 3'600'000),
        HistoryRecordOf({TSyncChange::Replace, "2026,2026,12,25,,,[b]", "2026,2026,12,24,,,[\x1b]2;owned\x07]"},
                        {TWho::OlderClient, "192.168.1.7"}, dec24 + 86'400'000),
    };
    history.Append(records);
    ASSERT_EQ(admin.Run({"--history"}), 0) << admin.Err;
    // The old text of the second change holds raw escape and bell bytes; the output shows them
    // written out as \x1b and \x07. A replacement is printed as old → new.
    EXPECT_EQ(admin.Out,
              "2026-12-24 09:00:00  yamada  追加  2026,2026,12,24,,,[山田年休]\n"
              "2026-12-25 00:00:00  older client at 192.168.1.7  修正  2026,2026,12,24,,,[\\x1b]2;owned\\x07] → "
              "2026,2026,12,25,,,[b]\n");
    // The slash form of the date is accepted here too, and the later day leaves out the yamada
    // record.
    ASSERT_EQ(admin.Run({"--history", "--since", "2026/12/25"}), 0);
    EXPECT_EQ(admin.Out.find("yamada"), std::string::npos) << admin.Out;
    ASSERT_EQ(admin.Run({"--history", "--who", "yamada"}), 0);
    EXPECT_EQ(admin.Out.find("older"), std::string::npos) << admin.Out;
    // A filter that matches nothing still exits 0, with a message.
    ASSERT_EQ(admin.Run({"--history", "--who", "suzuki"}), 0);
    EXPECT_NE(admin.Out.find("条件に合う変更はありません"), std::string::npos);
    // Damage is printed with its line, and the command fails.
    const std::string file = THistory::FileFor(admin.Data);
    // The file held three lines before the garbage, so the bad line is number 4. The file is
    // rewritten with mode 0600.
    WriteFileAtomic(file, ReadWholeFile(file) + "garbage\n", 0600);
    EXPECT_EQ(admin.Run({"--history"}), 1);
    EXPECT_NE(admin.Err.find("の 4 行目が読めません"), std::string::npos) << admin.Err;
    // Records before the bad line still print, even though the exit status is 1.
    EXPECT_NE(admin.Out.find("yamada"), std::string::npos) << "the whole records still print";
}

TEST(AdminCommands, ACertificateAndAKeyForTheOwnerAlone) {
    Admin admin;
    const std::string cert = admin.Tmp.File("server.crt"), key = admin.Tmp.File("server.key");
    ASSERT_EQ(admin.Run({"--make-certificate", "--tls-cert", cert, "--tls-key", key, "--cert-name", "192.168.1.10"}), 0)
        << admin.Err;
    // Only the permission bits are compared; the key must be readable by its owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string pem = ReadWholeFile(cert);
    EXPECT_NE(pem.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_NE(admin.Out.find("SHA-256 フィンガープリント: "), std::string::npos) << admin.Out;
    // The private key goes to its file but never to the output.
    EXPECT_EQ(admin.Out.find("PRIVATE KEY"), std::string::npos);
    // An existing certificate is never replaced behind the office's back.
    const std::string keyBefore = ReadWholeFile(key);
    // A second run gives exit status 1, and both files stay byte for byte the same.
    EXPECT_EQ(admin.Run({"--make-certificate", "--tls-cert", cert, "--tls-key", key}), 1);
    EXPECT_NE(admin.Err.find("もうあります"), std::string::npos) << admin.Err;
    EXPECT_EQ(ReadWholeFile(cert), pem);
    EXPECT_EQ(ReadWholeFile(key), keyBefore);
    // A name with a space is refused, and no key file is left behind.
    EXPECT_EQ(admin.Run({"--make-certificate", "--tls-cert", admin.Tmp.File("b.crt"), "--tls-key",
                         admin.Tmp.File("b.key"), "--cert-name", "bad name"}),
              1);
    EXPECT_FALSE(FileExists(admin.Tmp.File("b.key")));
}

TEST(AdminCommands, OnlyTheCommandsAreTakenAndDatesReadStrictly) {
    // A command is found after other options. In the third call, --users.dat is the value of
    // --data, not a command, and --help alone belongs to the server.
    EXPECT_TRUE(IsAdminCommand({"--data", "x", "--users"}));
    EXPECT_TRUE(IsAdminCommand({"--add-user=yamada"}));
    EXPECT_FALSE(IsAdminCommand({"--listen", "0.0.0.0:901", "--data", "--users.dat"}));
    EXPECT_FALSE(IsAdminCommand({"--help"}));
    EXPECT_TRUE(ParseSinceDate("2026-12-01"));
    EXPECT_EQ(ParseSinceDate("2026/12/01"), ParseSinceDate("2026-12-01"));
    // Each bad date breaks one rule: month 13, day 32, a leap day in a common year, a one-digit
    // day, a two-digit year, mixed separators, and empty.
    for (const char* bad : {"2026-13-01", "2026-12-32", "2026-02-29", "2026-12-1", "26-12-01", "2026-12/01", ""})
        EXPECT_FALSE(ParseSinceDate(bad)) << bad;
    // The same leap day is accepted in a leap year.
    EXPECT_TRUE(ParseSinceDate("2028-02-29"));
}

}  // namespace
