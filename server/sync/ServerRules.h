#pragma once
// Rules of the schedule server that need no network: the command line, the
// client networks it admits, and which client messages it passes on.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/sync/OfficeSchedule.h"
#include "server/office/SessionTokens.h"

// A client takes each server message in one read of at most this many bytes,
// so an echo (DataMessage: "1," + the client's message) may not be longer.
constexpr std::size_t kMaxEcho = 1024;
constexpr std::size_t kMaxClientMessage = kMaxEcho - 2;

// An IPv4 network, address in host byte order ("192.168.1.0/24").
struct TNetwork {
    uint32_t Address = 0;
    int PrefixLength = 32;  // 0 to 32
    bool Contains(uint32_t address) const;
};

// Strict dotted quad: four decimal numbers 0-255, nothing else.
std::optional<uint32_t> ParseIPv4(std::string_view text);
std::string FormatIPv4(uint32_t address);
// "a.b.c.d" (one host) or "a.b.c.d/n"; host bits set below the prefix are
// refused, as they usually mean a typing error.
std::optional<TNetwork> ParseNetwork(std::string_view text);
// An empty list admits every address.
bool AddressAllowed(const std::vector<TNetwork>& allow, uint32_t address);

// A host's name as a Host header or an option gives it: labels of letters,
// digits and '-' joined by dots (at most 253 bytes), or an IPv6 address
// (hex digits, ':' and '.'; brackets off).
bool IsHostName(std::string_view text);
// The host a Host header names, in lower case, without its port (digits
// after the last ':'), its brackets ("[::1]:8080" is ::1) and a final dot;
// nothing when it is no host name.
std::optional<std::string> HostOfHeader(std::string_view header);

// What the server does with programs of the older kind, which cannot log in.
enum class TOlderClients {
    ReadWrite,  // served as ever: their adds and deletes are kept
    ReadOnly,   // they receive every change; what they send is refused and logged
    Off,        // not served: closed when they send, and sent nothing
};

struct TServerOptions {
    uint32_t ListenAddress = 0x7F000001;  // 127.0.0.1, where the clients look by default
    uint16_t Port = 901;                  // 0: any free port (the start line names it)
    std::vector<TNetwork> Allow;          // empty: everyone who can reach the port
    int MaxClients = 256;
    // Small, so that a few addresses cannot take every place; where many
    // people share one address (a terminal server), raise it.
    int MaxClientsPerAddress = 8;
    // Pause after each message to one client before the next may follow, so
    // that a client has read and handled one message before the next arrives.
    int GapMs = 200;
    int QueueLimit = 1000;        // echoes waiting for one client
    int WriteTimeoutMs = 10000;   // a client that takes nothing for this long is dropped
    // A record or message must be whole within this long of its first byte.
    int RecordTimeoutMs = 10000;
    // A connection that has sent nothing whole for this long gives its place
    // up to a newcomer when the server or its address is full.
    int IdleTimeoutMs = 600000;
    // Every message sent to the clients, one a line, for the operator to
    // read (--echo-log; --journal is its older name). Empty: none.
    std::string EchoLog;
    // The office's schedule the server keeps (yotei.dat's format), and a
    // file to seed it from when it is empty.
    std::string Data = "schedule.dat";
    std::string Import;
    // What to do with a journal that does not belong to the data file.
    TJournalMismatch MismatchedJournal = TJournalMismatch::Refuse;
    // A person makes a change now and then: a connection may send SenderBurst
    // messages at once and then SenderPerMinute a minute; all connections
    // from one address together AddressBurst and AddressPerMinute. What a
    // sender sends beyond that is refused, so one client cannot flood the
    // others' schedules or queues.
    int SenderBurst = 10;
    int SenderPerMinute = 60;
    int AddressBurst = 20;
    int AddressPerMinute = 120;
    // The HTTP listener (off unless IcsListen is set): the office's page,
    // its API and the read-only calendar feed, and the holidays as a second
    // feed beside it. HttpListenOption: the name it was given by
    // (--http-listen, or its older name --ics-listen), for messages.
    bool IcsListen = false;
    uint32_t IcsAddress = 0x7F000001;
    uint16_t IcsPort = 0;  // 0: any free port (the start line names it)
    std::string HttpListenOption = "--http-listen";
    bool IcsHolidays = false;
    std::string HolidayFile;  // empty: the built-in holidays
    bool PageRokuyo = false;  // the page prints each day's rokuyo
    // Names the HTTP listener is also reached by (--http-name), beside its
    // address, the machine's own names and addresses and the certificate's
    // names; a request naming any other host is refused. Lower case.
    std::vector<std::string> HttpNames;
    // How long a session of a program or a page holds after its log-in, and
    // unused.
    int SessionDays = TSessionTokens::kDefaultDays;
    int SessionIdleDays = TSessionTokens::kDefaultIdleDays;
    // TLS for the schedule port (programs of this version start it after
    // their hello) and the feed's port: a certificate and its key, PEM.
    std::string TlsCert;
    std::string TlsKey;
    // Nothing: read-write while the office has no account, read-only once
    // it has one.
    std::optional<TOlderClients> OlderClients;
};

// What the older kind may do now, whether the office has accounts or not.
TOlderClients OlderClientsNow(const TServerOptions& options, bool accounts);

// Tokens for messages: up to Burst at once, refilled at PerMinute a minute.
class TTokenBucket {
public:
    TTokenBucket(int burst, int perMinute, int64_t nowMs);
    // Whether a message may go now; Take spends one.
    bool Ready(int64_t nowMs);
    void Take() { Tokens -= kUnit; }
    // Full again: nothing of the sender's past is left to remember.
    bool Full(int64_t nowMs);

private:
    static constexpr int64_t kUnit = 60000;  // one message, in token-milliseconds per minute
    void Refill(int64_t nowMs);
    int64_t Capacity;
    int64_t PerMinute;
    int64_t Tokens;
    int64_t At;
};

// Refused connections, logged so that churn cannot fill the disk: the first
// refusal of an address in full, then once a period how many more came from
// it. An address quiet for a whole period is logged in full again. Addresses
// past the bound are counted together.
class TRefusalLog {
public:
    explicit TRefusalLog(int64_t periodMs = 60000, std::size_t maxAddresses = 1024)
        : PeriodMs(periodMs), MaxAddresses(maxAddresses) {}
    // One refusal of who (address:port) at address, and why; answers the
    // line to log now, or nothing when it is counted.
    std::optional<std::string> Refused(uint32_t address, const std::string& who, const std::string& why,
                                       int64_t nowMs);
    // The counts whose period has ended by now (every count when all):
    // lines to log.
    std::vector<std::string> Due(int64_t nowMs, bool all = false);
    // When the next count is due; nothing while no count waits.
    std::optional<int64_t> NextDue() const;

private:
    struct TCount {
        int64_t Since = 0;  // start of the period being counted
        long long Count = 0;
        std::string Why;    // the last refusal's reason
    };
    std::string CountLine(uint32_t address, const TCount& count) const;
    int64_t PeriodMs;
    std::size_t MaxAddresses;
    std::map<uint32_t, TCount> Counts;
    std::optional<TCount> Others;  // addresses past MaxAddresses
};

struct TParsedArgs {
    TServerOptions Options;
    bool Help = false;
    std::string Error;  // empty when the arguments are good
};
// The arguments after the program name.
TParsedArgs ParseServerArgs(const std::vector<std::string>& args);
// The help text, in Japanese where the locale (LC_ALL, LC_MESSAGES, LANG)
// asks for it and in English otherwise.
std::string ServerUsage(std::string_view program);
std::string ServerUsage(std::string_view program, bool japanese);

// Why a client message is not passed on, or empty when it is. Only a whole
// change goes on: an add ("1,," + an entry line that reads as a day rule of
// seven fields, its years 1 to 9999) or a delete ("2," + a position + "," +
// seven fields). An entry no calendar can read would hide itself on every
// client; anything else is no change at all.
std::string RefusalReason(std::string_view message);

enum class TBindFailure { AccessDenied, AddressInUse, AddressNotAvailable, Other };
// The message for an address and port the server cannot listen on.
std::string BindFailureMessage(TBindFailure failure, uint32_t address, uint16_t port,
                               std::string_view program, std::string_view detail);
