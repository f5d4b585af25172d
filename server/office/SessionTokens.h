#pragma once
// Session tokens: what a program or a browser keeps after one log-in with
// name and password, and shows on later connections instead. The server
// keeps only each token's digest, with the account and the password stamp
// it was issued under and when, in DATA.sessions (0600, beside the data):
//
//   kuralo-sessions 1
//   DIGEST <TAB> NAME <TAB> STAMP <TAB> ISSUED (seconds since 1970, UTC)
//
// A token holds while its account is there with the same stamp, so a new
// password or a removed account ends every session of it at once, without
// this file being touched. Checking one costs a digest and two lookups.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/office/Accounts.h"

class TSessionTokens {
public:
    // A program on every desk and a browser or two: older sessions of an
    // account beyond this many go first.
    static constexpr std::size_t kMaxPerAccount = 32;

    explicit TSessionTokens(std::string file);
    static std::string FileFor(const std::string& dataFile) { return dataFile + ".sessions"; }
    const std::string& File() const { return FFile; }

    // Reads the file (none: no sessions) and drops the sessions that no
    // longer hold. Raises Exception with what is wrong and what to do when
    // others may read it or a line does not read.
    void Load(const TAccounts& accounts);
    // Drops the sessions of accounts gone or with a new password (after the
    // accounts were loaded again); saves when any went.
    void Prune(const TAccounts& accounts);
    // A new session: the token, shown once and never kept. Saved before it
    // is answered; raises Exception (and issues nothing) when it cannot be.
    std::string Issue(const TAccount& account, int64_t nowMs);
    // The account a token logs in, or nothing.
    const TAccount* Check(std::string_view token, const TAccounts& accounts) const;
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
    };
    void Save();

    std::string FFile;
    std::unordered_map<std::string, TSession> FSessions;  // by the token's digest
};
