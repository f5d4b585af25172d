#include "net/SyncProtocol.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::optional<uint64_t> Number(std::string_view text) {
    uint64_t n = 0;
    if (text.empty() || text.size() > 19) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// "word rest": the first space-separated word and what follows it.
std::pair<std::string_view, std::string_view> Word(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return {text, {}};
    return {text.substr(0, space), text.substr(space + 1)};
}

// "n old+new": old is n bytes.
std::string PairText(const TSyncChange& change) {
    return std::to_string(change.Old.size()) + " " + change.Old + change.Line;
}

std::optional<TSyncChange> ParsePair(std::string_view text) {
    const auto [n, rest] = Word(text);
    const std::optional<uint64_t> size = Number(n);
    if (!size || *size > rest.size() || rest.size() == text.size()) return std::nullopt;
    TSyncChange c{TSyncChange::Replace, std::string(rest.substr(*size)), std::string(rest.substr(0, *size))};
    if (c.Line.empty() || c.Old.empty()) return std::nullopt;
    return c;
}

// The change after its kind letter: "line", or "n old+new" for a replace.
std::optional<TSyncChange> ParseChange(char kind, std::string_view text) {
    if (kind == 'R') return ParsePair(text);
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

std::string HelloMessage(std::string_view epoch, uint64_t seq) {
    return std::string(kHelloPrefix) + std::to_string(kSyncVersion) + "," + std::string(epoch) + "," +
           std::to_string(seq) + "\n";
}

std::optional<THello> ParseHello(std::string_view line) {
    if (line.substr(0, kHelloPrefix.size()) != kHelloPrefix) return std::nullopt;
    line.remove_prefix(kHelloPrefix.size());
    const std::size_t a = line.find(','), b = line.find(',', a == std::string_view::npos ? a : a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) return std::nullopt;
    const auto version = Number(line.substr(0, a));
    const auto seq = Number(line.substr(b + 1));
    const std::string_view epoch = line.substr(a + 1, b - a - 1);
    if (!version || *version == 0 || !seq || epoch.size() > 64) return std::nullopt;
    for (char c : epoch)
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    return THello{static_cast<int>(std::min<uint64_t>(*version, 1000)), std::string(epoch), *seq};
}

std::string RequestRecord(const TSyncChange& change) {
    return std::string(1, KindLetter(change.Kind)) + " " + ChangeText(change) + "\n";
}

std::optional<TSyncChange> ParseRequest(std::string_view line) {
    if (line.size() < 2 || line[1] != ' ') return std::nullopt;
    return ParseChange(line[0], line.substr(2));
}

std::string BatchRecord(const std::vector<std::string>& entryLines) {
    std::vector<TSyncChange> adds;
    adds.reserve(entryLines.size());
    for (const std::string& line : entryLines) adds.push_back({TSyncChange::Add, line, {}});
    return BatchRecord(adds);
}

std::string BatchRecord(const std::vector<TSyncChange>& changes) {
    std::string text = "B " + std::to_string(changes.size()) + "\n";
    for (const TSyncChange& change : changes) text += RequestRecord(change);
    return text;
}

std::optional<std::size_t> ParseBatchHead(std::string_view line) {
    if (line.substr(0, 2) != "B ") return std::nullopt;
    const std::optional<uint64_t> n = Number(line.substr(2));
    if (!n) return std::nullopt;
    return static_cast<std::size_t>(*n);
}

std::string HelloRecord(std::string_view epoch) {
    return "HELLO " + std::to_string(kSyncVersion) + " " + std::string(epoch) + "\n";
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

std::optional<TSyncRecord> ParseRecord(std::string_view line) {
    TSyncRecord r;
    if (line.rfind("L ", 0) == 0) {
        r.Kind = TSyncRecord::Line;
        r.Text = line.substr(2);
        return r;
    }
    const auto [kind, rest] = Word(line);
    if (kind == "HELLO") {
        const auto [version, epoch] = Word(rest);
        if (!Number(version) || epoch.empty()) return std::nullopt;
        r.Text = epoch;
        return r;
    }
    if (kind == "X") {
        r.Kind = TSyncRecord::Refused;
        r.Text = rest;
        return r;
    }
    if (kind.size() != 1) return std::nullopt;
    const auto [seqText, tail] = Word(rest);
    const std::optional<uint64_t> seq = Number(seqText);
    if (!seq) return std::nullopt;
    r.Seq = *seq;
    if (kind == "Y") {
        r.Kind = TSyncRecord::InStep;
        return tail.empty() ? std::optional(r) : std::nullopt;
    }
    if (kind == "W") {
        const std::optional<uint64_t> count = Number(tail);
        if (!count) return std::nullopt;
        r.Kind = TSyncRecord::Whole;
        r.Count = static_cast<std::size_t>(*count);
        return r;
    }
    std::optional<TSyncChange> change = ParseChange(kind[0], tail);
    if (!change) return std::nullopt;
    r.Kind = TSyncRecord::Changed;
    r.Change = std::move(*change);
    return r;
}

std::vector<std::string> TLineSplitter::Feed(std::string_view bytes) {
    std::vector<std::string> lines;
    if (Overflow) return lines;
    std::size_t from = 0;
    for (std::size_t at; (at = bytes.find('\n', from)) != std::string_view::npos; from = at + 1) {
        if (Held.size() + (at - from) > MaxLine) {
            Overflow = true;
            return lines;
        }
        Held.append(bytes.substr(from, at - from));
        lines.push_back(std::move(Held));
        Held.clear();
    }
    Held.append(bytes.substr(from));
    if (Held.size() > MaxLine) Overflow = true;
    return lines;
}
