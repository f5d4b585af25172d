/*
 * Builds and reads the text records of the synced protocol, one line each: the program's hello,
 * its change requests and batches, the server's records, and in version 2 the log-in, auth answers
 * and history lines. Each writer has a matching parser that returns nothing when a line does not
 * read, so a receiver can tell a damaged or unknown line from a record. Parsers take lines already
 * cut by TLineSplitter, without their LF. They share Number and Word to read decimal counts and
 * space-separated fields.
 */
#include "net/SyncProtocol.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// The longest wait a NO wait carries, a day: a server that names more (a
// damaged or hostile one) is taken to mean this long.
constexpr uint64_t kMostWaitSeconds = 24 * 60 * 60;

// Reads a whole string of decimal digits. At most 19 digits are taken, which always fits in
// uint64_t, so from_chars cannot overflow. A sign, a blank or a trailing character makes it
// nothing.
std::optional<uint64_t> Number(std::string_view text) {
    uint64_t n = 0;
    if (text.empty() || text.size() > 19) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// "word rest": the first space-separated word and what follows it.
std::pair<std::string_view, std::string_view> Word(std::string_view text) {
    // Splits at the first space only: "A 5 x y" gives "A" and "5 x y". With no space, the whole
    // text is the word and the rest is empty.
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return {text, {}};
    return {text.substr(0, space), text.substr(space + 1)};
}

// "n old+new": old is n bytes.
std::string PairText(const TSyncChange& change) {
    // The byte count of Old lets the parser cut where the new line starts, even when either line
    // holds spaces: Old "abc" and Line "xyz" give "3 abcxyz".
    return std::to_string(change.Old.size()) + " " + change.Old + change.Line;
}

std::optional<TSyncChange> ParsePair(std::string_view text) {
    const auto [n, rest] = Word(text);
    const std::optional<uint64_t> size = Number(n);
    // The count may not exceed the bytes after it. For "3 abcxyz", Old is the first 3 bytes,
    // "abc", and the new line is the rest, "xyz".
    if (!size || *size > rest.size() || rest.size() == text.size()) return std::nullopt;
    TSyncChange c{TSyncChange::Replace, std::string(rest.substr(*size)), std::string(rest.substr(0, *size))};
    // Both lines must be non-empty, so "3 abc" with nothing after the old line is refused.
    if (c.Line.empty() || c.Old.empty()) return std::nullopt;
    return c;
}

// The change after its kind letter: "line", or "n old+new" for a replace.
std::optional<TSyncChange> ParseChange(char kind, std::string_view text) {
    if (kind == 'R') return ParsePair(text);
    // Add and delete must carry a non-empty line; any kind letter other than A, D or R is nothing.
    if (text.empty() || (kind != 'A' && kind != 'D')) return std::nullopt;
    return TSyncChange{kind == 'A' ? TSyncChange::Add : TSyncChange::Delete, std::string(text), {}};
}

char KindLetter(TSyncChange::TKind kind) {
    return kind == TSyncChange::Add ? 'A' : kind == TSyncChange::Delete ? 'D' : 'R';
}

std::string ChangeText(const TSyncChange& change) {
    return change.Kind == TSyncChange::Replace ? PairText(change) : change.Line;
}

}  // namespace

// With epoch "e1", seq 42 and version 2, the hello is kHelloPrefix followed by "2,e1,42" and an
// LF.
std::string HelloMessage(std::string_view epoch, uint64_t seq, int version) {
    return std::string(kHelloPrefix) + std::to_string(version) + "," + std::string(epoch) + "," +
           std::to_string(seq) + "\n";
}

std::optional<THello> ParseHello(std::string_view line) {
    if (line.substr(0, kHelloPrefix.size()) != kHelloPrefix) return std::nullopt;
    line.remove_prefix(kHelloPrefix.size());
    // The second comma is searched after the first. If the first is missing, a stays npos and the
    // check below refuses the line.
    const std::size_t a = line.find(','), b = line.find(',', a == std::string_view::npos ? a : a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) return std::nullopt;
    const auto version = Number(line.substr(0, a));
    const auto seq = Number(line.substr(b + 1));
    // The epoch lies between the two commas and may be empty. A third comma would fall into the
    // seq field and make it unreadable.
    const std::string_view epoch = line.substr(a + 1, b - a - 1);
    // Version 0 is refused, and the epoch must be at most 64 letters or digits.
    if (!version || *version == 0 || !seq || epoch.size() > 64) return std::nullopt;
    for (char c : epoch)
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    // Capping the version at 1000 keeps the cast to int in range whatever the peer sends.
    return THello{static_cast<int>(std::min<uint64_t>(*version, 1000)), std::string(epoch), *seq};
}

std::string RequestRecord(const TSyncChange& change) {
    return std::string(1, KindLetter(change.Kind)) + " " + ChangeText(change) + "\n";
}

// A request is its kind letter, one space and the change text, so "A x" reads as an add of "x"
// while "Ax" is nothing.
std::optional<TSyncChange> ParseRequest(std::string_view line) {
    if (line.size() < 2 || line[1] != ' ') return std::nullopt;
    return ParseChange(line[0], line.substr(2));
}

// Plain entry lines become a batch of adds, written by the overload below.
std::string BatchRecord(const std::vector<std::string>& entryLines) {
    std::vector<TSyncChange> adds;
    adds.reserve(entryLines.size());
    for (const std::string& line : entryLines) adds.push_back({TSyncChange::Add, line, {}});
    return BatchRecord(adds);
}

std::string BatchRecord(const std::vector<TSyncChange>& changes) {
    // The head counts the request lines that follow, e.g. "B 2" and then two of them.
    std::string text = "B " + std::to_string(changes.size()) + "\n";
    for (const TSyncChange& change : changes) text += RequestRecord(change);
    return text;
}

std::optional<std::size_t> ParseBatchHead(std::string_view line) {
    // Only the count is read here; no limit such as kMaxBatch is applied.
    if (line.substr(0, 2) != "B ") return std::nullopt;
    const std::optional<uint64_t> n = Number(line.substr(2));
    if (!n) return std::nullopt;
    return static_cast<std::size_t>(*n);
}

std::string HelloRecord(std::string_view epoch, int version) {
    return "HELLO " + std::to_string(version) + " " + std::string(epoch) + "\n";
}
std::string WholeRecord(uint64_t seq, std::size_t lines) {
    return "W " + std::to_string(seq) + " " + std::to_string(lines) + "\n";
}
std::string LineRecord(std::string_view entryLine) { return "L " + std::string(entryLine) + "\n"; }
std::string InStepRecord(uint64_t seq) { return "Y " + std::to_string(seq) + "\n"; }
std::string ChangeRecord(uint64_t seq, const TSyncChange& change) {
    return std::string(1, KindLetter(change.Kind)) + " " + std::to_string(seq) + " " + ChangeText(change) + "\n";
}
std::string RefusedRecord(std::string_view why) { return "X " + std::string(why) + "\n"; }

// L is checked before the first word is cut because an entry line may hold spaces. It is kept
// whole after "L ".
std::optional<TSyncRecord> ParseRecord(std::string_view line) {
    TSyncRecord r;
    if (line.rfind("L ", 0) == 0) {
        r.Kind = TSyncRecord::Line;
        r.Text = line.substr(2);
        return r;
    }
    const auto [kind, rest] = Word(line);
    // HELLO leaves Kind at its default, Hello. The epoch is everything after the version word and
    // must not be empty.
    if (kind == "HELLO") {
        const auto [version, epoch] = Word(rest);
        const std::optional<uint64_t> number = Number(version);
        if (!number || epoch.empty()) return std::nullopt;
        r.Version = static_cast<int>(std::min<uint64_t>(*number, 1000));
        r.Text = epoch;
        return r;
    }
    // A refusal keeps the rest of the line, which may be empty, as its reason.
    if (kind == "X") {
        r.Kind = TSyncRecord::Refused;
        r.Text = rest;
        return r;
    }
    // Every other record is one letter followed by a sequence number: "Y 7", "W 7 120", "A 8
    // line".
    if (kind.size() != 1) return std::nullopt;
    const auto [seqText, tail] = Word(rest);
    const std::optional<uint64_t> seq = Number(seqText);
    if (!seq) return std::nullopt;
    r.Seq = *seq;
    if (kind == "Y") {
        r.Kind = TSyncRecord::InStep;
        // Y must carry nothing after its number.
        return tail.empty() ? std::optional(r) : std::nullopt;
    }
    if (kind == "W") {
        // W's tail is its line count alone; the L records that follow are parsed one by one as
        // Line records.
        const std::optional<uint64_t> count = Number(tail);
        if (!count) return std::nullopt;
        r.Kind = TSyncRecord::Whole;
        r.Count = static_cast<std::size_t>(*count);
        return r;
    }
    // What is left must be a change, A, D or R, read like a request after its sequence number.
    std::optional<TSyncChange> change = ParseChange(kind[0], tail);
    if (!change) return std::nullopt;
    r.Kind = TSyncRecord::Changed;
    r.Change = std::move(*change);
    return r;
}

// Once Overflow is set, every later call returns nothing, since the stream can no longer be cut at
// a known boundary.
std::vector<std::string> TLineSplitter::Feed(std::string_view bytes) {
    std::vector<std::string> lines;
    if (Overflow) return lines;
    std::size_t from = 0;
    for (std::size_t at; (at = bytes.find('\n', from)) != std::string_view::npos; from = at + 1) {
        // A line is refused before it is appended. With MaxLine 4, two bytes held and "cde\n"
        // arriving, 2 + 3 exceeds 4 and the call stops, returning only the lines completed before
        // it.
        if (Held.size() + (at - from) > MaxLine) {
            Overflow = true;
            return lines;
        }
        Held.append(bytes.substr(from, at - from));
        // The held bytes move into the result; clear then puts the moved-from string back to a
        // known empty state.
        lines.push_back(std::move(Held));
        Held.clear();
    }
    // Bytes after the last LF wait for the next call. A tail already longer than MaxLine sets
    // Overflow without waiting for its end.
    Held.append(bytes.substr(from));
    if (Held.size() > MaxLine) Overflow = true;
    return lines;
}

// ---- version 2 ----

namespace {

bool HasLineBreakOrNul(std::string_view text) {
    // The explicit length of 3 keeps the NUL in the set; a plain literal would stop before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool NoBlanks(std::string_view text) {
    // True for a single non-empty word with no space, tab, CR, LF or NUL. This is the test for
    // names, tokens and other one-word fields.
    return !text.empty() && text.find_first_of(" \t") == std::string_view::npos && !HasLineBreakOrNul(text);
}

}  // namespace

std::string LoginRecord(TLoginMode mode, bool secure) {
    return std::string("LOGIN ") + (mode == TLoginMode::Required ? "required" : "optional") +
           (secure ? " secure" : " insecure") + "\n";
}

std::optional<TLoginOffer> ParseLoginRecord(std::string_view line) {
    const auto [kind, rest] = Word(line);
    if (kind != "LOGIN") return std::nullopt;
    const auto [mode, secure] = Word(rest);
    // Word cuts only at the first space, so an extra word stays in the secure field and the line
    // is refused.
    if ((mode != "optional" && mode != "required") || (secure != "secure" && secure != "insecure"))
        return std::nullopt;
    return TLoginOffer{mode == "required" ? TLoginMode::Required : TLoginMode::Optional, secure == "secure"};
}

std::string AuthRecord(const TAuthRequest& request) {
    // A token is one word, while a password follows the name and may hold spaces.
    return request.Kind == TAuthRequest::Token ? "AUTH T " + request.Secret + "\n"
                                                : "AUTH P " + request.Name + " " + request.Secret + "\n";
}

// Matches a bare "AUTH" as well, so a malformed AUTH is still recognised and can be refused whole.
bool IsAuthRecord(std::string_view line) { return line == "AUTH" || line.starts_with("AUTH "); }

std::optional<TAuthRequest> ParseAuthRecord(std::string_view line) {
    if (!line.starts_with("AUTH ")) return std::nullopt;
    const auto [kind, rest] = Word(line.substr(5));
    TAuthRequest r;
    if (kind == "T") {
        // A token must be a single word without blanks or line breaks.
        if (!NoBlanks(rest)) return std::nullopt;
        r.Kind = TAuthRequest::Token;
        r.Secret = rest;
        return r;
    }
    if (kind != "P") return std::nullopt;
    // The name ends at the first space after P. All that follows, spaces included, is the
    // password, which must be non-empty and free of CR, LF and NUL.
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    r.Name = rest.substr(0, space);
    r.Secret = rest.substr(space + 1);
    if (!NoBlanks(r.Name) || r.Secret.empty() || HasLineBreakOrNul(r.Secret)) return std::nullopt;
    return r;
}

std::string AuthAnswerRecord(const TAuthAnswer& a) {
    // For example "OK u1 member - t9", or "OK u1 read-only admin" with no token.
    if (a.Ok)
        return "OK " + a.Name + (a.Member ? " member" : " read-only") + (a.Admin ? " admin" : " -") +
               (a.Token.empty() ? "" : " " + a.Token) + "\n";
    // Only a wait carries seconds, as in "NO wait 30"; other reasons are a single word.
    return "NO " + a.Why + (a.Why == "wait" ? " " + std::to_string(a.WaitSeconds) : "") + "\n";
}

std::optional<TAuthAnswer> ParseAuthAnswer(std::string_view line) {
    const auto [kind, rest] = Word(line);
    TAuthAnswer a;
    if (kind == "NO") {
        // Any non-empty word is taken as the reason. Words after it are ignored unless the reason
        // is wait.
        const auto [why, seconds] = Word(rest);
        if (why.empty()) return std::nullopt;
        a.Why = why;
        if (why == "wait") {
            const std::optional<uint64_t> n = Number(seconds);
            if (!n) return std::nullopt;
            // A wait longer than kMostWaitSeconds is cut down to it.
            a.WaitSeconds = static_cast<int64_t>(std::min(*n, kMostWaitSeconds));
        }
        return a;
    }
    if (kind != "OK") return std::nullopt;
    const auto [name, tail] = Word(rest);
    const auto [role, tail2] = Word(tail);
    // The fourth field is everything after the admin word. It is optional, but when present it
    // must be one blank-free word.
    const auto [admin, token] = Word(tail2);
    if (!NoBlanks(name) || (role != "member" && role != "read-only") || (admin != "admin" && admin != "-") ||
        (!token.empty() && !NoBlanks(token)))
        return std::nullopt;
    a.Ok = true;
    a.Name = name;
    a.Member = role == "member";
    a.Admin = admin == "admin";
    a.Token = token;
    return a;
}

std::string HistoryRequest(std::size_t count) { return "H " + std::to_string(count) + "\n"; }

std::optional<std::size_t> ParseHistoryRequest(std::string_view line) {
    if (!line.starts_with("H ")) return std::nullopt;
    const std::optional<uint64_t> n = Number(line.substr(2));
    // A request must ask for between 1 and kMaxHistoryAsked records; 0 is refused.
    if (!n || *n == 0 || *n > kMaxHistoryAsked) return std::nullopt;
    return static_cast<std::size_t>(*n);
}

std::string HistoryHeadRecord(std::size_t count) { return "HISTORY " + std::to_string(count) + "\n"; }

std::optional<std::size_t> ParseHistoryHead(std::string_view line) {
    if (!line.starts_with("HISTORY ")) return std::nullopt;
    const std::optional<uint64_t> n = Number(line.substr(8));
    // Unlike the request, the head may announce 0 records.
    if (!n || *n > kMaxHistoryAsked) return std::nullopt;
    return static_cast<std::size_t>(*n);
}

std::optional<std::string> HistoryLineRecord(const TSyncHistoryRecord& r) {
    for (std::string_view field : {std::string_view(r.Who), std::string_view(r.Old), std::string_view(r.New)})
        if (field.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    if (!NoBlanks(r.Kind) || !NoBlanks(r.Op)) return std::nullopt;
    // With Who "u1", Old "ab" and New "cd", the tail reads "2 2 u1abcd": two bytes of who, two of
    // old, and new is all the rest.
    return "h " + std::to_string(r.Number) + " " + std::to_string(r.TimeMs) + " " + r.Kind + " " + r.Op + " " +
           std::to_string(r.Who.size()) + " " + std::to_string(r.Old.size()) + " " + r.Who + r.Old + r.New + "\n";
}

std::optional<TSyncHistoryRecord> ParseHistoryLine(std::string_view line) {
    if (!line.starts_with("h ")) return std::nullopt;
    std::string_view rest = line.substr(2);
    std::string_view fields[6];
    // The six leading fields are read as words, and each must be non-empty.
    for (std::string_view& field : fields) {
        const auto [word, tail] = Word(rest);
        if (word.empty()) return std::nullopt;
        field = word;
        rest = tail;
    }
    TSyncHistoryRecord r;
    const std::optional<uint64_t> number = Number(fields[0]), who = Number(fields[4]), old = Number(fields[5]);
    int64_t ms = 0;
    // The time is read as a signed number, unlike the other counts.
    const auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), ms);
    // The old length is checked against the bytes left after who only once who is known to fit, so
    // the subtraction cannot wrap.
    if (!number || !who || !old || error != std::errc() || end != fields[1].data() + fields[1].size() ||
        *who > rest.size() || *old > rest.size() - *who)
        return std::nullopt;
    r.Number = *number;
    r.TimeMs = ms;
    r.Kind = fields[2];
    r.Op = fields[3];
    r.Who = rest.substr(0, *who);
    r.Old = rest.substr(*who, *old);
    // New takes whatever follows who and old, and may be empty.
    r.New = rest.substr(*who + *old);
    return r;
}
