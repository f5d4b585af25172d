/*
 * Keeps the office schedule's change history as an append-only file of checked lines and reads it
 * back with a filter. Each record becomes one TAB-separated line, with its fields escaped, its
 * time in a fixed UTC form and an FNV-1a check value; ParseRecordLine undoes exactly that and
 * names why a line does not read. A THistory must be opened before Append: Open cuts away an
 * unsynced tail, records the byte size of whole records and the highest number, and Append numbers
 * new records after that, writes and syncs them, or truncates back to that size. Read is static
 * and reads the file on its own, up to its last line end.
 */
#include "server/office/History.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "server/office/Secrets.h"

namespace {

constexpr std::string_view kHeader = "kuralo-history 1";

// The standard 32-bit FNV-1a offset basis and prime.
uint32_t Fnv1a(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

// After escaping, no field holds a TAB, CR, LF or NUL, so splitting a line at TABs always finds
// the field boundaries; the doubled backslash keeps Unescape unambiguous.
std::string Escape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A lone backslash at the end, or one before any other character, means the field is
        // damaged.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case '0': out += '\0'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

std::string FormatTime(int64_t ms) {
    // Rounds down for times before 1970: -1 ms gives seconds -1 and a millisecond part of 999,
    // written 1969-12-31T23:59:59.999Z.
    const int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;  // floor
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms - seconds * 1000));
    return text;
}

std::optional<int64_t> ParseTime(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SS.mmmZ" is always 24 characters.
    if (text.size() != 24) return std::nullopt;
    std::tm utc{};
    int ms = 0;
    const std::string s(text);
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &ms) != 7)
        return std::nullopt;
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const int64_t value = int64_t{::timegm(&utc)} * 1000 + ms;
    // Strict: only what FormatTime writes reads back.
    if (FormatTime(value) != text) return std::nullopt;
    return value;
}

// Indexed by THistoryOp and TWho::TKind, so their order must match the declaration order of those
// enums; the text is what the file and the protocol carry.
const char* const kOps[] = {"add", "delete", "modify"};
const char* const kKinds[] = {"account", "older", "client"};

std::string RecordLine(const THistoryRecord& r) {
    const std::string body = std::to_string(r.Number) + "\t" + FormatTime(r.TimeMs) + "\t" + kKinds[r.Who.Kind] +
                             "\t" + Escape(r.Who.Name) + "\t" + kOps[static_cast<int>(r.Op)] + "\t" + Escape(r.Old) +
                             "\t" + Escape(r.New);
    char check[16];
    // The check covers the body without its trailing TAB; ParseRecordLine hashes the same bytes by
    // dropping the last field and its TAB.
    std::snprintf(check, sizeof check, "\t%08x\n", Fnv1a(body));
    return body + check;
}

// The record of one line, or why it does not read.
std::optional<THistoryRecord> ParseRecordLine(std::string_view line, std::string& why) {
    std::vector<std::string_view> f;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    if (f.size() != 8) {
        why = "欄が " + std::to_string(f.size()) + " 個あります。8 個のはずです";
        return std::nullopt;
    }
    char check[9];
    std::snprintf(check, sizeof check, "%08x", Fnv1a(line.substr(0, line.size() - f[7].size() - 1)));
    if (f[7] != check) {
        why = "検査値が合いません。行が書き換えられたか壊れています";
        return std::nullopt;
    }
    THistoryRecord r;
    // The number must be all digits, use the whole field and not be 0, since 0 means "not yet
    // appended".
    const auto [end, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), r.Number);
    const std::optional<int64_t> time = ParseTime(f[1]);
    int kind = -1, op = -1;
    for (int i = 0; i < 3; ++i) {
        if (f[2] == kKinds[i]) kind = i;
        if (f[4] == kOps[i]) op = i;
    }
    const std::optional<std::string> who = Unescape(f[3]), old = Unescape(f[5]), now = Unescape(f[6]);
    if (ec != std::errc() || end != f[0].data() + f[0].size() || r.Number == 0 || !time || kind < 0 || op < 0 ||
        !who || !old || !now) {
        why = "欄の形が違います";
        return std::nullopt;
    }
    r.TimeMs = *time;
    r.Who = {static_cast<TWho::TKind>(kind), *who};
    r.Op = static_cast<THistoryOp>(op);
    r.Old = *old;
    r.New = *now;
    return r;
}

// The default SinceMs (INT64_MIN) and empty Who let every record through.
bool Matches(const THistoryRecord& r, const THistoryFilter& filter) {
    return r.TimeMs >= filter.SinceMs && (filter.Who.empty() || r.Who.Name == filter.Who);
}

// Lines end at LF alone: a CR in a damaged line stays in that line, so
// the line numbers reported are the file's own.
std::vector<std::string_view> SplitAtLf(std::string_view text) {
    std::vector<std::string_view> lines;
    // Callers pass text cut just after its last LF, so no empty last line is produced; lines[0] is
    // the header.
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

std::string DamageText(const std::string& file, std::size_t line, const std::string& why) {
    return "ファイル " + file + " の " + std::to_string(line) + " 行目が読めません (" + why + ")";
}

// Reports errno, so callers must keep the failing call's errno intact until here.
[[noreturn]] void Fail(const std::string& what, const std::string& file) {
    throw Exception("変更履歴 " + file + " " + what + ": " + std::strerror(errno));
}

}  // namespace

std::string TWho::Text() const {
    switch (Kind) {
    case Account: return Name;
    case OlderClient: return "older client at " + Name;
    case Client: return "client at " + Name;
    }
    // Reached only for a Kind outside the enum.
    return Name;
}

std::string HistoryOpText(THistoryOp op) {
    return op == THistoryOp::Add ? "追加" : op == THistoryOp::Delete ? "削除" : "修正";
}

// Number stays 0 here; Append sets it.
THistoryRecord HistoryRecordOf(const TSyncChange& made, const TWho& who, int64_t nowMs) {
    THistoryRecord r;
    r.TimeMs = nowMs;
    r.Who = who;
    switch (made.Kind) {
    case TSyncChange::Add: r.Op = THistoryOp::Add; r.New = made.Line; break;
    case TSyncChange::Delete: r.Op = THistoryOp::Delete; r.Old = made.Line; break;
    case TSyncChange::Replace: r.Op = THistoryOp::Modify; r.Old = made.Old; r.New = made.Line; break;
    }
    return r;
}

TSyncHistoryRecord SyncHistoryRecordOf(const THistoryRecord& r) {
    return {r.Number, r.TimeMs, kKinds[r.Who.Kind], kOps[static_cast<int>(r.Op)], r.Who.Name, r.Old, r.New};
}

THistory::THistory(std::string file) : FFile(std::move(file)) {}

THistory::~THistory() {
    if (FFd >= 0) ::close(FFd);
}

void THistory::Open() {
    // Creates the file whole (header only, owner-only access) so a crash cannot leave it half
    // made.
    if (!FileExists(FFile)) WriteFileAtomic(FFile, std::string(kHeader) + "\n", 0600);
    // O_APPEND puts every write at the end, wherever another reader or writer stands.
    FFd = ::open(FFile.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (FFd < 0) Fail("を開けません", FFile);
    const std::string text = ReadWholeFile(FFile);
    // What follows the last line end was never synced: a crash cut it off.
    const std::size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    // Checked before truncating, so a file that is no history is never cut.
    if (!text.starts_with(std::string(kHeader) + "\n")) {
        ::close(FFd);
        FFd = -1;
        throw Exception("ファイル " + FFile + " は変更履歴ではありません (1 行目が「" + std::string(kHeader) +
                        "」ではありません)。--data の指定を確かめるか、このファイルを別の名前に移してください");
    }
    if (whole < text.size()) {
        if (::ftruncate(FFd, static_cast<off_t>(whole)) != 0 || ::fdatasync(FFd) != 0) Fail("を切り詰められません", FFile);
    }
    FSize = static_cast<off_t>(whole);
    FDamage.clear();
    const std::vector<std::string_view> lines = SplitAtLf(std::string_view(text).substr(0, whole));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string why;
        if (const std::optional<THistoryRecord> r = ParseRecordLine(lines[i], why))
            FLast = std::max(FLast, r->Number);
        else
            FDamage.push_back(DamageText(FFile, i + 1, why));
    }
}

void THistory::Append(std::vector<THistoryRecord>& records) {
    if (FFd < 0) throw Exception("変更履歴 " + FFile + " が開かれていません");
    std::string text;
    // Records are numbered from LastNumber + 1, one buffer for all, so one write loop and one sync
    // cover them.
    uint64_t number = FLast;
    for (THistoryRecord& r : records) {
        r.Number = ++number;
        text += RecordLine(r);
    }
    const char* p = text.data();
    std::size_t left = text.size();
    auto undo = [&](const char* what) {
        // A part of a record is no record: cut it off, so the next starts a line.
        const int saved = errno;
        // FSize is the size before this call, so the cut removes exactly what this call wrote.
        [[maybe_unused]] const int cut = ::ftruncate(FFd, FSize);
        // Put back so Fail reports the write's error, not ftruncate's.
        errno = saved;
        // Numbers go back to 0, so the caller sees that none of the records was appended.
        for (THistoryRecord& r : records) r.Number = 0;
        Fail(what, FFile);
    };
    while (left > 0) {
        const ssize_t n = ::write(FFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes would loop forever; it is reported as a full disk.
            if (n == 0) errno = ENOSPC;
            undo("に書き込めません");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fdatasync(FFd) != 0) undo("をディスクに書き込めません");
    // Size and number change only after the sync has succeeded.
    FSize += static_cast<off_t>(text.size());
    FLast = number;
}

THistory::TRead THistory::Read(const std::string& file, const THistoryFilter& filter) {
    TRead result;
    const std::string text = ReadWholeFile(file);
    if (!text.starts_with(std::string(kHeader) + "\n"))
        throw Exception("ファイル " + file + " は変更履歴ではありません (1 行目が「" + std::string(kHeader) + "」ではありません)");
    // The header check above guarantees an LF, so the bytes after the last LF (a line still being
    // written) are left out.
    const std::size_t whole = text.rfind('\n') + 1;
    const std::vector<std::string_view> lines = SplitAtLf(std::string_view(text).substr(0, whole));
    std::deque<THistoryRecord> kept;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string why;
        std::optional<THistoryRecord> r = ParseRecordLine(lines[i], why);
        if (!r) {
            result.Damage.push_back(DamageText(file, i + 1, why));
            continue;
        }
        if (!Matches(*r, filter)) continue;
        kept.push_back(std::move(*r));
        // Keeps a window of the last matches: with Last = 2 and matches numbered 5, 6 and 7, 5 is
        // dropped and 6 and 7 are returned.
        if (filter.Last > 0 && kept.size() > filter.Last) kept.pop_front();
    }
    result.Records.assign(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    return result;
}
