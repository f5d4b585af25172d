#pragma once
// The steps of the synced protocol between the server's HELLO and its
// schedule (SyncProtocol.h, version 2): TLS when the server speaks it, with
// its certificate pinned at the first connection; the log-in, by a session
// token kept from before or by name and password once; and the history of
// changes when the program asks for it.
//
// A password or a token is sent only over TLS or to this machine: never in
// clear text over a network, whatever the server says. Once a certificate
// is pinned for a server, the server must speak TLS with that certificate:
// another one, or none, is refused until the user accepts it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/SyncProtocol.h"

class TTCPClient;

// What to log in with.
struct TLogInCredentials {
    std::string Name;      // UTF-8; empty: nobody to log in
    std::string Token;     // a session the server gave this name before; empty: none
    std::string Password;  // UTF-8, typed and not yet answered; empty: none
};

// What the log-in step needs of the program, and tells it.
class TAccountHost {
public:
    virtual ~TAccountHost() = default;
    // Why what it keeps of servers (pins, sessions) cannot be trusted now, for
    // the status text (UTF-8, naming the file); empty when it can. No
    // connection goes on while it cannot: a pin that does not read is not
    // "none yet".
    virtual std::string KeptFilesFault() = 0;
    // The certificate pinned for the server ("AB:CD:..."); empty: none yet.
    // Raises an Exception when the pins cannot be read.
    virtual std::string PinnedFingerprint() const = 0;
    // The first certificate the server showed: pin it.
    virtual void PinFingerprint(const std::string& fingerprint) = 0;
    // The server showed another certificate than the pinned one (offered),
    // or none at all (offered empty: no TLS): the connection is refused.
    virtual void CertificateRefused(const std::string& offered) = 0;
    virtual TLogInCredentials Credentials() const = 0;
    // Logged in; answer.Token is a new session to keep (after a password).
    virtual void LoggedIn(const TAuthAnswer& answer) = 0;
    // Not logged in (answer.Why: password, token, wait, insecure, busy;
    // "insecure" also when this program would not send them in clear).
    virtual void LogInRefused(const TAuthAnswer& answer, bool byToken) = 0;
    // The server takes log-ins here and this program has nothing to log in
    // with; required: nothing of the schedule comes without one.
    virtual void LogInNeeded(bool required) = 0;
    virtual void HistoryArrived(const std::vector<TSyncHistoryRecord>& records) = 0;
};

class TLogInStep {
public:
    explicit TLogInStep(TTCPClient& client) : FClient(client) {}
    void SetHost(TAccountHost* host) { FHost = host; }
    TAccountHost* Host() const { return FHost; }

    // A new connection: nothing of the last one holds.
    void NewConnection();
    // A record line from the server. Taken: it was one of these steps';
    // Refuse: the connection must end (why: the status text); NotMine: for
    // the synced link (HELLO too, which this step notes as well).
    enum class TTake { NotMine, Taken, Refuse };
    TTake Take(std::string_view line, std::string& why);
    // The connection speaks TLS now, with this certificate: false (and why)
    // when it is not the pinned one.
    bool Secured(const std::string& fingerprint, std::string& why);

    // Logs in now with what the host holds (a password just typed), when
    // the server has offered log-ins on this connection.
    void LogInNow();
    // Asks for the latest records of the history; false when the server
    // cannot answer (not ours, or not in step yet).
    bool AskHistory(std::size_t count);
    // The account logged in on this connection.
    const std::optional<TAuthAnswer>& Account() const { return FAccount; }
    // The server offered log-ins on this connection (it has accounts).
    bool Offered() const { return FOffer.has_value(); }

private:
    bool MaySendSecrets() const;

    TTCPClient& FClient;
    TAccountHost* FHost = nullptr;
    bool FAfterHello = false;  // the record after HELLO decides whether TLS comes
    bool FSeenHello = false;
    bool FSecured = false;
    std::optional<TLoginOffer> FOffer;
    std::optional<TAuthRequest::TKind> FSent;  // a log-in waiting for its answer
    std::optional<TAuthAnswer> FAccount;
    std::size_t FHistoryLeft = 0;
    bool FHistoryComing = false;
    std::vector<TSyncHistoryRecord> FHistory;
};

// What a refusal of the server (X) that concerns the account tells the user
// (UTF-8); empty for any other.
std::string AccountRefusalText(std::string_view why);
