/*
 * Runs the server's one-shot admin commands: accounts (add, password, remove, list), feed tokens,
 * a listing of the change history, and a self-signed certificate with its key. RunAdminCommandLine
 * lets through only argument lists that name a command. Parse turns the arguments into a
 * TCommandLine, and RunAdminCommand hands it to History, Certificate or Accounts. It turns an
 * Exception into one line on the error stream and exit code 1, and a bad command line into code 2.
 * All output and password input go through TAdminIo, so a caller can swap out the console. Each
 * password is zeroed with sodium_memzero once used or refused.
 */
#include "server/office/AdminCommands.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"
#include "server/office/Accounts.h"
#include "server/office/Certificate.h"
#include "server/office/History.h"
#include "server/office/Secrets.h"

namespace {

// The command words. IsAdminCommand and Parse both match against this list, and RunAdminCommand
// sends every command other than --history and --make-certificate to Accounts.
const char* const kCommands[] = {"--add-user",     "--password",    "--remove-user", "--users",
                                 "--feed-address", "--revoke-feed", "--history",     "--make-certificate"};

// What Parse makes of the arguments. A non-empty Error means the line was refused; Help set means
// nothing else was filled in.
struct TCommandLine {
    std::string Command;
    std::string Name;  // the account, for the commands that name one
    // Relative to the working directory when --data is not given.
    std::string Data = "schedule.dat";
    bool ReadOnly = false;
    bool Admin = false;
    // Local midnight of the --since date, in milliseconds since the epoch, as ParseSinceDate gives
    // it.
    std::optional<int64_t> Since;
    std::string Who;
    std::string Cert, Key;
    std::vector<std::string> CertNames;
    // Matches the 3650 days the usage text names as the default.
    int Days = 3650;
    bool Help = false;
    std::string Error;
};

// The commands whose value, after "=" or as the next word, is the account name.
bool TakesName(std::string_view command) {
    return command == "--add-user" || command == "--password" || command == "--remove-user" ||
           command == "--feed-address" || command == "--revoke-feed";
}

// Works in two passes. The first collects every word, splitting "--opt=value", and keeps options
// aside in given. The second checks each option against the command. The split lets an option come
// before its command, as in "--admin --add-user yamada".
TCommandLine Parse(const std::vector<std::string>& args) {
    TCommandLine c;
    // Returns a copy of c with Error set; callers look only at Error then.
    auto fail = [&](std::string message) {
        c.Error = std::move(message);
        return c;
    };
    // The options each command takes besides --data.
    struct TOption { const char* Name; const char* Command; bool Valued; };
    // A null Command means the option goes with any command; only --data does.
    static const TOption kOptions[] = {
        {"--read-only", "--add-user", false},       {"--admin", "--add-user", false},
        {"--since", "--history", true},             {"--who", "--history", true},
        {"--tls-cert", "--make-certificate", true}, {"--tls-key", "--make-certificate", true},
        {"--cert-name", "--make-certificate", true}, {"--days", "--make-certificate", true},
        {"--data", nullptr, true},
    };
    // Asking for help is never wrong, whatever else the line holds.
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            c.Help = true;
            return c;
        }
    std::vector<std::pair<const TOption*, std::string>> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only words starting with "--" are split, at the first "=": "--since=2026-12-01" gives
        // name "--since" and value "2026-12-01". "--data=" gives an empty value, which is refused
        // later.
        if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        bool command = false;
        for (const char* k : kCommands) command = command || name == k;
        if (command) {
            // A second command is refused, even the same one twice.
            if (!c.Command.empty()) return fail(c.Command + " と " + name + " は一度に一つずつ実行してください");
            c.Command = name;
            if (TakesName(name)) {
                if (!value) {
                    // A next word starting with "-" counts as a missing name, so such a name can
                    // only be given in the "--add-user=NAME" form.
                    if (i + 1 >= args.size() || args[i + 1].starts_with("-"))
                        return fail(name + " の後に利用者名を書いてください (例: " + name + " yamada)");
                    value = args[++i];
                }
                c.Name = *value;
            } else if (value) {
                return fail(name + " は値をとりません");
            }
            continue;
        }
        const TOption* option = nullptr;
        for (const TOption& o : kOptions)
            if (name == o.Name) option = &o;
        if (!option) return fail("この場合に使えないオプション「" + Printable(args[i], 40) + "」があります (--help を参照)");
        // A valued option takes the next word even when it starts with "-", so "--who -x" reads
        // "-x" as the name.
        if (option->Valued && !value) {
            if (i + 1 >= args.size()) return fail(name + " には値が要ります (--help を参照)");
            value = args[++i];
        }
        if (!option->Valued && value) return fail(name + " は値をとりません");
        // Options without a value are kept with an empty string.
        given.emplace_back(option, value.value_or(""));
    }
    for (const auto& [option, value] : given) {
        const std::string name = option->Name;
        // Checked only here, once the command is known, whatever order the words came in.
        if (option->Command && c.Command != option->Command)
            return fail(name + " は " + option->Command + " といっしょにだけ使えます");
        if (name == "--data") {
            if (value.empty()) return fail("--data にはファイル名が要ります");
            c.Data = value;
        } else if (name == "--read-only") {
            c.ReadOnly = true;
        } else if (name == "--admin") {
            c.Admin = true;
        } else if (name == "--since") {
            // --since, --who, --data, --tls-cert and --tls-key keep the last value given;
            // --cert-name adds to a list.
            c.Since = ParseSinceDate(value);
            if (!c.Since) return fail("--since の日付「" + Printable(value, 40) + "」が読めません。2026-12-01 のように書いてください");
        } else if (name == "--who") {
            c.Who = value;
        } else if (name == "--tls-cert") {
            c.Cert = value;
        } else if (name == "--tls-key") {
            c.Key = value;
        } else if (name == "--cert-name") {
            c.CertNames.push_back(value);
        } else if (name == "--days") {
            char* end = nullptr;
            // The whole value must be a number from 1 to 36500. "30d" fails because end stops at
            // 'd', and "0" fails the range. strtol skips leading blanks, so " 30" passes.
            const long days = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || days < 1 || days > 36500)
                return fail("--days は 1 から 36500 の日数にしてください");
            c.Days = static_cast<int>(days);
        }
    }
    // Certificate writes both files, so neither may be left out.
    if (c.Command == "--make-certificate" && (c.Cert.empty() || c.Key.empty()))
        return fail("--make-certificate には --tls-cert FILE と --tls-key FILE (作るファイル) が要ります");
    return c;
}

// The accounts file must stay readable by the server: a command run as
// another user (root, most often) would leave it owned by that user.
void CheckOwner(const std::string& data) {
    // Compares the owner of the data file's folder, not of the file, with the effective user. A
    // bare file name means the working directory.
    std::string folder = ExtractFileDir(data);
    if (folder.empty()) folder = ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throw Exception("データのフォルダー " + folder + " がありません");
    if (st.st_uid == ::geteuid()) return;
    const passwd* owner = ::getpwuid(st.st_uid);
    // Without a passwd entry, the numeric uid is shown in the message instead of a name.
    const std::string name = owner ? owner->pw_name : std::to_string(st.st_uid);
    throw Exception("データのフォルダー " + folder + " の持ち主 (" + name +
                    ") ではない利用者で実行しています。サーバーが利用者のファイルを読めるように、持ち主として実行してください (例: sudo -u " +
                    name + " kuralo-server --data " + data + " ...)");
}

std::string RoleWords(const TAccount& a) {
    std::string words = a.Role == TRole::Member ? "メンバー" : "閲覧のみ";
    if (a.Admin) words += "、管理者";
    return words;
}

// Rounds down for times before the epoch: -1 ms gives (-1 - 999) / 1000 = -1 s rather than 0. The
// 32-byte buffer holds the 19 characters of "YYYY-MM-DD HH:MM:SS".
std::string LocalTime(int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// An entry line for the terminal: code page 932 to UTF-8, and no control
// byte that could steer the terminal.
std::string Shown(const std::string& entryLine) { return Printable(SjisToUtf8(entryLine), 4096); }

// Zeroes the bytes in place and leaves the size as it was; sodium_memzero is not removed as a dead
// store the way a plain loop could be.
void Wipe(std::optional<std::string>& secret) {
    if (secret && !secret->empty()) ::sodium_memzero(secret->data(), secret->size());
}

// Asks twice (confirm is true). A failed read or mismatch becomes an Exception, as does a password
// PasswordProblem refuses, so the caller only ever gets a usable password.
std::optional<std::string> NewPassword(const TAdminIo& io, const std::string& name) {
    std::optional<std::string> password = io.ReadPassword("利用者 " + name + " の新しいパスワード: ", true);
    if (!password) throw Exception("パスワードを読めなかったので、何も変えていません");
    if (const std::string problem = PasswordProblem(*password); !problem.empty()) {
        Wipe(password);
        throw Exception(problem + "。何も変えていません");
    }
    return password;
}

// The first Load serves the checks and the list. Each change then goes through Change, which
// reloads under the lock, and Add, SetPassword and Remove raise themselves if another admin
// changed the account in between.
int Accounts(const TCommandLine& c, const TAdminIo& io) {
    TAccounts accounts(TAccounts::FileFor(c.Data));
    accounts.Load();
    // Only reads, so it needs no owner check.
    if (c.Command == "--users") {
        if (accounts.Empty()) {
            io.Out("利用者はいません。許可されたネットワークの誰でも予定を変更できます。\n");
            return 0;
        }
        for (const TAccount& a : accounts.List())
            io.Out(a.Name + "\t" + RoleWords(a) + (a.FeedToken.empty() ? "" : "\tフィードのアドレスあり") + "\n");
        return 0;
    }
    CheckOwner(c.Data);
    // For the message about a missing account, where the name is whatever was typed.
    const std::string shownName = Printable(c.Name, 40);
    if (c.Command == "--add-user") {
        // Everything that can be checked first is, before anyone types a password.
        if (const std::string problem = AccountNameProblem(c.Name); !problem.empty())
            throw Exception(problem + "。何も変えていません");
        if (accounts.Find(c.Name)) throw Exception("利用者 " + c.Name + " はもういます。パスワードを変えるには --password");
        std::optional<std::string> password = NewPassword(io, c.Name);
        // Taken from the earlier load, so that adding the first account can say a log-in is now
        // needed.
        const bool first = accounts.Empty();
        try {
            accounts.Change([&](TAccounts& a) {
                a.Add(c.Name, *password, c.ReadOnly ? TRole::ReadOnly : TRole::Member, c.Admin);
            });
        } catch (...) {
            Wipe(password);
            throw;
        }
        Wipe(password);
        // Change leaves the object holding the saved accounts, so the new account is found here.
        io.Out("利用者 " + c.Name + " を追加しました (" + RoleWords(*accounts.Find(c.Name)) + ")。\n");
        if (first)
            io.Out("これで利用者がいるので、予定を変えるにはログインが要ります。ほかの人の分も --add-user で追加してください。\n");
        return 0;
    }
    // Checked before asking for a password, so nobody types one for an account that is not there.
    if (!accounts.Find(c.Name)) throw Exception("利用者 " + shownName + " はいません (--users で一覧)");
    if (c.Command == "--password") {
        std::optional<std::string> password = NewPassword(io, c.Name);
        try {
            accounts.Change([&](TAccounts& a) { a.SetPassword(c.Name, *password); });
        } catch (...) {
            Wipe(password);
            throw;
        }
        Wipe(password);
        io.Out("利用者 " + c.Name + " のパスワードを変えました。これまでのログインはすべて終わり、新しいパスワードでログインし直すことになります。\n");
    } else if (c.Command == "--remove-user") {
        accounts.Change([&](TAccounts& a) { a.Remove(c.Name); });
        io.Out("利用者 " + c.Name + " を削除しました。その利用者のログインとフィードのアドレスは、もう使えません。\n");
        if (accounts.Empty())
            io.Out("利用者がいなくなったので、許可されたネットワークの誰でも予定を変更できます。\n");
    } else if (c.Command == "--feed-address") {
        std::string token;
        // Copied out of the edit, since FeedToken returns a reference into the accounts being
        // changed.
        accounts.Change([&](TAccounts& a) { token = a.FeedToken(c.Name); });
        io.Out("利用者 " + c.Name + " のカレンダーのフィードのアドレス (サーバーのアドレスとポートを前に付けます):\n" +
               "  /feed/" + token + "/schedule.ics\n" + "例: http://192.168.1.10:8080/feed/" + token +
               "/schedule.ics\n" + "このアドレスを知る人は誰でも予定を読めます。漏れたときは --revoke-feed で取り消してください。\n");
    } else if (c.Command == "--revoke-feed") {
        bool had = false;
        accounts.Change([&](TAccounts& a) {
            // Read from the freshly loaded accounts inside the lock, so the message tells revoked
            // from never there as things stood at the change.
            had = !a.Find(c.Name)->FeedToken.empty();
            a.RevokeFeed(c.Name);
        });
        io.Out(had ? "利用者 " + c.Name + " のフィードのアドレスを取り消しました。新しいアドレスは --feed-address で作れます。\n"
                   : "利用者 " + c.Name + " にはフィードのアドレスがありません。\n");
    }
    return 0;
}

// A history file that is not there is not an error (exit 0). Damaged lines from THistory::Read go
// to the error stream and give exit 1, while the records that did read are still printed.
int History(const TCommandLine& c, const TAdminIo& io) {
    const std::string file = THistory::FileFor(c.Data);
    if (!FileExists(file)) {
        io.Out("変更履歴はまだありません (" + file + " がありません)。\n");
        return 0;
    }
    THistoryFilter filter;
    if (c.Since) filter.SinceMs = *c.Since;
    filter.Who = c.Who;
    const THistory::TRead read = THistory::Read(file, filter);
    for (const THistoryRecord& r : read.Records) {
        std::string line = LocalTime(r.TimeMs) + "  " + Printable(r.Who.Text(), 80) + "  " + HistoryOpText(r.Op) + "  ";
        // An addition shows the new line, a deletion the old one, and any other change old → new.
        if (r.Op == THistoryOp::Add) line += Shown(r.New);
        else if (r.Op == THistoryOp::Delete) line += Shown(r.Old);
        else line += Shown(r.Old) + " → " + Shown(r.New);
        io.Out(line + "\n");
    }
    if (read.Records.empty()) io.Out("条件に合う変更はありません。\n");
    for (const std::string& damage : read.Damage) io.Err("kuralo-server: " + damage + "\n");
    if (!read.Damage.empty())
        io.Err("kuralo-server: 壊れた行は飛ばしました。バックアップがあれば、そこから戻してください。\n");
    return read.Damage.empty() ? 0 : 1;
}

// This machine's name comes first, when CertificateNameProblem accepts it and it is not
// "localhost", then localhost and both loopback addresses. host starts zero-filled and gethostname
// gets one byte less, so the name always ends in a zero.
std::vector<std::string> DefaultCertificateNames() {
    std::vector<std::string> names;
    char host[256] = "";
    if (::gethostname(host, sizeof host - 1) == 0 && CertificateNameProblem(host).empty() &&
        std::string_view(host) != "localhost")
        names.emplace_back(host);
    for (const char* name : {"localhost", "127.0.0.1", "::1"}) names.emplace_back(name);
    return names;
}

int Certificate(const TCommandLine& c, const TAdminIo& io) {
    for (const std::string& file : {c.Cert, c.Key})
        if (FileExists(file) || DirectoryExists(file))
            throw Exception(file + " はもうあります。証明書を変えると、どのプログラムも次の接続で証明書が変わったと知らせます。"
                                   "それでよければ、古いファイルを別の場所に移してから、もう一度実行してください");
    // Names from --cert-name replace the defaults entirely.
    const std::vector<std::string> names = c.CertNames.empty() ? DefaultCertificateNames() : c.CertNames;
    const TCertificate made = MakeSelfSignedCertificate(names, c.Days);
    // The key is written first and owner-only. If the certificate then fails to write, the key is
    // removed, so no half pair is left behind.
    WriteFileAtomic(c.Key, made.KeyPem, 0600);
    try {
        WriteFileAtomic(c.Cert, made.CertificatePem, 0644);
    } catch (...) {
        ::unlink(c.Key.c_str());
        throw;
    }
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    io.Out("自己署名の証明書 " + c.Cert + " と鍵 " + c.Key + " (持ち主だけが読めます) を作りました。\n" +
           "名前: " + list + "、有効期間: " + std::to_string(c.Days) + " 日\n" +
           "SHA-256 フィンガープリント: " + made.Fingerprint + "\n" +
           "プログラムが初めて接続するとき、設定ダイアログにフィンガープリントが出ます。これと同じか確かめてください。\n" +
           "サーバーは --tls-cert " + c.Cert + " --tls-key " + c.Key + " を付けて起動します。鍵はサーバーの利用者が読めるようにしてください。\n");
    return 0;
}

// Ctrl+C while the echo is off must not leave the terminal silent.
termios SavedTerminal;
// Restores the terminal, puts back the default action and raises the signal again, so the process
// still ends as that signal would end it.
void RestoreTerminal(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Reads a byte at a time, so nothing past the newline is taken from the descriptor. Bytes past
// 4096 are read and dropped. End of input gives nullopt only when nothing was read, so an empty
// line ending in a newline gives "". A trailing CR is removed: "abc\r\n" gives "abc".
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (c == '\n') break;
        if (line.size() < 4096) line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The prompt goes to the error stream, leaving standard output for results. Without a terminal
// (tcgetattr fails) it gives nullopt. TCSAFLUSH discards anything typed before the prompt. The
// handlers are set before echo goes off and put back after it returns, and the closing newline
// stands in for the one the silenced echo did not show.
std::optional<std::string> ReadQuietly(const std::string& prompt) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    termios quiet{};
    if (::tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) return std::nullopt;
    quiet = SavedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    auto oldInt = std::signal(SIGINT, RestoreTerminal);
    auto oldTerm = std::signal(SIGTERM, RestoreTerminal);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::optional<std::string> line = ReadLine(STDIN_FILENO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::fputs("\n", stderr);
    return line;
}

}  // namespace

// Exactly ten characters, with "-" or "/" used the same in both places: "2026/12/01" reads,
// "2026-12/01" does not. mktime with tm_isdst -1 gives local midnight. The round-trip check also
// refuses month 13 or day 0, which mktime would normalize.
std::optional<int64_t> ParseSinceDate(std::string_view text) {
    if (text.size() != 10 || (text[4] != '-' && text[4] != '/') || text[7] != text[4]) return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < lengths[i]; ++k) {
            const char c = text[starts[i] + k];
            if (c < '0' || c > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + (c - '0');
        }
    std::tm local{};
    local.tm_year = parts[0] - 1900;
    local.tm_mon = parts[1] - 1;
    local.tm_mday = parts[2];
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // mktime carries 2026-02-30 on into March: such a date is no date.
    if (t == static_cast<std::time_t>(-1) || local.tm_year != parts[0] - 1900 || local.tm_mon != parts[1] - 1 ||
        local.tm_mday != parts[2])
        return std::nullopt;
    return int64_t{t} * 1000;
}

TAdminIo ConsoleIo() {
    TAdminIo io;
    // Each write is flushed, so output and error lines keep their order when both go to one
    // terminal.
    io.Out = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    };
    io.Err = [](const std::string& text) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    };
    io.ReadPassword = [](const std::string& prompt, bool confirm) -> std::optional<std::string> {
        // Without a terminal the first line of standard input is the password, with no
        // confirmation.
        if (!::isatty(STDIN_FILENO)) return ReadLine(STDIN_FILENO);
        std::optional<std::string> first = ReadQuietly(prompt);
        if (!first || !confirm) return first;
        std::optional<std::string> second = ReadQuietly("もう一度入力してください: ");
        const bool same = second && *first == *second;
        Wipe(second);
        // On a mismatch both entries are zeroed, and the nullopt makes NewPassword raise.
        if (same) return first;
        Wipe(first);
        std::fputs("kuralo-server: 二度の入力が違います\n", stderr);
        return std::nullopt;
    };
    return io;
}

// True when any argument, in any position, is a command word or "command=value".
bool IsAdminCommand(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        for (const char* command : kCommands)
            if (arg == command || arg.starts_with(std::string(command) + "=")) return true;
    return false;
}

// Exit codes: 0 for help or success, 2 for a refused command line, 1 for an Exception, and
// otherwise what the handler returns (History gives 1 on damaged lines). Exceptions of other types
// pass through.
int RunAdminCommand(const std::vector<std::string>& args, const TAdminIo& io) {
    const TCommandLine c = Parse(args);
    if (c.Help) {
        io.Out(AdminUsage("kuralo-server"));
        return 0;
    }
    if (!c.Error.empty()) {
        io.Err("kuralo-server: " + c.Error + "\n");
        return 2;
    }
    try {
        if (c.Command == "--history") return History(c, io);
        if (c.Command == "--make-certificate") return Certificate(c, io);
        return Accounts(c, io);
    } catch (const Exception& e) {
        io.Err("kuralo-server: " + e.Message() + "\n");
        return 1;
    }
}

// nullopt tells the caller the arguments hold no admin command, so it goes on to run the server.
std::optional<int> RunAdminCommandLine(const std::vector<std::string>& args) {
    if (!IsAdminCommand(args)) return std::nullopt;
    return RunAdminCommand(args, ConsoleIo());
}

// The first non-empty variable decides, in POSIX order: with LC_ALL=C and LANG=ja_JP.UTF-8 the
// text is English; with LC_ALL unset and LANG=ja_JP.UTF-8 it is Japanese.
bool JapaneseLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return std::string_view(value).starts_with("ja");
    }
    return false;
}

// The two texts describe the same commands and limits, so a change to one belongs in the other.
std::string AdminUsage(std::string_view program) {
    const std::string p(program);
    if (JapaneseLocale())
        return "\n"
               "利用者、フィード、変更履歴、証明書 (どれも --data FILE のスケジュールについて; 実行して終わります):\n"
               "  " + p + " --add-user NAME [--read-only] [--admin]\n"
               "                          利用者を追加 (メンバー、--read-only で閲覧のみ、--admin で管理者)\n"
               "  " + p + " --password NAME  パスワードを変える (その利用者のログインはすべて終わります)\n"
               "  " + p + " --remove-user NAME\n"
               "  " + p + " --users          利用者の一覧\n"
               "  " + p + " --feed-address NAME  利用者のフィードの秘密のアドレスを表示 (なければ作ります)\n"
               "  " + p + " --revoke-feed NAME   そのアドレスを取り消す\n"
               "  " + p + " --history [--since 2026-12-01] [--who NAME]   変更履歴を表示\n"
               "  " + p + " --make-certificate --tls-cert FILE --tls-key FILE [--cert-name NAME]... [--days N]\n"
               "                          自己署名の証明書と鍵を作る (名前: ホスト名か IP アドレス、\n"
               "                          既定はこのマシンの名前と localhost; 期間の既定 3650 日)\n"
               "パスワードは端末から表示なしで読みます (端末でなければ標準入力の 1 行目)。コマンドラインには書きません。\n"
               "利用者名: 32 文字まで、Shift_JIS にある文字。英数字と漢字・かな、記号は「. _ -」だけ\n"
               "(先頭は不可)。空白、制御文字、区切り (, : / など) は使えません。\n"
               "データのフォルダーの持ち主 (サーバーの利用者) として実行してください (例: sudo -u kuralo ...)。\n";
    return "\n"
           "Accounts, feeds, history and certificates (of the schedule --data FILE; each runs and ends):\n"
           "  " + p + " --add-user NAME [--read-only] [--admin]\n"
           "                          add an account (a member; --read-only: may only read; --admin: may manage)\n"
           "  " + p + " --password NAME  set a new password (ends every log-in of the account)\n"
           "  " + p + " --remove-user NAME\n"
           "  " + p + " --users          list the accounts\n"
           "  " + p + " --feed-address NAME  show the account's secret feed address (made when it has none)\n"
           "  " + p + " --revoke-feed NAME   revoke it\n"
           "  " + p + " --history [--since 2026-12-01] [--who NAME]   print the history of changes\n"
           "  " + p + " --make-certificate --tls-cert FILE --tls-key FILE [--cert-name NAME]... [--days N]\n"
           "                          make a self-signed certificate and its key (names: host names or\n"
           "                          IP addresses, by default this machine's name and localhost; 3650 days)\n"
           "Passwords are read from the terminal without echo, or as the first line of standard input;\n"
           "never from the command line. Account names: up to 32 characters that Shift_JIS holds;\n"
           "letters and digits of any script, and of punctuation only \". _ -\" (not first); no blanks,\n"
           "controls or separators (, : / ...). Run as the owner of the data folder (the server's user,\n"
           "e.g. sudo -u kuralo ...).\n";
}
