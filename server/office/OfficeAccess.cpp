/*
 * Ties the accounts, the session tokens and the log-in throttle to the server's Qt thread, and
 * moves each password verify onto one background TWorker thread. LogIn asks the throttle first,
 * then hands an id, the hash and the password to the worker and keeps the rest in FPending. The
 * worker answers through a queued call to Checked, which finds the id, reads the accounts again
 * and decides. Refresh runs from a timer and at each log-in and token check, so that an admin's
 * change to the files counts before a decision. Load must run first: until it makes the worker,
 * LogIn answers Busy.
 */
#include "server/office/OfficeAccess.h"

#include <QDateTime>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sodium.h>
#include <thread>

#include "platform/base/Exception.h"
#include "server/office/Secrets.h"

// One thread that checks passwords, one at a time (each takes the memory
// of one Argon2id verify). It touches nothing of the server's: a job is a
// hash and a password, the answer goes back to the server's thread.
class TOfficeAccess::TWorker {
public:
    // FOwner is only used to post results back to the owner's thread; the worker never calls the
    // owner on its own thread.
    explicit TWorker(TOfficeAccess* owner) : FOwner(owner), FThread([this] { Run(); }) {}
    ~TWorker() {
        {
            std::lock_guard lock(FMutex);
            FStop = true;
            // Run returns as soon as it sees FStop, so queued jobs never run; their passwords are
            // zeroed here rather than left in freed memory.
            for (TJob& job : FJobs) Wipe(job.Password);
        }
        FWake.notify_one();
        FThread.join();
    }
    void Check(uint64_t id, std::string hash, std::string password) {
        {
            std::lock_guard lock(FMutex);
            FJobs.push_back({id, std::move(hash), std::move(password)});
        }
        FWake.notify_one();
    }

private:
    // One queued check; Id finds its FPending entry when the answer comes back.
    struct TJob {
        uint64_t Id;
        std::string Hash;
        std::string Password;
    };
    // sodium_memzero zeroes the bytes in place before clear, because clear alone leaves them in
    // the string's buffer.
    static void Wipe(std::string& secret) {
        if (!secret.empty()) ::sodium_memzero(secret.data(), secret.size());
        secret.clear();
    }
    void Run() {
        for (;;) {
            TJob job;
            {
                std::unique_lock lock(FMutex);
                // The predicate covers spurious wakeups, and stop wins over jobs still queued.
                FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
                if (FStop) return;
                job = std::move(FJobs.front());
                FJobs.pop_front();
            }
            // The verify runs outside the lock, so Check can queue more jobs while it runs.
            const bool good = TAccounts::PasswordMatches(job.Hash, job.Password);
            Wipe(job.Password);
            TOfficeAccess* owner = FOwner;
            const uint64_t id = job.Id;
            // Only the id and the result cross threads; QueuedConnection posts the lambda to the
            // owner's event loop, so Checked always runs on the server's thread.
            QMetaObject::invokeMethod(owner, [owner, id, good] { owner->Checked(id, good); }, Qt::QueuedConnection);
        }
    }

    TOfficeAccess* FOwner;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<TJob> FJobs;
    bool FStop = false;
    std::thread FThread;  // last: it starts once the rest is made
};

TAccount WithoutHash(const TAccount& account) {
    TAccount copy = account;
    copy.Hash.clear();
    return copy;
}

// FRefresh has this as parent, so Qt deletes it; it is connected here but only started by Load.
TOfficeAccess::TOfficeAccess(const std::string& dataFile, std::function<void(const std::string&)> log,
                             TPasswordCost cost, TLoginThrottle::TLimits limits, QObject* parent)
    : QObject(parent), FLog(std::move(log)), FAccounts(TAccounts::FileFor(dataFile), cost),
      FSessions(TSessionTokens::FileFor(dataFile)), FThrottle(limits), FKnownFile(KnownLoginsFileFor(dataFile)),
      FRefresh(new QTimer(this)) {
    // Now() counts milliseconds from here and serves as the throttle's clock, so a change of the
    // wall clock does not shorten a wait.
    FClock.start();
    FRefresh->setObjectName(QStringLiteral("accounts refresh"));
    connect(FRefresh, &QTimer::timeout, this, &TOfficeAccess::Refresh);
}

// The worker is joined first, while FPending, FAccounts and the QObject still exist. The
// destructor is defined here, where TWorker is a complete type.
TOfficeAccess::~TOfficeAccess() { FWorker.reset(); }

namespace {

constexpr int64_t kRefusedSessionsPeriodMs = 60000;
// Addresses counted at once; past it the counts are logged and start again.
constexpr std::size_t kMostRefusedAddresses = 1024;

// Wall-clock seconds for session times, unlike the elapsed milliseconds of Now().
int64_t NowS() { return QDateTime::currentSecsSinceEpoch(); }

}  // namespace

// Accounts load before sessions, because loading the sessions prunes them against the accounts.
void TOfficeAccess::Load() {
    FAccounts.Load();
    FSessions.Load(FAccounts, NowS());
    // Where accounts logged in before, so that their owners' desks are
    // still known after a restart. Only a convenience: the server starts
    // without it.
    try {
        bool exists = false;
        const std::string text = ReadPrivateFile(FKnownFile, &exists);
        const auto known = exists ? ReadKnownText(text) : std::nullopt;
        if (exists && !known) FLog("the file " + FKnownFile + " is no list of log-in addresses; starting without it");
        if (known) FThrottle.Remember(*known, Now());
    } catch (const Exception& e) {
        FLog("cannot read the addresses accounts logged in from; starting without them: " + e.Message());
    }
    // Made now, so that the first log-in with an unknown name does not
    // stall the server making it.
    FAccounts.HashToCheck({});
    // Made only after everything is loaded; until then LogIn answers Busy.
    FWorker = std::make_unique<TWorker>(this);
    FRefresh->start(kRefreshMs);
}

void TOfficeAccess::Refresh() {
    LogRefusedSessions();
    try {
        FSessions.SaveUse();
    } catch (const Exception& e) {
        FLog("cannot write the sessions file: " + e.Message());
    }
    // Taken before the reload, so that gaining a first account or losing the last one can be told
    // apart in the log.
    const bool had = HasAccounts();
    std::string error;
    switch (FAccounts.Refresh(&error)) {
    case TAccounts::TRefresh::Unchanged:
        return;
    case TAccounts::TRefresh::Failed:
        FLog("cannot read the accounts again, keeping them as they were: " + error);
        return;
    case TAccounts::TRefresh::Reloaded:
        break;
    }
    try {
        FSessions.Prune(FAccounts);
    } catch (const Exception& e) {
        // The sessions that ended no longer hold all the same (Check asks the accounts).
        FLog("cannot write the sessions file: " + e.Message());
    }
    // Made again after a reload, as at Load, so that no log-in pays for making it.
    FAccounts.HashToCheck({});
    if (had != HasAccounts())
        FLog(HasAccounts() ? "the office has accounts now: changes need a member's log-in"
                           : "the office has no account any more: anyone on the allowed networks may change the schedule");
    else
        FLog("read the accounts again (" + std::to_string(FAccounts.List().size()) + ")");
    emit Changed();
}

// The QPointer turns null if context is destroyed before the queued call runs, and done is then
// dropped. The answer is queued even on this thread, so it never arrives within LogIn.
void TOfficeAccess::Answer(QObject* context, std::function<void(const TLogIn&)> done, TLogIn answer) {
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        this,
        [guard, done = std::move(done), answer = std::move(answer)] {
            if (guard) done(answer);
        },
        Qt::QueuedConnection);
}

// The password is taken by value so that it can be zeroed here or moved into the worker's job.
void TOfficeAccess::LogIn(const std::string& address, const std::string& name, std::string password,
                          QObject* context, std::function<void(const TLogIn&)> done) {
    // Used on every path that does not hand the password to the worker.
    auto wipe = [&password] {
        if (!password.empty()) ::sodium_memzero(password.data(), password.size());
    };
    Refresh();
    TLogIn answer;
    if (const int64_t wait = FThrottle.WaitMs(address, name, Now()); wait > 0) {
        wipe();
        // Logged at the 1st, 2nd, 4th ... refusal of an address, so that a
        // machine guessing without end cannot fill the disk with the log.
        if (FWaitRefused.size() > 4096) FWaitRefused.clear();
        const uint64_t n = ++FWaitRefused[address];
        // True only for powers of two: n = 1, 2, 4, 8 are logged; 3, 5, 6 and 7 are not.
        if ((n & (n - 1)) == 0)
            FLog("refused a log-in from " + Printable(address) + " for account " + LoggedName(name) +
                 " without checking it: it must wait " + std::to_string((wait + 999) / 1000) +
                 " s after failed log-ins (" + std::to_string(n) + " refused so far)");
        answer.Result = TLogIn::Wait;
        answer.WaitMs = wait;
        Answer(context, std::move(done), std::move(answer));
        return;
    }
    // Busy when the worker is not yet made or kMostChecks checks are pending. Neither this nor a
    // wait counts as a failure, because Started is only called below.
    if (!FWorker || FPending.size() >= kMostChecks) {
        wipe();
        answer.Result = TLogIn::Busy;
        Answer(context, std::move(done), std::move(answer));
        return;
    }
    const uint64_t id = ++FLastId;
    // For a name with no account this gives the hash made at Load, so the worker spends the same
    // verify on it.
    std::string hash = FAccounts.HashToCheck(name);
    // A failure until it succeeds: guesses sent at once wait like ones sent in turn.
    FThrottle.Started(address, name, Now());
    // The hash is kept so that Checked can compare it with the account's hash at answer time.
    FPending.emplace(id, TPending{address, name, hash, context, std::move(done)});
    FWorker->Check(id, std::move(hash), std::move(password));
}

// An id not in FPending is ignored.
void TOfficeAccess::Checked(uint64_t id, bool good) {
    const auto it = FPending.find(id);
    if (it == FPending.end()) return;
    TPending pending = std::move(it->second);
    FPending.erase(it);
    // Read again before deciding, so that an account removed or a password changed during the
    // verify is seen.
    Refresh();
    const TAccount* account = FAccounts.Find(pending.Name);
    // Checked against what was the hash then: a new password since is no log-in.
    const bool loggedIn = good && account && account->Hash == pending.Hash;
    TLogIn answer;
    if (loggedIn) {
        FThrottle.Ended(pending.Address, pending.Name, true, Now());
        // The next refusal of this address is logged in full again.
        FWaitRefused.erase(pending.Address);
        try {
            // Failing to write the known addresses is only logged; the log-in still succeeds.
            WritePrivateFile(FKnownFile, KnownText(FThrottle.Known()));
        } catch (const Exception& e) {
            FLog("cannot keep the addresses accounts logged in from: " + e.Message());
        }
        try {
            // Issue throws when the sessions file cannot be written; the answer is then Failed,
            // with no token.
            answer.Token = FSessions.Issue(*account, QDateTime::currentMSecsSinceEpoch());
            answer.Result = TLogIn::LoggedIn;
            answer.Account = WithoutHash(*account);
            FLog("log-in of account '" + Printable(account->Name, 32) + "' from " + Printable(pending.Address));
        } catch (const Exception& e) {
            answer.Result = TLogIn::Failed;
            FLog("cannot keep a session for account '" + Printable(account->Name, 32) + "': " + e.Message());
        }
    } else {
        FThrottle.Ended(pending.Address, pending.Name, false, Now());
        FLog(LoginFailureLine(pending.Name, pending.Address, account != nullptr,
                              FThrottle.WaitMs(pending.Address, pending.Name, Now())));
        answer.Result = TLogIn::Wrong;
    }
    // Called directly: Checked already runs from the event loop. A context destroyed during the
    // check gets no answer.
    if (pending.Context) pending.Done(answer);
}

TOfficeAccess::TSessionCheck TOfficeAccess::CheckToken(std::string_view token, const std::string& address) {
    Refresh();
    TSessionCheck check;
    if (const TAccount* account = FSessions.Check(token, FAccounts, NowS())) {
        check.Account = WithoutHash(*account);
        check.Ended = TSessionEnd::None;
        return check;
    }
    check.Ended = FSessions.Ended(token, FAccounts, NowS());
    // A made-up cookie comes with every request of its page: its address is
    // logged once, then counted.
    if (FRefusedSessions.size() >= kMostRefusedAddresses) LogRefusedSessions(true);
    // try_emplace adds only a new address; first is then true and a full line is logged, otherwise
    // the count grows.
    const auto [it, first] = FRefusedSessions.try_emplace(address, TRefusedSessions{Now(), 0});
    if (!first) {
        ++it->second.Count;
        return check;
    }
    // Unknown means neither the live sessions nor the list of ended ones knows the digest.
    const std::string why = check.Ended == TSessionEnd::Unknown
                                ? "never given, or ended before the server started"
                                : std::string("ended: ") + SessionEndText(check.Ended);
    FLog("refused a log-in from " + Printable(address) + " with a session that does not hold (" + why +
         "; logged once for the address, then counted a minute at a time)");
    return check;
}

// Check also moves the session's use time on, as in CheckToken, but nothing is logged or counted
// here.
bool TOfficeAccess::SessionHolds(std::string_view token) { return FSessions.Check(token, FAccounts, NowS()); }

// With all false, only addresses whose minute has passed are handled: a count above zero is logged
// and a new minute starts, and a count of zero is erased. With all true, every address is logged
// and erased.
void TOfficeAccess::LogRefusedSessions(bool all) {
    const int64_t now = Now();
    for (auto it = FRefusedSessions.begin(); it != FRefusedSessions.end();) {
        if (!all && now - it->second.Since < kRefusedSessionsPeriodMs) {
            ++it;
            continue;
        }
        if (it->second.Count > 0)
            FLog("refused " + std::to_string(it->second.Count) + " more log-ins from " + Printable(it->first) +
                 " with sessions that do not hold in the last " +
                 std::to_string((now - it->second.Since + 999) / 1000) + " s");
        // A quiet address is forgotten: its next refusal is logged in full.
        if (all || it->second.Count == 0) {
            it = FRefusedSessions.erase(it);
        } else {
            it->second = {now, 0};
            ++it;
        }
    }
}

// A change of role also ends the hold, not only a new password stamp.
bool TOfficeAccess::StillHolds(const TAccount& account) const {
    const TAccount* now = FAccounts.Find(account.Name);
    return now && now->Stamp == account.Stamp && now->Role == account.Role;
}

std::optional<TAccount> TOfficeAccess::FeedAccount(std::string_view token) {
    Refresh();
    // The account is given without its password hash.
    if (const TAccount* account = FAccounts.FeedAccount(token)) return WithoutHash(*account);
    return std::nullopt;
}
