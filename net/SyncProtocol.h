#pragma once
// The synced protocol between our program and our server, spoken after a
// hello. The older protocol (Messages.h) has no terminator and no order of
// its own; this one keeps every copy equal to the server's schedule:
//
//  - The program's first bytes are a hello that a server of the older kind
//    just echoes ("1," + hello), and that the older programs ignore (its
//    operation field is neither 1 nor 2). A program that gets its own hello
//    back stays with the older protocol.
//  - Our server answers with records, one a line (LF; entry lines never hold
//    CR or LF): HELLO, then the whole schedule (W, its L lines) or the
//    changes the program missed, then Y (in step), then every change as it
//    is made. Each change carries the server's sequence number; the program
//    applies them in order and remembers the last one for a reconnect.
//  - The program's requests name an entry by its line, never by a position
//    in its list: add, delete (the first equal line) and replace (a modify,
//    one change).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int kSyncVersion = 1;
// What every hello starts with; the rest is "<version>,<epoch>,<seq>\n".
inline constexpr std::string_view kHelloPrefix = "3,kuralo-sync,";

// The program's hello. Epoch and seq name what it already holds (a
// reconnect); empty epoch: it holds nothing the server knows of.
std::string HelloMessage(std::string_view epoch, uint64_t seq);
struct THello {
    int Version = 0;
    std::string Epoch;  // empty: send the whole schedule
    uint64_t Seq = 0;
};
// The hello's line without its LF; nothing when it is not one.
std::optional<THello> ParseHello(std::string_view line);

// One change to a schedule, as the server made it or as a program asks it.
struct TSyncChange {
    enum TKind { Add, Delete, Replace };
    TKind Kind = Add;
    std::string Line;  // Add, Delete: the entry line; Replace: the new line
    std::string Old;   // Replace: the line it replaces
};

// ---- the program's requests ("A line", "D line", "R n old+new") ----
std::string RequestRecord(const TSyncChange& change);
// Nothing when the line is no request.
std::optional<TSyncChange> ParseRequest(std::string_view line);
// Many adds as one request (an import): "B n", then n add requests. The
// server takes them as one change of the sender's, durable together. A batch
// may also hold deletes (an import taken back), never a replace.
constexpr std::size_t kMaxBatch = 500;
std::string BatchRecord(const std::vector<std::string>& entryLines);
std::string BatchRecord(const std::vector<TSyncChange>& changes);
// The count of a batch's head line; nothing when the line is no batch head.
std::optional<std::size_t> ParseBatchHead(std::string_view line);

// ---- the server's records ----
std::string HelloRecord(std::string_view epoch);                   // HELLO 1 epoch
std::string WholeRecord(uint64_t seq, std::size_t lines);          // W seq count
std::string LineRecord(std::string_view entryLine);                // L line
std::string InStepRecord(uint64_t seq);                            // Y seq
std::string ChangeRecord(uint64_t seq, const TSyncChange& change);  // A/D/R seq ...
// A request the server did not take, and why (a word: "rate", "disk", "entry").
std::string RefusedRecord(std::string_view why);                   // X why

struct TSyncRecord {
    enum TKind { Hello, Whole, Line, InStep, Changed, Refused };
    TKind Kind = Hello;
    uint64_t Seq = 0;        // Whole, InStep, Change
    std::size_t Count = 0;   // Whole: the L records that follow
    std::string Text;        // Hello: the epoch; Line: the entry line; Refused: why
    TSyncChange Change;      // Changed
};
std::optional<TSyncRecord> ParseRecord(std::string_view line);

// Cuts received bytes into lines (without their LF).
class TLineSplitter {
public:
    explicit TLineSplitter(std::size_t maxLine) : MaxLine(maxLine) {}
    // Adds bytes and answers the lines they complete. Overflow turns true
    // (and stays) when a line grows past maxLine without its end.
    std::vector<std::string> Feed(std::string_view bytes);
    bool Overflow = false;
    std::size_t HeldSize() const { return Held.size(); }

private:
    std::size_t MaxLine;
    std::string Held;
};
