#pragma once
// The schedule server: every message a client sends goes, as "1," + the
// message, to every connected client, the sender included, in the order the
// server received them.
//
// Framing. The protocol has no length and no terminator: a client sends each
// message in one write, one message per user action, and takes each message
// it receives from one read of at most 1024 bytes. The network may still
// join two sends into one read or cut one send over two, so the server cuts
// what it reads from a client into messages by their structure
// (TMessageSplitter): each is checked and echoed on its own; the start of a
// message waits for its rest until the client has been quiet for kQuietMs;
// if it is still cut off then, it is dropped and the connection closed (no
// client of ours leaves half a message); bytes that do not start like a
// message are one message, as they were read. Only whole adds and deletes
// are passed on, each sender within its rate limits (RefusalReason,
// TTokenBucket). Each echo is sent
// so that it arrives as the whole content of one client read:
//  - one write per echo, TCP_NODELAY, and at most one echo per client in
//    flight: the next is written only when Qt's buffer is empty, the kernel
//    holds nothing unacknowledged for that socket (SIOCOUTQ), and the guard
//    gap (--gap-ms) has passed since the previous one was written, long
//    enough for a client to read and handle one message, its file save
//    included, before the next can arrive.
//
// The synced protocol. A client that starts with a hello (SyncProtocol.h)
// is answered with the whole schedule or what it missed, then every change
// as one record with its sequence number, as soon as it is made (no gap:
// lines frame the records). Its requests name entries by their lines. A
// wrong or oversized record closes its connection. A client that starts
// with anything else is of the older kind and is served as above; so is one
// that has sent nothing yet (a program of ours drops the echoes that reach it
// before the answer to its hello: the schedule it gets holds them).
//
// Bounds. A client whose queue of echoes reaches the queue limit, or whose
// socket takes nothing for the write timeout, is disconnected; a client whose
// own queue is full when it sends is disconnected too (it sends faster than it
// reads); with the rate limits no sender can push readers over their limit.
// Connections are limited in all and per address; TCP keepalive finds peers
// that vanished. Nothing else times out.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "net/Messages.h"
#include "net/SyncProtocol.h"
#include "server/OfficeSchedule.h"
#include "server/ServerRules.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

class TScheduleServer : public QObject {
    Q_OBJECT
public:
    // Log receives one line of text (no line end) per event worth logging.
    // The server passes on the changes it has made to `office` (a change that
    // cannot be made durable there is refused).
    TScheduleServer(TServerOptions options, TOfficeSchedule& office, std::function<void(const std::string&)> log,
                    QObject* parent = nullptr);
    ~TScheduleServer() override;

    // Opens the journal and starts listening; on failure answers false and
    // sets Error to the message for the user. Program is the path of the
    // server's executable, named in advice about privileged ports.
    bool Start(const std::string& program);
    std::string Error;
    uint16_t Port() const;  // the port actually listened on

    // Stops accepting, closes every client (they see the server close) and
    // calls done once they are closed or after a short wait.
    void Shutdown(std::function<void()> done);

private:
    // A record is at most a replace of two entries the older clients could
    // also take; a hello is a short line.
    static constexpr std::size_t kMaxRecord = 2 * kMaxEcho + 64;
    static constexpr std::size_t kMaxHello = 128;
    enum class TMode { Undecided, Older, Synced };
    struct TClient {
        QTcpSocket* Socket = nullptr;
        TMode Mode = TMode::Undecided;
        std::string Start;              // its first bytes, while they may still be a hello
        TLineSplitter Lines{kMaxRecord};  // Synced: its requests
        std::size_t BatchLeft = 0;        // adds of a batch still to come
        std::vector<TSyncChange> Batch;   // those that came
        QTimer* Timer = nullptr;
        QTimer* Quiet = nullptr;        // runs while the start of a message waits for its rest
        TMessageSplitter Received{TWireSide::ClientMessages};
        bool Discarding = false;        // the rest of a refused, too long message is still coming
        std::optional<TTokenBucket> Bucket;  // what it may still send
        int Refused = 0;                // messages refused over its limits since the last one passed
        uint32_t Address = 0;
        QString Name;                   // address:port for the log
        std::deque<QByteArray> Queue;   // echoes not yet written
        bool InFlight = false;          // one echo written, not yet known to be taken
        bool Written = false;           // an echo has been written before
        qint64 WrittenAt = 0;           // ms on Clock, when the last echo was written
        qint64 Pending = 0;             // its bytes not yet acknowledged at the last look
        qint64 ProgressAt = 0;          // ms on Clock, last time Pending fell
        int PollMs = 1;
    };

    void Accept();
    void Read(TClient& client);
    void ReadOlder(TClient& client, std::string_view bytes);
    void ReadSynced(TClient& client, std::string_view bytes);
    void Welcome(TClient& client, const THello& hello);
    bool Request(TClient& client, const std::string& line);
    bool Submit(TClient& client, const std::vector<TSyncChange>& changes);
    // Why an entry that comes in is refused (empty: it is not).
    static std::string EntryRefusal(const TSyncChange& change);
    void BroadcastMade(const TOfficeSchedule::TApplied& applied, const std::string& sender);
    bool Allowed(TClient& client);
    void WriteSynced(TClient& client, const QByteArray& bytes);
    void QuietAfterRead(TClient& client);
    bool Pass(TClient& client, const std::string& message);
    bool Holds(const TClient* client) const;
    void ReportRefused(TClient& client);
    // One change made: its record to every synced client, and the echoes to
    // every other one.
    void Broadcast(const std::optional<TOfficeSchedule::TApplied>& applied, const std::vector<QByteArray>& echoes);
    void Pump(TClient& client);
    void Check(TClient& client);
    void Drop(TClient& client, const std::string& why);
    void Forget(uint64_t id);
    int CountFrom(uint32_t address) const;
    void Journal(const QByteArray& echo);

    using TKept = std::vector<std::optional<TOfficeSchedule::TApplied>>;
    std::optional<TKept> Keep(TClient& client, const std::vector<TSyncChange>& changes);


    TServerOptions Options;
    TOfficeSchedule& Office;
    std::function<void(const std::string&)> Log;
    QTcpServer* Server = nullptr;
    std::map<uint64_t, std::unique_ptr<TClient>> Clients;
    // What all connections from one address may still send; kept across
    // reconnects, forgotten once full again with nobody connected.
    std::map<uint32_t, TTokenBucket> AddressBuckets;
    uint64_t LastId = 0;
    QElapsedTimer Clock;
    std::FILE* JournalFile = nullptr;
    bool JournalFailing = false;
    bool ShuttingDown = false;
    // The synced protocol: this run's name, the last change's number, and the
    // latest changes' records, for a client that reconnects.
    std::string Epoch;
    uint64_t Seq = 0;
    std::deque<std::pair<uint64_t, QByteArray>> Recent;
};
