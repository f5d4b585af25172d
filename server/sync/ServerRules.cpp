/*
 * Turns the server's command line into TServerOptions and holds the small rules the server
 * applies. Numbers, IPv4 addresses, networks and host names are parsed strictly, and any text that
 * is not exactly the expected form is refused. ParseServerArgs walks the arguments, fills the
 * options and then checks how they fit together, and ServerUsage prints its defaults from a
 * default-built TServerOptions. Addresses are a uint32_t with the first octet in the high byte,
 * and ParseIPv4, FormatIPv4, TNetwork and the refusal log all share that form. RefusalReason vets
 * a message of the older kind, TTokenBucket meters senders, and TRefusalLog turns repeated
 * refusals into one line each period.
 */
#include "server/sync/ServerRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "calendar/DayRules.h"
#include "platform/base/Exception.h"
#include "server/office/AdminCommands.h"

namespace {

// A whole decimal number within [min, max]; no sign, blanks or other text.
std::optional<long long> ParseNumber(std::string_view text, long long min, long long max) {
    // The 12-character cap keeps the digits well inside long long, so a range check afterwards is
    // enough. Empty text gives nothing.
    if (text.empty() || text.size() > 12) return std::nullopt;
    long long value = 0;
    // from_chars skips no blanks and takes no '+', and it reports out_of_range on overflow; a
    // trailing character leaves end short of the text's end.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a leading '-' for a signed type, so a sign is refused here explicitly.
    // With min 0, "-0" would otherwise pass.
    if (ec != std::errc() || end != text.data() + text.size() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    // Example: "65536" with max 65535 parses but is refused here. Leading zeros ("007") still
    // pass; ParseIPv4 refuses them itself.
    if (value < min || value > max) return std::nullopt;
    return value;
}

// Gives the network mask for a prefix of 0 to 32, e.g. 24 gives 0xFFFFFF00 and 32 gives all ones.
uint32_t MaskOf(int prefixLength) {
    // Zero is handled apart because shifting a 32-bit value by 32 is undefined in C++.
    return prefixLength == 0 ? 0 : ~uint32_t{0} << (32 - prefixLength);
}

// A --listen style value. It is filled only when Error stays empty; otherwise Address and Port
// remain 0.
struct TListenAddress {
    uint32_t Address = 0;
    uint16_t Port = 0;
    // The caller prints this after "OPTION 'VALUE' ", so it starts in the middle of a sentence.
    std::string Error;  // what is wrong with the text, after the option and its value
};

TListenAddress ParseListenAddress(std::string_view text) {
    TListenAddress result;
    // The last colon splits the text, so everything before it is handed to ParseIPv4 whole, and a
    // second colon there fails as an address.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        result.Error = "is not ADDRESS:PORT, e.g. 192.168.1.10:901";
        return result;
    }
    const auto address = ParseIPv4(text.substr(0, colon));
    // Port 0 is allowed and means any free port.
    const auto port = ParseNumber(text.substr(colon + 1), 0, 65535);
    // The address is reported before the port, so a value wrong in both gets only the address
    // message.
    if (!address) result.Error = "is not ADDRESS:PORT: the address is not an IPv4 address such as 192.168.1.10 (0.0.0.0 for all)";
    else if (!port) result.Error = "is not ADDRESS:PORT: the port is not a number from 0 to 65535";
    else {
        result.Address = *address;
        result.Port = static_cast<uint16_t>(*port);
    }
    return result;
}

}  // namespace

bool TNetwork::Contains(uint32_t address) const {
    const uint32_t mask = MaskOf(PrefixLength);
    return (address & mask) == (Address & mask);
}

std::optional<uint32_t> ParseIPv4(std::string_view text) {
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.');
        // The fourth field takes whatever text remains, so "1.2.3.4.5" leaves "4.5" there, and
        // ParseNumber refuses it.
        const std::string_view field = part < 3 ? text.substr(0, dot) : text;
        // Fewer than four fields fail here. An empty field such as the middle of "1..2.3" fails in
        // ParseNumber.
        if (part < 3 && dot == std::string_view::npos) return std::nullopt;
        // "010" is octal to some tools and decimal to others: refuse it.
        if (field.size() > 1 && field[0] == '0') return std::nullopt;
        const auto value = ParseNumber(field, 0, 255);
        if (!value) return std::nullopt;
        // Each field shifts the earlier ones up a byte, so the first field ends in the high byte.
        address = (address << 8) | static_cast<uint32_t>(*value);
        if (part < 3) text.remove_prefix(dot + 1);
    }
    return address;
}

// The inverse of ParseIPv4, printing the high byte first.
std::string FormatIPv4(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// Without a slash the text is one address, a /32, because find gives npos and substr then takes
// the whole text.
std::optional<TNetwork> ParseNetwork(std::string_view text) {
    const std::size_t slash = text.find('/');
    const auto address = ParseIPv4(text.substr(0, slash));
    if (!address) return std::nullopt;
    TNetwork network{*address, 32};
    if (slash != std::string_view::npos) {
        const auto prefix = ParseNumber(text.substr(slash + 1), 0, 32);
        if (!prefix) return std::nullopt;
        network.PrefixLength = static_cast<int>(*prefix);
    }
    if ((network.Address & ~MaskOf(network.PrefixLength)) != 0) return std::nullopt;
    return network;
}

// With no --allow given the list is empty and every address is admitted. Otherwise one matching
// network is enough.
bool AddressAllowed(const std::vector<TNetwork>& allow, uint32_t address) {
    if (allow.empty()) return true;
    for (const TNetwork& network : allow)
        if (network.Contains(address)) return true;
    return false;
}

// Checks a name against DNS label rules: at most 253 characters, labels of 1 to 63 letters, digits
// or hyphens, with no hyphen at either end of a label.
bool IsHostName(std::string_view text) {
    if (text.empty() || text.size() > 253) return false;
    // Text holding a colon is read as an IPv6 literal and is only checked to consist of hex
    // digits, colons and dots.
    if (text.find(':') != std::string_view::npos)
        return std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    std::size_t label = 0;
    // The loop runs one past the end so that the last label is checked as if a dot followed it.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            // When label is 0 the check stops before any index is read. Otherwise text[i - label]
            // is the label's first character and text[i - 1] its last. An empty label comes from a
            // leading dot, a trailing dot or "..", and is refused.
            if (label == 0 || label > 63 || text[i - 1] == '-' || text[i - label] == '-') return false;
            label = 0;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '-') return false;
        ++label;
    }
    return true;
}

// Takes the host from an HTTP Host header value, drops any port and returns it in lower case.
// Example: "[::1]:8080" gives "::1", "Example.Org." gives "example.org", and "::1" without
// brackets is refused.
std::optional<std::string> HostOfHeader(std::string_view header) {
    std::string_view host = header;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view rest = host.substr(close + 1);
        // After the closing bracket only nothing or ":PORT" with a valid port may follow. "[::1]:"
        // is refused because rest.size() must exceed 1.
        if (!rest.empty() && !(rest.size() > 1 && rest[0] == ':' && ParseNumber(rest.substr(1), 0, 65535)))
            return std::nullopt;
        host = host.substr(1, close - 1);
        // Brackets are taken only around an IPv6 literal, which always holds a colon.
        if (host.find(':') == std::string_view::npos) return std::nullopt;
    } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        // A colon outside brackets must start a valid port, so "host:" and "host:x" are refused.
        if (!ParseNumber(host.substr(colon + 1), 0, 65535)) return std::nullopt;
        host = host.substr(0, colon);
        // A second colon means an IPv6 address without brackets, and that form cannot be told from
        // one with a port.
        if (host.find(':') != std::string_view::npos) return std::nullopt;
    }
    // Only one trailing dot, the one of a fully qualified name, is dropped; "a.." still fails in
    // IsHostName.
    if (host.ends_with('.')) host.remove_suffix(1);
    if (!IsHostName(host)) return std::nullopt;
    std::string lower(host);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// On any error it answers at once with Error set, and Options then hold whatever was parsed before
// the error. Scalar options given twice keep the last value; --allow and --http-name add to lists.
TParsedArgs ParseServerArgs(const std::vector<std::string>& args) {
    TParsedArgs result;
    TServerOptions& o = result.Options;
    // The lambda returns a copy of result so that each error path can end with `return fail(...)`.
    auto fail = [&](std::string message) {
        result.Error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // The "--name=value" form is split only for arguments starting with "--". "-h=x" therefore
        // stays one name and is reported as unknown.
        if (const std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--help" || name == "-h") {
            result.Help = true;
            continue;
        }
        if (name == "--ics-holidays" || name == "--rokuyo") {
            // These two are switches, so "--rokuyo=yes" is an error and does not set the switch.
            if (value) return fail(name + " takes no value");
            (name == "--rokuyo" ? o.PageRokuyo : o.IcsHolidays) = true;
            continue;
        }
        // Every option here must also have a branch below or an entry in limits; otherwise its
        // value would be read and then dropped.
        static const char* const valued[] = {"--listen",           "--allow",           "--max-clients",
                                             "--max-per-address",  "--gap-ms",          "--queue-limit",
                                             "--write-timeout-ms", "--echo-log",        "--journal",
                                             "--sender-burst",     "--sender-rate",     "--address-burst",
                                             "--address-rate",     "--data",            "--import",
                                             "--ics-listen",       "--holidays",        "--record-timeout-ms",
                                             "--idle-timeout-ms",  "--mismatched-journal", "--http-listen",
                                             "--tls-cert",         "--tls-key",            "--older-clients",
                                             "--http-name",        "--session-days",       "--session-idle-days"};
        bool known = false;
        for (const char* v : valued) known = known || name == v;
        // The message quotes the argument as given, "=value" included.
        if (!known) return fail("unknown option '" + args[i] + "' (see --help)");
        if (!value) {
            if (i + 1 >= args.size()) return fail(name + " needs a value (see --help)");
            // The next argument is taken as the value even if it starts with "--". In "--data
            // --listen" the value of --data is "--listen".
            value = args[++i];
        }
        if (name == "--listen" || name == "--ics-listen" || name == "--http-listen") {
            const auto where = ParseListenAddress(*value);
            if (!where.Error.empty()) return fail(name + " '" + *value + "' " + where.Error);
            if (name == "--listen") {
                o.ListenAddress = where.Address;
                o.Port = where.Port;
            } else {
                o.IcsListen = true;
                o.IcsAddress = where.Address;
                o.IcsPort = where.Port;
                // Remembered so the port-clash message names the option the user actually wrote,
                // --http-listen or --ics-listen.
                o.HttpListenOption = name;
            }
        } else if (name == "--allow") {
            const auto network = ParseNetwork(*value);
            if (!network)
                return fail("--allow '" + *value +
                            "' is not a network such as 192.168.1.0/24 or an address such as 192.168.1.7");
            o.Allow.push_back(*network);
        } else if (name == "--echo-log" || name == "--journal") {
            if (value->empty()) return fail(name + " needs a file name");
            // Both names set the same file, and the last one given wins.
            o.EchoLog = *value;
        } else if (name == "--http-name") {
            if (!IsHostName(*value))
                return fail("--http-name '" + *value +
                            "' is not a host name such as kuralo.office.example or an address such as 192.168.1.7");
            std::string lower = *value;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Stored in lower case so that it can be compared with HostOfHeader's lower-cased
            // result.
            o.HttpNames.push_back(std::move(lower));
        } else if (name == "--tls-cert" || name == "--tls-key") {
            if (value->empty()) return fail(name + " needs a file name");
            (name == "--tls-cert" ? o.TlsCert : o.TlsKey) = *value;
        } else if (name == "--older-clients") {
            if (*value == "read-write") o.OlderClients = TOlderClients::ReadWrite;
            else if (*value == "read-only") o.OlderClients = TOlderClients::ReadOnly;
            else if (*value == "off") o.OlderClients = TOlderClients::Off;
            else return fail("--older-clients '" + *value + "' is none of read-write, read-only and off");
        } else if (name == "--mismatched-journal") {
            if (*value == "replay") o.MismatchedJournal = TJournalMismatch::Replay;
            else if (*value == "data") o.MismatchedJournal = TJournalMismatch::StartFromData;
            else return fail("--mismatched-journal '" + *value + "' is neither replay nor data");
        } else if (name == "--data" || name == "--import" || name == "--holidays") {
            if (value->empty()) return fail(name + " needs a file name");
            (name == "--data" ? o.Data : name == "--import" ? o.Import : o.HolidayFile) = *value;
        } else {
            // Each numeric option with its allowed range and the field it sets. The ranges also
            // keep every value within int for the cast below.
            struct Limit { const char* name; long long min, max; int* target; };
            const Limit limits[] = {{"--max-clients", 1, 10000, &o.MaxClients},
                                    {"--max-per-address", 1, 10000, &o.MaxClientsPerAddress},
                                    {"--gap-ms", 0, 60000, &o.GapMs},
                                    {"--queue-limit", 1, 1000000, &o.QueueLimit},
                                    {"--write-timeout-ms", 100, 3600000, &o.WriteTimeoutMs},
                                    {"--record-timeout-ms", 100, 600000, &o.RecordTimeoutMs},
                                    {"--idle-timeout-ms", 1000, 86400000, &o.IdleTimeoutMs},
                                    {"--sender-burst", 1, 1000000, &o.SenderBurst},
                                    {"--sender-rate", 1, 1000000, &o.SenderPerMinute},
                                    {"--address-burst", 1, 1000000, &o.AddressBurst},
                                    {"--address-rate", 1, 1000000, &o.AddressPerMinute},
                                    {"--session-days", 1, 3650, &o.SessionDays},
                                    {"--session-idle-days", 1, 3650, &o.SessionIdleDays}};
            for (const Limit& limit : limits) {
                if (name != limit.name) continue;
                const auto n = ParseNumber(*value, limit.min, limit.max);
                if (!n)
                    return fail(name + " '" + *value + "' is not a whole number from " +
                                std::to_string(limit.min) + " to " + std::to_string(limit.max));
                *limit.target = static_cast<int>(*n);
            }
        }
    }
    // Each of the certificate and the key is useless without the other, so one without the other
    // is an error.
    if (o.TlsCert.empty() != o.TlsKey.empty())
        return fail("--tls-cert and --tls-key go together: the certificate and its key (make both with "
                    "--make-certificate --tls-cert FILE --tls-key FILE)");
    if (o.IcsHolidays && !o.IcsListen)
        return fail("--ics-holidays needs --ics-listen or --http-listen ADDRESS:PORT for the feed");
    if (o.PageRokuyo && !o.IcsListen) return fail("--rokuyo needs --http-listen ADDRESS:PORT for the page");
    if (!o.HolidayFile.empty() && !o.IcsHolidays)
        return fail("--holidays is the holiday list of the holidays feed: give --ics-holidays too");
    if (o.IcsListen && o.IcsPort != 0 && o.IcsPort == o.Port &&
        (o.IcsAddress == o.ListenAddress || o.IcsAddress == 0 || o.ListenAddress == 0))
        return fail(o.HttpListenOption + " " + FormatIPv4(o.IcsAddress) + ":" + std::to_string(o.IcsPort) +
                    " is the schedule server's own port: the page and the feed need a port of their own, "
                    "e.g. 8080");
    return result;
}

// Picks the language from the process locale; the other overload lets a caller choose it.
std::string ServerUsage(std::string_view program) { return ServerUsage(program, JapaneseLocale()); }

std::string ServerUsage(std::string_view program, bool japanese) {
    // The defaults printed come from a default-built TServerOptions, so the text follows any
    // change to the defaults.
    const TServerOptions d;
    const std::string p(program);
    const std::string listen = FormatIPv4(d.ListenAddress) + ":" + std::to_string(d.Port);
    const auto n = [](int value) { return std::to_string(value); };
    if (japanese)
        return "使い方: " + p + " [オプション]\n"
               "くらろん！の予定サーバーです。事務所の予定をファイルに持ち、つながっているくらろん！\n"
               "どうしで予定の追加と削除を伝えます。オプションなしでは " + listen + " で待ち受けます\n"
               "(このマシンのくらろん！だけがつながれます)。\n"
               "\n"
               "待ち受けと、つながってよい相手:\n"
               "  --listen アドレス:ポート  待ち受けるアドレスとポート (既定 " + listen + ")。0.0.0.0 で\n"
               "                          このマシンのどのネットワークからも。ポート 0 は空いているポート\n"
               "  --allow ネットワーク    このネットワークのクライアントだけを受け付ける。例 192.168.1.0/24、\n"
               "                          192.168.1.7。何度でも書けます (既定: ポートに届くだれでも)\n"
               "\n"
               "予定のファイル:\n"
               "  --data ファイル         サーバーが持つ事務所の予定 (yotei.dat と同じ形。既定は今のフォルダーの\n"
               "                          " + d.Data + ")。変更は ファイル.journal にディスクまで書いてから伝えます\n"
               "  --import ファイル       予定が空のとき、ファイル (事務所の yotei.dat) から始める\n"
               "  --mismatched-journal replay|data\n"
               "                          ファイル.journal が予定のファイルと合わないとき (復元や事故のあと)、\n"
               "                          指示がなければ起動しません。replay はジャーナルを別名で残して当てはまる\n"
               "                          変更を当て、data は別名で残して予定のファイルだけで始めます\n"
               "  --echo-log ファイル     クライアントに送ったメッセージを 1 行ずつファイルに書き足す\n"
               "  --journal ファイル      --echo-log の古い名前 (予定のジャーナルはいつも ファイル.journal です)\n"
               "\n"
               "事務所のページとカレンダーのフィード (ブラウザーやスマートフォン、カレンダーのソフト向け):\n"
               "  --http-listen アドレス:ポート\n"
               "                          事務所のページを http://アドレス:ポート/ に (月の予定、今日の不在)、\n"
               "                          予定を読み取りだけの iCalendar のフィードとして\n"
               "                          http://アドレス:ポート/schedule.ics に出す。--allow の制限もかかります\n"
               "                          (既定: 出さない)。--ics-listen は古い名前\n"
               "  --rokuyo                ページに毎日の六曜を書く\n"
               "  --ics-holidays          祝日 (昨年から 3 年先まで) も http://アドレス:ポート/holidays.ics に出す\n"
               "  --holidays ファイル     祝日のフィードとページを組み込みの祝日でなく、ファイル (事務所の\n"
               "                          Holiday.dat) から作る\n"
               "  --http-name 名前        ページとフィードをこの名前 (例 kuralo.office.example) でも開けるように\n"
               "                          する。何度でも書けます。待ち受けるアドレス、このマシンの名前とアドレス、\n"
               "                          localhost、証明書の名前のほかの名前で届いた要求には答えません (421)\n"
               "\n"
               "暗号化と古い版のクライアント:\n"
               "  --tls-cert ファイル, --tls-key ファイル\n"
               "                          この版のくらろん！との接続と、ページとフィード (https:// になります) を\n"
               "                          この証明書と鍵 (PEM) で暗号化 (TLS) する。--make-certificate で自己署名の\n"
               "                          組を作れます。くらろん！は最初の接続で証明書を覚えます。TLS なしで\n"
               "                          利用者がいるときは、このマシンからのログインだけを受け付けます\n"
               "  --older-clients read-write|read-only|off\n"
               "                          ログインできない古い版のクライアント: read-write (変更を受け付ける)、\n"
               "                          read-only (変更はすべて受け取り、送ったものは断ってログに残す)、\n"
               "                          off (つながない)。既定: 利用者がいないあいだ read-write、いれば read-only\n"
               "  --session-days N        ログインは N 日で終わり、パスワードをもう一度聞きます (既定 " + n(d.SessionDays) + ")\n"
               "  --session-idle-days N   N 日使われなかったログインも終わります (既定 " + n(d.SessionIdleDays) + ")\n"
               "\n"
               "制限 (一つのクライアントがほかの人の予定やサーバーを妨げないように):\n"
               "  --max-clients N         同時につながるクライアントの数 (既定 " + n(d.MaxClients) + ")\n"
               "  --max-per-address N     一つのアドレスから同時につながる数 (既定 " + n(d.MaxClientsPerAddress) + ")\n"
               "  --sender-burst N        一つの接続が一度に送れるメッセージの数 (既定 " + n(d.SenderBurst) + ")\n"
               "  --sender-rate N         その後 1 分あたり (既定 " + n(d.SenderPerMinute) + ")\n"
               "  --address-burst N       一つのアドレスからの接続すべてで一度に送れる数 (既定 " + n(d.AddressBurst) + ")\n"
               "  --address-rate N        その後 1 分あたり (既定 " + n(d.AddressPerMinute) + ")\n"
               "  --queue-limit N         受け取られずにたまったメッセージがこれを超えたクライアントは切る\n"
               "                          (既定 " + n(d.QueueLimit) + ")\n"
               "  --write-timeout-ms MS   この時間なにも受け取らないクライアントは切る (既定 " + n(d.WriteTimeoutMs) + ")\n"
               "  --record-timeout-ms MS  メッセージは最初のバイトから MS のうちに全部届かなければ切る\n"
               "                          (既定 " + n(d.RecordTimeoutMs) + ")\n"
               "  --idle-timeout-ms MS    MS のあいだ何も送らない接続は、満員のとき新しい接続に席を譲る\n"
               "                          (既定 " + n(d.IdleTimeoutMs) + ")\n"
               "  --gap-ms MS             古い版のクライアントへ送る二つのメッセージの間隔 (既定 " + n(d.GapMs) + ")\n"
               "\n"
               "  -h, --help              この説明を表示する\n"
               "\n"
               "ログは標準エラーに出ます。SIGINT か SIGTERM で止まります。断った接続は、アドレスごとに\n"
               "最初の 1 回を書き、その後は 1 分ごとに数だけを書きます。\n"
               "古い版のクライアントは、一度の書き込みで一つのメッセージを区切りなしに送ります。サーバーは\n"
               "読んだものをメッセージの形で切り分け、メッセージの残りを少し待ちます。伝えるのは完全な追加と\n"
               "削除だけです。" + n(kMaxClientMessage) + " バイトを超えるもの、改行や NUL を含むもの、どのカレンダーも\n"
               "読めない予定、上の制限を超えたものは断り、ログに残します。\n";
    // The English text carries the same options as the Japanese one; keep the two in step when an
    // option changes.
    return "Usage: " + p + " [options]\n"
           "The schedule server of Kuralo: it keeps the office's schedule in a file and passes every\n"
           "addition and deletion on to every connected Kuralo. Without options it listens on\n" +
           listen + " (only Kuralo on this machine can connect).\n"
           "\n"
           "Where it listens and who may connect:\n"
           "  --listen ADDRESS:PORT   address and port to listen on (default " + listen + ";\n"
           "                          0.0.0.0 for every network of this machine; port 0 for any free port)\n"
           "  --allow NETWORK         admit clients only from this network, e.g. 192.168.1.0/24 or\n"
           "                          192.168.1.7; repeatable (default: everyone who reaches the port)\n"
           "\n"
           "The schedule's files:\n"
           "  --data FILE             the office's schedule, kept by the server, in yotei.dat's format\n"
           "                          (default " + d.Data + " in the current folder); its changes go\n"
           "                          to FILE.journal, synced to disk before any client hears of them\n"
           "  --import FILE           seed an empty schedule from FILE (an office's yotei.dat)\n"
           "  --mismatched-journal replay|data\n"
           "                          when FILE.journal does not belong to FILE (FILE restored or damaged\n"
           "                          after a crash), the server does not start unless told: replay sets\n"
           "                          the journal aside and applies what of it applies to FILE, data sets\n"
           "                          it aside and starts from FILE alone (either way it is kept)\n"
           "  --echo-log FILE         append every message sent to the clients to FILE, one a line\n"
           "  --journal FILE          the older name of --echo-log, still accepted (it is no journal:\n"
           "                          the schedule's journal is always FILE.journal beside --data)\n"
           "\n"
           "The office's page and calendar feeds (for browsers, phones and calendar programs):\n"
           "  --http-listen ADDRESS:PORT\n"
           "                          serve the office's page at http://ADDRESS:PORT/ (the month, today's\n"
           "                          absences) and the schedule read-only as an iCalendar feed at\n"
           "                          http://ADDRESS:PORT/schedule.ics; the --allow networks apply\n"
           "                          (default: off). --ics-listen is its older name\n"
           "  --rokuyo                the page prints each day's rokuyo\n"
           "  --ics-holidays          serve the holidays of last year to three years ahead as a second\n"
           "                          feed, http://ADDRESS:PORT/holidays.ics\n"
           "  --holidays FILE         the holidays feed, and the page with it, take their days from FILE\n"
           "                          (an office's Holiday.dat) in place of the built-in Japanese holidays\n"
           "  --http-name NAME        the page and the feeds are also reached by NAME (e.g.\n"
           "                          kuralo.office.example); repeatable. A request naming another host than\n"
           "                          these, the address listened on, this machine's names and addresses,\n"
           "                          localhost and the certificate's names is refused (421)\n"
           "\n"
           "Encryption and older programs:\n"
           "  --tls-cert FILE, --tls-key FILE\n"
           "                          encrypt the connections (TLS) of the programs of this version and\n"
           "                          of the page and feed (then https://) with this certificate and its\n"
           "                          key (PEM); --make-certificate makes a self-signed pair. The programs\n"
           "                          pin the certificate at their first connection. Without TLS and with\n"
           "                          accounts, log-ins are taken from this machine only\n"
           "  --older-clients read-write|read-only|off\n"
           "                          programs of the older kind, which cannot log in: read-write (their\n"
           "                          changes are kept), read-only (they receive every change, what they\n"
           "                          send is refused and logged) or off (not served). Default: read-write\n"
           "                          while there is no account, read-only once there is one\n"
           "  --session-days N        a log-in of a program or a page ends after N days, and the password\n"
           "                          is asked again (default " + n(d.SessionDays) + ")\n"
           "  --session-idle-days N   and after N days unused (default " + n(d.SessionIdleDays) + ")\n"
           "\n"
           "Limits (so that no one client can hold up the others or the server):\n"
           "  --max-clients N         clients connected at once (default " + n(d.MaxClients) + ")\n"
           "  --max-per-address N     clients connected at once from one address (default " +
           n(d.MaxClientsPerAddress) + ")\n"
           "  --sender-burst N        messages one connection may send at once (default " + n(d.SenderBurst) + ")\n"
           "  --sender-rate N         and then a minute (default " + n(d.SenderPerMinute) + ")\n"
           "  --address-burst N       messages all connections from one address may send at once\n"
           "                          (default " + n(d.AddressBurst) + ")\n"
           "  --address-rate N        and then a minute (default " + n(d.AddressPerMinute) + ")\n"
           "  --queue-limit N         messages waiting for one client before it is disconnected\n"
           "                          (default " + n(d.QueueLimit) + ")\n"
           "  --write-timeout-ms MS   a client that takes nothing for this long is disconnected\n"
           "                          (default " + n(d.WriteTimeoutMs) + ")\n"
           "  --record-timeout-ms MS  a message or record must be whole within MS of its first byte, or\n"
           "                          its connection is closed (default " + n(d.RecordTimeoutMs) + ")\n"
           "  --idle-timeout-ms MS    a connection that has sent nothing whole for MS gives its place up\n"
           "                          to a newcomer when the server or its address is full (default " +
           n(d.IdleTimeoutMs) + ")\n"
           "  --gap-ms MS             pause between two messages to a client of the older kind, so that\n"
           "                          each arrives as a read of its own (default " + n(d.GapMs) + ")\n"
           "\n"
           "  -h, --help              show this text\n"
           "\n"
           "The log goes to standard error; SIGINT or SIGTERM stops the server. A refused connection is\n"
           "logged the first time for its address, then counted once a minute.\n"
           "Clients of the older kind send one message per write, with no terminator; what the server\n"
           "reads is cut into messages by their structure, and the start of a message waits briefly for\n"
           "its rest. Only whole adds and deletes go on; a message longer than " + n(kMaxClientMessage) +
           " bytes, one\n"
           "holding a line break or a NUL byte, an entry no calendar can read, and messages over the\n"
           "limits above are refused and logged.\n";
}

// An explicit --older-clients wins. Otherwise older clients may write only while there are no
// accounts, since they cannot log in.
TOlderClients OlderClientsNow(const TServerOptions& options, bool accounts) {
    if (options.OlderClients) return *options.OlderClients;
    return accounts ? TOlderClients::ReadOnly : TOlderClients::ReadWrite;
}

// Answers an empty string when the message is acceptable, and otherwise why it was refused, for
// the log.
std::string RefusalReason(std::string_view message) {
    if (message.size() > kMaxClientMessage)
        return "longer than " + std::to_string(kMaxClientMessage) + " bytes (" +
               std::to_string(message.size()) + ")";
    // Every client stores an echoed entry as one line of its schedule file:
    // a line break would split it, a NUL would end the file there.
    if (message.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return "holds a line break or a NUL byte";
    // An add is "1,,entry" and a delete is "2,position,entry", with an entry of 7 fields. So a
    // valid message splits into 9 fields, e.g. "2,5,a,b,c,d,e,f,g".
    const std::vector<std::string> f = CommaTextSplit(message);
    const bool add = f.size() >= 2 && f[0] == "1" && f[1].empty();
    const bool del = f.size() >= 2 && f[0] == "2" && ParseNumber(f[1], 0, 999999999).has_value();
    if (!add && !del) return "not an add (1,,entry) or a delete (2,position,entry)";
    if (f.size() != 9) return "its entry has " + std::to_string(f.size() - 2) + " fields, not 7";
    // A delete is accepted on its form alone; its entry is not parsed.
    if (del) return {};
    // Skips the leading "1,," so that only the entry goes to ParseDayList.
    const std::string entry(message.substr(3));
    try {
        TDayList items;
        // Only the exception matters here. The parsed items are thrown away, and a failure becomes
        // the refusal reason.
        ParseDayList(std::vector<std::string>{entry}, items);
    } catch (const EConvertError& e) {
        return "its entry does not read (" + e.Message() + ")";
    }
    // The message calls the fields at indexes 2 and 3 years, and each must be 1 to 9999.
    for (int year : {2, 3})
        if (!ParseNumber(f[year], 1, 9999)) return "its entry's year '" + f[year] + "' is not 1 to 9999";
    return {};
}

// A bucket starts full, so a new sender may send its whole burst at once. One message is worth
// kUnit tokens.
TTokenBucket::TTokenBucket(int burst, int perMinute, int64_t nowMs)
    : Capacity(int64_t{burst} * kUnit), PerMinute(perMinute), Tokens(Capacity), At(nowMs) {}

void TTokenBucket::Refill(int64_t nowMs) {
    // Each elapsed millisecond adds PerMinute tokens, up to Capacity. A clock reading earlier than
    // At adds nothing.
    if (nowMs > At) Tokens = std::min(Capacity, Tokens + (nowMs - At) * PerMinute);
    // At never moves backwards, so a later reading cannot add the same span twice.
    At = std::max(At, nowMs);
}

// True when at least one message's worth is held. It does not spend any tokens.
bool TTokenBucket::Ready(int64_t nowMs) {
    Refill(nowMs);
    return Tokens >= kUnit;
}

// A full bucket means its sender has been quiet long enough to have lost nothing. The header
// forgets address buckets in that state.
bool TTokenBucket::Full(int64_t nowMs) {
    Refill(nowMs);
    return Tokens >= Capacity;
}

// Builds the message a user sees when listening fails, with advice fitted to the cause. Detail is
// used only for failures of no known kind.
std::string BindFailureMessage(TBindFailure failure, uint32_t address, uint16_t port,
                               std::string_view program, std::string_view detail) {
    const std::string where = FormatIPv4(address) + ":" + std::to_string(port);
    const std::string head = "cannot listen on " + where + ": ";
    const std::string other = " or choose another port with --listen " + FormatIPv4(address) +
                              ":PORT (and give every client the same port in its settings)";
    switch (failure) {
    case TBindFailure::AccessDenied:
        // Only ports 1 to 1023 are privileged; port 0 falls through to the plain permission
        // message.
        if (port != 0 && port < 1024)
            return head + "permission denied. A port below 1024 needs privilege: run the server as root, "
                          "grant it with `sudo setcap cap_net_bind_service=+ep " + std::string(program) +
                   "`, allow low ports with `sudo sysctl net.ipv4.ip_unprivileged_port_start=" +
                   std::to_string(port) + "`," + other + ".";
        return head + "permission denied;" + other + ".";
    case TBindFailure::AddressInUse:
        return head + "the port is in use (another server, perhaps another kuralo-server, listens there). "
                      "Stop that server," + other + ".";
    case TBindFailure::AddressNotAvailable:
        return head + FormatIPv4(address) + " is not an address of this machine. Use one of its own addresses, "
                      "0.0.0.0 for all of them, or 127.0.0.1 for this machine only.";
    case TBindFailure::Other:
        break;
    }
    return head + std::string(detail);
}

// Answers a line to log only for the first refusal of an address. Later refusals are counted
// silently, and Due reports them.
std::optional<std::string> TRefusalLog::Refused(uint32_t address, const std::string& who, const std::string& why,
                                                int64_t nowMs) {
    auto it = Counts.find(address);
    // Once MaxAddresses addresses are tracked, a new address is pooled into Others and not logged.
    // This bounds the memory however many addresses are refused.
    if (it == Counts.end() && Counts.size() >= MaxAddresses) {
        if (!Others) Others = TCount{nowMs, 0, {}};
        ++Others->Count;
        Others->Why = why;
        return std::nullopt;
    }
    if (it != Counts.end()) {
        ++it->second.Count;
        it->second.Why = why;
        return std::nullopt;
    }
    // The count starts at 0 because this first refusal is logged now; Count holds only the
    // refusals after it.
    Counts.emplace(address, TCount{nowMs, 0, why});
    return "refused " + who + ": " + why + " (further refusals of " + FormatIPv4(address) +
           " are counted, once a minute)";
}

std::string TRefusalLog::CountLine(uint32_t address, const TCount& count) const {
    const std::string from = &count == &*Others ? "other addresses" : FormatIPv4(address);
    return "refused " + std::to_string(count.Count) + " more connection" + (count.Count == 1 ? "" : "s") +
           " from " + from + " (the last: " + count.Why + ")";
}

// Reports each address whose period has passed, or all of them when all is set. Example: a refusal
// at t=0 is logged at once; two more follow; at t=PeriodMs a line says "refused 2 more
// connections". A new period then begins, and if it stays quiet the address is dropped.
std::vector<std::string> TRefusalLog::Due(int64_t nowMs, bool all) {
    std::vector<std::string> lines;
    for (auto it = Counts.begin(); it != Counts.end();) {
        TCount& count = it->second;
        if (!all && nowMs < count.Since + PeriodMs) {
            ++it;
            continue;
        }
        // Quiet for a whole period: its next refusal is news again.
        if (count.Count == 0) {
            // Dropping a quiet address means that its next refusal is logged in full again.
            it = Counts.erase(it);
            continue;
        }
        lines.push_back(CountLine(it->first, count));
        // The period restarts at this moment with a count of zero, and the reason is cleared.
        count = TCount{nowMs, 0, {}};
        ++it;
    }
    // The pooled entry is removed after it is reported, and a later refusal from an untracked
    // address starts it anew.
    if (Others && (all || nowMs >= Others->Since + PeriodMs)) {
        lines.push_back(CountLine(0, *Others));
        Others.reset();
    }
    return lines;
}

// The earliest time at which Due has anything to do; empty when nothing is tracked, so no timer is
// needed.
std::optional<int64_t> TRefusalLog::NextDue() const {
    std::optional<int64_t> next;
    auto consider = [&](const TCount& count) {
        if (!next || count.Since + PeriodMs < *next) next = count.Since + PeriodMs;
    };
    for (const auto& [address, count] : Counts) consider(count);
    if (Others) consider(*Others);
    return next;
}
