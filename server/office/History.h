#pragma once
// Who changed the office's schedule, and when: every change as one record in
// DATA.history, appended and synced to disk, never rewritten, so it outlives
// the journal's fold and every restart. The time is the server's clock; who
// is the account the server logged in, or the address of a program that had
// none, never a name a client claims.
//
// DATA.history is one record a line after a header line, fields apart by a
// TAB, the entry lines as the schedule keeps them (code page 932 bytes, with
// \\, TAB, CR, LF and NUL written \\\\, \\t, \\r, \\n and \\0):
//
//   kuralo-history 1
//   NUMBER <TAB> 2026-12-24T01:15:30.123Z <TAB> account|older|client <TAB> NAME-OR-ADDRESS
//          <TAB> add|delete|modify <TAB> OLD <TAB> NEW <TAB> CHECK
//
// NUMBER counts up from 1 across the file; CHECK is the FNV-1a hash (8 hex
// digits) of everything before it, so a damaged line shows as damaged. A
// last record cut off by a crash was never synced and is cut away at the
// next Open; a damaged line before it is reported with its line number and
// kept as it is.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

#include "net/SyncProtocol.h"

struct TWho {
    enum TKind {
        Account,      // Name: the account logged in
        OlderClient,  // Name: the address of a program of the older kind
        Client,       // Name: the address of a program of this kind while there are no accounts
    };
    TKind Kind = Account;
    std::string Name;
    // "yamada", "older client at 192.168.1.7", "client at 192.168.1.7"
    std::string Text() const;
    bool operator==(const TWho&) const = default;
};

enum class THistoryOp { Add, Delete, Modify };
// 追加, 削除, 修正 (UTF-8)
std::string HistoryOpText(THistoryOp op);

struct THistoryRecord {
    uint64_t Number = 0;  // set by Append
    int64_t TimeMs = 0;   // since 1970, UTC
    TWho Who;
    THistoryOp Op = THistoryOp::Add;
    std::string Old;  // Delete, Modify: the line that went (code page 932)
    std::string New;  // Add, Modify: the line that came
    bool operator==(const THistoryRecord&) const = default;
};
// A change as the office's schedule made it (a Delete or a Replace carries
// the line it removed; a Replace whose old line was gone is an Add).
THistoryRecord HistoryRecordOf(const TSyncChange& made, const TWho& who, int64_t nowMs);

// A record as the synced protocol carries it to a program.
TSyncHistoryRecord SyncHistoryRecordOf(const THistoryRecord& record);

struct THistoryFilter {
    int64_t SinceMs = INT64_MIN;  // records at or after
    std::string Who;              // empty: anyone; else an account's name or an address
    std::size_t Last = 0;         // 0: every record that matches; else the last this many
};

class THistory {
public:
    explicit THistory(std::string file);
    ~THistory();
    THistory(const THistory&) = delete;
    THistory& operator=(const THistory&) = delete;
    static std::string FileFor(const std::string& dataFile) { return dataFile + ".history"; }
    const std::string& File() const { return FFile; }

    // Opens the history for appending, making it when there is none, and
    // cuts away a last record cut off by a crash. Raises Exception when it
    // cannot be read or written, or is no history. Damage in earlier lines
    // does not stop it: Damage() names each such line for the log.
    void Open();
    const std::vector<std::string>& Damage() const { return FDamage; }
    uint64_t LastNumber() const { return FLast; }

    // Numbers the records and appends them, synced to disk (one sync for
    // all) before it returns. Raises Exception and appends none when they
    // cannot be written whole.
    void Append(std::vector<THistoryRecord>& records);

    // Reads a history (while a server appends to it, too). A last line still
    // being written is not read; a damaged line is named in Damage, the
    // lines after it are still read.
    struct TRead {
        std::vector<THistoryRecord> Records;
        std::vector<std::string> Damage;
    };
    static TRead Read(const std::string& file, const THistoryFilter& filter = {});

private:
    std::string FFile;
    int FFd = -1;
    off_t FSize = 0;  // bytes of whole records
    uint64_t FLast = 0;
    std::vector<std::string> FDamage;
};
