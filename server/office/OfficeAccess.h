#pragma once
// Who may reach the office's schedule through the running server: its
// accounts (DATA.users), the sessions they logged in (DATA.sessions), the
// slowing of failed log-ins, and the check of passwords on a worker thread
// (one Argon2id verify takes 100 to 200 ms: on the server's one thread it
// would stall every other client). The schedule port, the feed and the web
// page share one.
//
// Admin commands change the files beside a running server: they are read
// again when they changed (at every log-in and change, and every few
// seconds), and a new password or a removed account ends its sessions at
// once; Changed tells the connections to look at theirs.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/office/Accounts.h"
#include "server/office/LoginThrottle.h"
#include "server/office/SessionTokens.h"

class QTimer;

class TOfficeAccess : public QObject {
    Q_OBJECT
public:
    TOfficeAccess(const std::string& dataFile, std::function<void(const std::string&)> log,
                  TPasswordCost cost = kLoginCost, TLoginThrottle::TLimits limits = {}, QObject* parent = nullptr);
    ~TOfficeAccess() override;

    // Reads the accounts and the sessions, and makes what a log-in with an
    // unknown name is checked against. Raises Exception with what is wrong
    // and what to do (the server does not start then).
    void Load();
    // The office has accounts: a change needs a member's log-in.
    bool HasAccounts() const { return !FAccounts.Empty(); }
    const TAccounts& Accounts() const { return FAccounts; }
    // Reads the files again when an admin command changed them.
    void Refresh();

    struct TLogIn {
        enum TResult { LoggedIn, Wrong, Wait, Busy, Failed };
        TResult Result = Wrong;
        TAccount Account;    // LoggedIn: the account (its hash left out)
        std::string Token;   // LoggedIn with a password: a new session, for the peer to keep
        int64_t WaitMs = 0;  // Wait: how long before the next try
    };
    // A log-in with name and password from an address. Answered through done
    // on this thread, never within the call; not at all once context is gone.
    // Wrong name and wrong password answer alike, in the same time.
    void LogIn(const std::string& address, const std::string& name, std::string password, QObject* context,
               std::function<void(const TLogIn&)> done);
    // How long sessions hold (--session-days, --session-idle-days); before Load.
    void SetSessionDays(int days, int idleDays) { FSessions.SetLifetime(days, idleDays); }
    // A log-in with a session token: at once (a digest and a lookup). A
    // token that logs nobody in is logged once for its address, then counted
    // a minute at a time.
    struct TSessionCheck {
        std::optional<TAccount> Account;         // it holds
        TSessionEnd Ended = TSessionEnd::Unknown;  // else why not
    };
    TSessionCheck CheckToken(std::string_view token, const std::string& address);
    // Whether a session still holds, without a word in the log.
    bool SessionHolds(std::string_view token);
    // Whether a session logged in as account still holds (the account is
    // there, with the password it logged in under).
    bool StillHolds(const TAccount& account) const;
    // The account a secret feed address belongs to.
    std::optional<TAccount> FeedAccount(std::string_view token);
    TSessionTokens& Sessions() { return FSessions; }

    // Password checks waiting or running at once: more are answered Busy.
    static constexpr std::size_t kMostChecks = 16;
    static constexpr int kRefreshMs = 2000;

signals:
    // The accounts were read again: sessions may have ended, the office may
    // have its first account or none any more.
    void Changed();

private:
    struct TPending {
        std::string Address;
        std::string Name;
        std::string Hash;  // what was checked: a new password meanwhile makes it no log-in
        QPointer<QObject> Context;
        std::function<void(const TLogIn&)> Done;
    };
    class TWorker;
    void Checked(uint64_t id, bool good);
    void Answer(QObject* context, std::function<void(const TLogIn&)> done, TLogIn answer);
    int64_t Now() const { return FClock.elapsed(); }

    std::function<void(const std::string&)> FLog;
    TAccounts FAccounts;
    TSessionTokens FSessions;
    TLoginThrottle FThrottle;
    std::string FKnownFile;  // where accounts logged in from (KnownLoginsFileFor)
    QElapsedTimer FClock;
    QTimer* FRefresh;
    std::unique_ptr<TWorker> FWorker;
    uint64_t FLastId = 0;
    std::unordered_map<uint64_t, TPending> FPending;
    // Attempts refused while their address waits, logged at 1, 2, 4, 8 ...
    std::unordered_map<std::string, uint64_t> FWaitRefused;
    // Sessions that do not hold, by address: logged in full once, then how
    // many more came a minute at a time.
    struct TRefusedSessions {
        int64_t Since = 0;  // start of the minute being counted
        uint64_t Count = 0;
    };
    void LogRefusedSessions(bool all = false);
    std::unordered_map<std::string, TRefusedSessions> FRefusedSessions;
};

// An account for a peer: without its password hash.
TAccount WithoutHash(const TAccount& account);
