#pragma once
// Session tokens: what a program or a browser keeps after one log-in with
// name and password, and shows on later connections instead. The server
// keeps only each token's digest, with the account and the password stamp
// it was issued under, when, and when it was last used, in DATA.sessions
// (0600, beside the data):
//
//   kuralo-sessions 2
//   DIGEST <TAB> NAME <TAB> STAMP <TAB> ISSUED <TAB> USED (seconds since 1970, UTC)
//
// (A file of version 1 has no USED: its sessions count as used when issued.)
// A token holds while its account is there with the same stamp, so a new
// password or a removed account ends every session of it at once, without
// this file being touched; and for so many days after it was issued and so
// many since it was last used. Checking one costs a digest and two lookups.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/office/Accounts.h"

// Why a token logs nobody in, for the peer to say so.
enum class TSessionEnd {
    None,         // it holds
    Unknown,      // never given, or forgotten (a restart since it ended)
    Expired,      // too old, or unused too long
    NewPassword,  // its account has a new password
    Removed,      // its account was removed
    LoggedOut,    // it was logged out
};
// "expired", "password", "removed", "logout"; "" for None and Unknown.
const char* SessionEndText(TSessionEnd end);

class TSessionTokens {
public:
    // A program on every desk and a browser or two: older sessions of an
    // account beyond this many go first.
    static constexpr std::size_t kMaxPerAccount = 32;
    static constexpr int kDefaultDays = 90;
    static constexpr int kDefaultIdleDays = 30;

    explicit TSessionTokens(std::string file);
    static std::string FileFor(const std::string& dataFile) { return dataFile + ".sessions"; }
    const std::string& File() const { return FFile; }
    // How long a session holds after it was issued, and after it was last
    // used (before Load).
    void SetLifetime(int days, int idleDays);

    // Reads the file (none: no sessions) and drops the sessions that no
    // longer hold. Raises Exception with what is wrong and what to do when
    // others may read it or a line does not read.
    void Load(const TAccounts& accounts, int64_t nowS);
    // Drops the sessions of accounts gone or with a new password (after the
    // accounts were loaded again); saves when any went.
    void Prune(const TAccounts& accounts);
    // A new session: the token, shown once and never kept. Saved before it
    // is answered; raises Exception (and issues nothing) when it cannot be.
    std::string Issue(const TAccount& account, int64_t nowMs);
    // The account a token logs in, or nothing. A session that holds counts
    // as used now (in memory; SaveUse writes it down).
    const TAccount* Check(std::string_view token, const TAccounts& accounts, int64_t nowS);
    // Why a token that Check refused logs nobody in.
    TSessionEnd Ended(std::string_view token, const TAccounts& accounts, int64_t nowS) const;
    // Writes the times of use down when one moved on by an hour or more
    // since it was written (so a busy page does not write the file at each
    // request); raises Exception when saving fails.
    void SaveUse();
    // A log-out; and every session of one account. They hold no more at
    // once, also when saving fails (which raises Exception).
    bool Revoke(std::string_view token);
    std::size_t RevokeAccount(std::string_view name);

    std::size_t Count() const { return FSessions.size(); }
    // When a token was issued (ms since 1970), for a session list; -1: none.
    int64_t IssuedMs(std::string_view token) const;

private:
    struct TSession {
        std::string Name;
        std::string Stamp;
        int64_t IssuedS = 0;
        int64_t UsedS = 0;       // last used
        int64_t SavedUsedS = 0;  // as the file has it
    };
    bool Expired(const TSession& session, int64_t nowS) const;
    void Forget(const std::string& digest, TSessionEnd why);
    void Save();

    std::string FFile;
    int64_t FLifetimeS = int64_t{kDefaultDays} * 86400;
    int64_t FIdleS = int64_t{kDefaultIdleDays} * 86400;
    bool FUseUnsaved = false;
    std::unordered_map<std::string, TSession> FSessions;  // by the token's digest
    // Sessions that ended in this run, and why: a peer that shows one is told.
    std::unordered_map<std::string, TSessionEnd> FEnded;
};
