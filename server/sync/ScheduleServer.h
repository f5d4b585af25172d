#pragma once
// The schedule server: every change a client sends is made durable in the
// office's schedule and then goes to every connected client, the sender
// included, in the order the server received them.
//
// The server admits connections (the allowed networks, the limits on
// connections in all and per address), holds the rate limits, makes the
// changes and passes them on. Each connection is an object of its own, one
// class for each protocol (OlderConnection.h, SyncedConnection.h), that cuts
// its bytes into requests and tells the server of them by signals.
//
// Changes are kept in groups: the requests that arrive in one turn of the
// event loop, from every client, are journalled with one sync of the disk and
// then announced together (one write to each synced client). A group that
// cannot be made durable is refused whole (nothing of it is kept); a change
// once kept is always announced, whatever happens to the fold that follows.
//
// Bounds. A client whose queue of echoes reaches the queue limit, or whose
// socket takes nothing for the write timeout, is disconnected; a client whose
// own queue is full when it sends is disconnected too (it sends faster than it
// reads); with the rate limits no sender can push readers over their limit.
// Connections are limited in all and per address; a message or record must
// be whole within the record time of its first byte; a connection that has
// sent nothing whole for the idle time gives its place up to a newcomer when
// there is none free. TCP keepalive finds peers that vanished. A refused
// connection is logged the first time for its address, then counted.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/SyncProtocol.h"
#include "server/office/Accounts.h"
#include "server/office/History.h"
#include "server/sync/Connection.h"
#include "server/sync/OfficeSchedule.h"
#include "server/sync/ServerRules.h"

class QTcpServer;
class QTcpSocket;
class QTimer;
class THistory;
class TOfficeAccess;
class TOlderConnection;
class TServerTls;
class TSyncedConnection;

// What the server may use besides the schedule, each optional: the
// accounts (without them anyone allowed may change the schedule), the
// history of changes, and TLS for programs of this version.
struct TServerServices {
    TOfficeAccess* Access = nullptr;
    THistory* History = nullptr;
    const TServerTls* Tls = nullptr;
};

// A change from the office's page: the same journal, limits, history and
// announcement as a program's change.
struct TPageChange {
    std::vector<TSyncChange> Changes;  // one request: an add over a span, a modify, a delete
    TWho Who;                          // who it is recorded as made by
    uint32_t Address = 0;              // the browser's, for the address's rate limit
    std::string Sender;                // for the log
    std::string LimitKey;              // whose sender limit it counts against (an account, an address)
};
struct TPageOutcome {
    enum TResult { Made, Gone, Rate, Disk, Stopping };
    TResult Result = Made;
    uint64_t Seq = 0;  // Made: the number of its last change within this run
};

class TScheduleServer : public QObject {
    Q_OBJECT
public:
    // Log receives one line of text (no line end) per event worth logging.
    // The server passes on the changes it has made to `office` (a change that
    // cannot be made durable there is refused).
    TScheduleServer(TServerOptions options, TOfficeSchedule& office, std::function<void(const std::string&)> log,
                    QObject* parent = nullptr);
    ~TScheduleServer() override;

    // Before Start: the accounts, the history and TLS it uses (not owned).
    // The history's latest records are read once, for the programs that ask.
    void Use(const TServerServices& services);

    // Opens the echo log and starts listening; on failure answers false and
    // sets Error to the message for the user. Program is the path of the
    // server's executable, named in advice about privileged ports.
    bool Start(const std::string& program);
    std::string Error;
    uint16_t Port() const;  // the port actually listened on

    // Stops accepting, makes what it has taken, closes every client (they see
    // the server close) and calls done once they are closed or after a short
    // wait.
    void Shutdown(std::function<void()> done);

    // A change from the page; done is called once it is journalled (or
    // refused), not within the call, and not at all once context is gone.
    void FromPage(TPageChange change, QObject* context, std::function<void(const TPageOutcome&)> done);
    // Each change made, with its number, once it is journalled: the page's
    // live updates. Numbers belong to this run (RunEpoch).
    void OnChange(std::function<void(uint64_t, const TSyncChange&)> listener) { ChangeListener = std::move(listener); }
    const std::string& RunEpoch() const { return Epoch; }
    uint64_t LastSeq() const { return Seq; }

    // Changes the journal holds before the data file is written whole again.
    static constexpr int kFoldEvery = 1000;
    // The latest records of the history kept for the programs that ask.
    static constexpr std::size_t kKeptHistory = kMaxHistoryAsked;

private:
    // One client request: its changes, or why they were refused before.
    struct TRequest {
        QPointer<TConnection> From;
        std::string Sender;                // its name, for the log
        std::vector<TSyncChange> Changes;  // empty: refused, for Refusal
        std::string Echo;                  // older kind: its message as it came, "1," in front
        bool Synced = false;
        std::string Refusal;               // synced: why it was not taken
        TWho Who;                          // who made it, for the history
        // From the page: told the outcome once the group is kept.
        QPointer<QObject> Context = nullptr;
        std::function<void(const TPageOutcome&)> Answer = nullptr;
    };
    using TKept = std::vector<std::optional<TOfficeSchedule::TApplied>>;

    void Accept();
    // Closes a connection that has sent nothing whole for the idle time, of
    // this address or of any, so that a newcomer gets its place.
    bool MakeRoom(std::optional<uint32_t> address, const std::string& newcomer);
    void Admit(QTcpSocket* socket);
    void Watch(TConnection* connection);
    void Closed(TConnection* connection, const std::string& why);
    void OlderMessage(TOlderConnection* from, const std::string& message);
    void Hello(TOlderConnection* from, const THello& hello, const std::string& rest);
    void SyncedChanges(TSyncedConnection* from, const std::vector<TSyncChange>& changes);
    // The steps after a hello of version 2: TLS, the log-in offer, then the
    // schedule (or what it missed).
    void Welcome(TSyncedConnection* connection);
    void SendSchedule(TSyncedConnection* connection);
    void LogInCame(TSyncedConnection* from, const TAuthRequest& request);
    void LoggedIn(TSyncedConnection* from, const TAccount& account, const std::string& token);
    void HistoryAsked(TSyncedConnection* from, std::size_t count);
    // The accounts were read again: sessions that ended end their connections.
    void AccountsChanged();
    bool HasAccounts() const;
    TOlderClients OlderNow() const;
    // Who a connection's changes are recorded as made by.
    TWho WhoOf(TConnection& connection) const;
    void Record(const std::vector<TRequest>& requests, const TKept& made);
    // The sender's and its address's rate limits; false: refused (and counted).
    bool Allowed(TConnection& from);
    bool Allowed(uint32_t address, TTokenBucket& own, int& refused, const std::string& name);
    void AnswerPage(const TRequest& request, TPageOutcome outcome);
    void ReportRefused(TConnection& from);
    void Take(TRequest request);
    // Makes the group of requests taken so far durable, then announces it.
    void Commit();
    std::optional<TKept> Keep(const std::vector<TSyncChange>& changes, const std::vector<TRequest>& requests);
    void AddMade(const TOfficeSchedule::TApplied& applied, const std::string& sender, TAnnouncement& out);
    void Announce(TAnnouncement& announcement);
    void TryFold();
    void LogRefusal(uint32_t address, const std::string& who, const std::string& why);
    void LogRefusalCounts(bool all);
    void WriteEchoLog(const QByteArray& echo);
    void Finished();

    TServerOptions Options;
    TOfficeSchedule& Office;
    std::function<void(const std::string&)> Log;
    QElapsedTimer Clock;
    TConnectionContext Context;
    QTcpServer* Listener = nullptr;
    // Every connection by its id; one that ended leaves it at the event
    // loop's next turn. Open and PerAddress count those that have not ended.
    std::unordered_map<uint64_t, TConnection*> Connections;
    int Open = 0;
    std::unordered_map<uint32_t, int> PerAddress;
    uint64_t LastId = 0;
    // What all connections from one address may still send; kept across
    // reconnects, forgotten once full again with nobody connected.
    std::map<uint32_t, TTokenBucket> AddressBuckets;
    TRefusalLog Refusals;
    QTimer* RefusalCounts;
    std::vector<TRequest> Taken;  // requests waiting for the group's commit
    QTimer* CommitSoon;
    QTimer* FoldRetry;
    int FoldDelayMs;
    bool FoldFailing = false;
    std::FILE* EchoLogFile = nullptr;
    bool EchoLogFailing = false;
    bool ShuttingDown = false;
    std::function<void()> Done;
    QTimer* ShutdownWait = nullptr;
    // The synced protocol: this run's name, the last change's number, and the
    // latest changes' records, for a client that reconnects.
    std::string Epoch;
    uint64_t Seq = 0;
    std::deque<std::pair<uint64_t, QByteArray>> Recent;
    TServerServices Services;
    std::deque<THistoryRecord> RecentHistory;
    // The page's senders' limits, by account or address.
    struct TPageSender {
        TTokenBucket Bucket;
        int Refused = 0;
    };
    std::map<std::string, TPageSender> PageSenders;
    std::function<void(uint64_t, const TSyncChange&)> ChangeListener;
};
