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
//  - Version 2 adds, between HELLO and the schedule: STARTTLS (the server
//    speaks TLS: both sides start it on this connection now) and LOGIN (the
//    office has accounts: a change needs a member's log-in). A log-in sends
//    name and password once, or a session token the server gave before; it
//    is answered OK (with a new token after a password) or NO. The program
//    may also ask for the latest records of the history of changes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int kSyncVersion = 2;
// What every hello starts with; the rest is "<version>,<epoch>,<seq>\n".
inline constexpr std::string_view kHelloPrefix = "3,kuralo-sync,";

// The program's hello. Epoch and seq name what it already holds (a
// reconnect); empty epoch: it holds nothing the server knows of.
std::string HelloMessage(std::string_view epoch, uint64_t seq, int version = kSyncVersion);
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
// HELLO version epoch: the version both sides speak (the lower of the two).
std::string HelloRecord(std::string_view epoch, int version = kSyncVersion);
std::string WholeRecord(uint64_t seq, std::size_t lines);          // W seq count
std::string LineRecord(std::string_view entryLine);                // L line
std::string InStepRecord(uint64_t seq);                            // Y seq
std::string ChangeRecord(uint64_t seq, const TSyncChange& change);  // A/D/R seq ...
// A request the server did not take, and why (a word: "rate", "disk", "entry").
std::string RefusedRecord(std::string_view why);                   // X why

struct TSyncRecord {
    enum TKind { Hello, Whole, Line, InStep, Changed, Refused };
    TKind Kind = Hello;
    int Version = 0;         // Hello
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

// ---- version 2: TLS, log-in and the history (each record one line) ----
//
// Server, right after HELLO:
//   STARTTLS                  the server speaks TLS: the program starts it on
//                             this connection at once (nothing else comes in
//                             clear text after this line)
//   LOGIN <mode> <secure>     the office has accounts. mode: "optional" (the
//                             schedule follows at once, read-only until a
//                             log-in) or "required" (nothing follows until
//                             one). secure: "secure" (TLS, or this machine) or
//                             "insecure" (no log-in is taken here: passwords
//                             and tokens never travel in clear over a network)
// Program, at any time after LOGIN:
//   AUTH P <name> <password>  name (UTF-8, no blanks) and the password (UTF-8,
//                             the rest of the line)
//   AUTH T <token>            a session token the server gave before
// Server, to each AUTH:
//   OK <name> <role> <admin|-> [<token>]
//                             logged in; role "member" or "read-only"; a new
//                             session token after a password, to keep
//   NO <why> [<seconds>]      not logged in: "password" (wrong name or
//                             password), "token" (it ended: a new password or
//                             the account removed), "expired" (the session is
//                             too old, or went unused too long), "wait" (too many failures:
//                             seconds to wait), "insecure", "busy", "none" (the
//                             office has no accounts: anyone may change)
// Program:
//   H <count>                 the latest count records of the history
// Server:
//   HISTORY <n>               then n records, oldest first:
//   h <number> <ms> <kind> <op> <who-bytes> <old-bytes> <who><old><new>
//                             ms since 1970 (the server's clock); kind
//                             "account", "older" or "client"; op "add",
//                             "delete" or "modify"; who is UTF-8, old and new
//                             entry lines
// Refusals (X) of version 2: "login" (a change needs a log-in), "read-only"
// (the account may only read).

constexpr std::string_view kStartTlsRecord = "STARTTLS";
// The most history records one H asks for.
constexpr std::size_t kMaxHistoryAsked = 1000;

enum class TLoginMode { Optional, Required };
std::string LoginRecord(TLoginMode mode, bool secure);
struct TLoginOffer {
    TLoginMode Mode = TLoginMode::Optional;
    bool Secure = false;
};
std::optional<TLoginOffer> ParseLoginRecord(std::string_view line);

struct TAuthRequest {
    enum TKind { Password, Token };
    TKind Kind = Password;
    std::string Name;    // Password
    std::string Secret;  // the password or the token
};
std::string AuthRecord(const TAuthRequest& request);
// Nothing when the line is no AUTH, or its name or secret is empty or
// holds a line break or NUL.
std::optional<TAuthRequest> ParseAuthRecord(std::string_view line);
// Whether a line is an AUTH at all (to refuse it whole when it does not read).
bool IsAuthRecord(std::string_view line);

struct TAuthAnswer {
    bool Ok = false;
    // Ok
    std::string Name;
    bool Member = false;
    bool Admin = false;
    std::string Token;  // after a password
    // not Ok
    std::string Why;
    int64_t WaitSeconds = 0;
};
std::string AuthAnswerRecord(const TAuthAnswer& answer);
std::optional<TAuthAnswer> ParseAuthAnswer(std::string_view line);

std::string HistoryRequest(std::size_t count);
std::optional<std::size_t> ParseHistoryRequest(std::string_view line);

struct TSyncHistoryRecord {
    uint64_t Number = 0;
    int64_t TimeMs = 0;
    std::string Kind;  // account, older, client
    std::string Op;    // add, delete, modify
    std::string Who;   // UTF-8: the account, or the address
    std::string Old;
    std::string New;
    bool operator==(const TSyncHistoryRecord&) const = default;
};
std::string HistoryHeadRecord(std::size_t count);
std::optional<std::size_t> ParseHistoryHead(std::string_view line);
// Nothing when a field holds a line break (it could not go as one line).
std::optional<std::string> HistoryLineRecord(const TSyncHistoryRecord& record);
std::optional<TSyncHistoryRecord> ParseHistoryLine(std::string_view line);
