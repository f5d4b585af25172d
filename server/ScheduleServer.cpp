/*
 * Runs the TCP listener that serves the office's schedule to two kinds of client: older ones that
 * send add and delete messages and get each message echoed back one at a time, and synced ones
 * that open with a hello and then exchange sequenced records. Accept admits a socket after the
 * shutdown, network and count checks, and Read decides its kind from its first bytes, routing it
 * to ReadOlder and Pass or to Welcome, ReadSynced, Request and Submit. Every accepted change goes
 * through Keep into the office's schedule. Broadcast then journals its older-form messages,
 * numbers it with Seq into Recent, writes its record to synced clients and queues echoes for the
 * rest. Pump and Check pace older clients with one echo in flight until the peer has acknowledged
 * it, while synced clients are written at once and only watched for progress. Drop and Forget are
 * the two ways a client leaves Clients, and since either destroys the TClient, callers check Holds
 * afterwards.
 */
#include "server/ScheduleServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#ifdef __linux__
#include <linux/sockios.h>
#endif

#include "net/Messages.h"
#include "platform/base/Exception.h"

namespace {

// Bytes the kernel still holds for the socket: not yet sent, or sent and not
// yet acknowledged by the peer. Zero means the peer's kernel has them all.
qint64 KernelOutQueue(qintptr fd) {
#ifdef SIOCOUTQ
    int n = 0;
    // Without SIOCOUTQ, with an invalid descriptor or when the ioctl fails, the queue reads as
    // zero, so callers then see only Qt's own unwritten bytes.
    if (fd >= 0 && ::ioctl(static_cast<int>(fd), SIOCOUTQ, &n) == 0) return n;
#else
    (void)fd;
#endif
    return 0;
}

// Keepalive probes after a minute of silence find a peer that vanished
// (a machine switched off) within about two minutes; nothing else times out
// an idle client.
void TuneSocket(QTcpSocket* socket) {
    // LowDelayOption turns off Nagle's algorithm, so each small echo or record leaves at once
    // instead of waiting to be coalesced with later ones.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = static_cast<int>(socket->socketDescriptor());
    // With 60 s of idle time, probes 10 s apart and 6 unanswered probes, a dead peer is given up
    // after about 60 + 6 × 10 = 120 s; the setsockopt results are not checked.
    const int idle = 60, interval = 10, count = 6;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// Upper bound on the doubling poll interval Check uses for an older client's echo in flight, and
// the fixed poll for a synced client's backlog.
constexpr int kMaxPollMs = 50;
constexpr qint64 kReadBufferSize = 64 * 1024;
// How long Shutdown lets disconnecting sockets flush their bytes before it aborts them.
constexpr int kShutdownWaitMs = 2000;
// How long the start of a message waits for its rest: one send cut in two by
// the network arrives within milliseconds, or after one retransmission.
constexpr int kQuietMs = 500;
// Changes the journal holds before the data file is written whole again.
constexpr int kFoldEvery = 1000;
// Changes kept for clients that reconnect; one further back gets the whole schedule.
constexpr std::size_t kRecentChanges = 20000;
// Bytes a synced client may have unread before it is let go (it reconnects
// and catches up): several whole schedules.
constexpr qint64 kMaxSyncedBacklog = 64 * 1024 * 1024;

// A name for this run of the server: sequence numbers of another run mean
// nothing to it.
std::string NewEpoch() {
    std::random_device random;
    char text[17];
    // Two 32-bit draws printed as eight hex digits each make sixteen characters plus the
    // terminating NUL of the 17-byte buffer; a hello carrying another run's epoch therefore never
    // counts as caught up in Welcome.
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

}  // namespace

// The epoch is made once here, so every hello during this object's life is compared against the
// same value.
TScheduleServer::TScheduleServer(TServerOptions options, TOfficeSchedule& office,
                                 std::function<void(const std::string&)> log, QObject* parent)
    : QObject(parent), Options(std::move(options)), Office(office), Log(std::move(log)), Epoch(NewEpoch()) {
    // Clock is the one time base for the rate buckets, write pacing and progress timeouts, all
    // read through Clock.elapsed().
    Clock.start();
}

TScheduleServer::~TScheduleServer() {
    // A journal opened by Start is closed here.
    if (JournalFile) std::fclose(JournalFile);
}

// The journal is opened first, so a server that could not record changes never starts listening;
// on either failure Error holds the reason and false is returned. Opening for appending keeps what
// earlier runs wrote.
bool TScheduleServer::Start(const std::string& program) {
    if (!Options.Journal.empty()) {
        JournalFile = std::fopen(Options.Journal.c_str(), "ab");
        if (!JournalFile) {
            Error = "cannot open the journal " + Options.Journal + ": " + std::strerror(errno);
            return false;
        }
    }
    Server = new QTcpServer(this);
    // A backlog of 256 lets a burst of connections wait in the kernel until Accept drains them.
    Server->setListenBacklogSize(256);
    if (!Server->listen(QHostAddress(Options.ListenAddress), Options.Port)) {
        // Only three Qt errors get a kind of their own; any other bind error is reported as Other,
        // with Qt's error text passed along.
        TBindFailure failure = TBindFailure::Other;
        switch (Server->serverError()) {
        case QAbstractSocket::SocketAccessError: failure = TBindFailure::AccessDenied; break;
        case QAbstractSocket::AddressInUseError: failure = TBindFailure::AddressInUse; break;
        case QAbstractSocket::SocketAddressNotAvailableError:
            failure = TBindFailure::AddressNotAvailable;
            break;
        default: break;
        }
        Error = BindFailureMessage(failure, Options.ListenAddress, Options.Port, program,
                                   Server->errorString().toStdString());
        return false;
    }
    // Connected only after a successful listen.
    connect(Server, &QTcpServer::newConnection, this, &TScheduleServer::Accept);
    return true;
}

// Zero before Start has created the listener.
uint16_t TScheduleServer::Port() const { return Server ? Server->serverPort() : 0; }

// Linear over all clients; serves the per-address limit and finds address buckets that no client
// still needs.
int TScheduleServer::CountFrom(uint32_t address) const {
    int n = 0;
    for (const auto& [id, client] : Clients) n += client->Address == address;
    return n;
}

void TScheduleServer::Accept() {
    // Loops until no pending connection is left, since one newConnection signal may stand for
    // several connections.
    while (QTcpSocket* socket = Server->nextPendingConnection()) {
        bool ok = false;
        // ok stays false for a peer with no IPv4 form, and such a peer is refused below as outside
        // the allowed networks.
        const uint32_t address = socket->peerAddress().toIPv4Address(&ok);
        const QString name = socket->peerAddress().toString() + ":" + QString::number(socket->peerPort());
        std::string refusal;
        // The checks run in this order and the first that fails names the refusal; the per-address
        // count is taken before this socket joins Clients.
        if (ShuttingDown) refusal = "the server is shutting down";
        else if (!ok || !AddressAllowed(Options.Allow, address)) refusal = "not in the allowed networks";
        else if (static_cast<int>(Clients.size()) >= Options.MaxClients)
            refusal = "already " + std::to_string(Clients.size()) + " clients (--max-clients)";
        else if (CountFrom(address) >= Options.MaxClientsPerAddress)
            refusal = "already " + std::to_string(CountFrom(address)) +
                      " clients from this address (--max-per-address)";
        // A refused socket is aborted rather than closed gracefully and never enters Clients, so
        // no handler is ever connected to it.
        if (!refusal.empty()) {
            Log("refused " + name.toStdString() + ": " + refusal);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Buckets of addresses with no client left and a full bucket are erased: a full bucket
        // acts like the new one Allowed would create, so no limit is lost.
        for (auto it = AddressBuckets.begin(); it != AddressBuckets.end();)
            it = (CountFrom(it->first) == 0 && it->second.Full(Clock.elapsed())) ? AddressBuckets.erase(it)
                                                                                : std::next(it);
        TuneSocket(socket);
        // A message is at most 1022 bytes: a client sending more only ever
        // gets refusals, so hold little of it.
        socket->setReadBufferSize(kReadBufferSize);
        // Ids grow for the whole run and are never reused, so a queued Forget for a client already
        // gone finds nothing and returns.
        const uint64_t id = ++LastId;
        auto client = std::make_unique<TClient>();
        client->Socket = socket;
        // Both timers are children of the socket, so deleting the socket later also deletes them.
        client->Timer = new QTimer(socket);
        client->Timer->setSingleShot(true);
        client->Quiet = new QTimer(socket);
        client->Quiet->setSingleShot(true);
        client->Address = address;
        client->Name = name;
        client->Bucket.emplace(Options.SenderBurst, Options.SenderPerMinute, Clock.elapsed());
        TClient* c = client.get();
        Clients.emplace(id, std::move(client));
        // The lambdas hold a raw pointer to the TClient; Drop and Forget cut these connections
        // before the TClient is destroyed.
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { Read(*c); });
        connect(c->Timer, &QTimer::timeout, this, [this, c] { Check(*c); });
        connect(c->Quiet, &QTimer::timeout, this, [this, c] { QuietAfterRead(*c); });
        // Queued, so that a socket never leaves the list while a loop over it runs.
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { Forget(id); }, Qt::QueuedConnection);
        Log("connect " + name.toStdString() + " (" + std::to_string(Clients.size()) + " clients)");
    }
}

void TScheduleServer::Read(TClient& client) {
    const QByteArray bytes = client.Socket->readAll();
    // After shutdown has begun, bytes are still read out of the socket but thrown away.
    if (bytes.isEmpty() || ShuttingDown) return;
    const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    switch (client.Mode) {
    case TMode::Older: ReadOlder(client, data); return;
    case TMode::Synced: ReadSynced(client, data); return;
    case TMode::Undecided: break;
    }
    // An undecided client gathers bytes in Start until they either stop matching the hello prefix
    // or reach a newline.
    client.Start.append(data);
    const std::string_view start = client.Start;
    // Only as many bytes as have arrived are compared, so a hello split across reads keeps waiting
    // instead of being taken for an older message.
    const std::size_t n = std::min(start.size(), kHelloPrefix.size());
    // One mismatch makes the client older for good, and everything gathered so far is handed to
    // the older reader as its first bytes.
    if (start.substr(0, n) != kHelloPrefix.substr(0, n)) {
        client.Mode = TMode::Older;
        const std::string first = std::move(client.Start);
        client.Start.clear();
        ReadOlder(client, first);
        return;
    }
    const std::size_t end = start.find('\n');
    if (end == std::string_view::npos) {
        // Without a newline, too long a start ends the connection; otherwise the quiet timer gives
        // the rest kQuietMs to arrive before QuietAfterRead treats the bytes as an older message.
        if (start.size() > kMaxHello) Drop(client, "its hello is longer than " + std::to_string(kMaxHello) + " bytes");
        else client.Quiet->start(kQuietMs);
        return;
    }
    const std::optional<THello> hello = ParseHello(start.substr(0, end));
    if (!hello) {
        Drop(client, "its hello does not read");
        return;
    }
    // Bytes after the hello's newline are the first synced requests; they are copied out before
    // Start is cleared and read only if Welcome did not drop the client, which WriteSynced may do.
    const std::string rest = client.Start.substr(end + 1);
    client.Start.clear();
    client.Quiet->stop();
    Welcome(client, *hello);
    if (!rest.empty() && Holds(&client)) ReadSynced(client, rest);
}

void TScheduleServer::ReadOlder(TClient& client, std::string_view bytes) {
    // Every read restarts the quiet timer, so QuietAfterRead runs only after kQuietMs without
    // bytes; that quiet ends discarding and passes on a held message.
    client.Quiet->start(kQuietMs);
    if (client.Discarding) return;
    TClient* c = &client;
    // Stops at the first message whose Pass dropped the client, since the TClient is then
    // destroyed.
    for (const std::string& message : client.Received.Feed(bytes))
        if (!Pass(*c, message)) return;
    // Bytes held without a complete message beyond kMaxClientMessage are thrown away, and
    // Discarding skips the rest of that message until the sender falls quiet.
    if (client.Received.HeldSize() > kMaxClientMessage) {
        Log("refused a message from " + client.Name.toStdString() + ": longer than " +
            std::to_string(kMaxClientMessage) + " bytes (" + std::to_string(client.Received.HeldSize()) +
            " so far; the rest is dropped too)");
        client.Received.TakeHeld();
        client.Discarding = true;
    }
}

void TScheduleServer::Welcome(TClient& client, const THello& hello) {
    client.Mode = TMode::Synced;
    // What the older protocol had waiting for it is in what follows.
    client.Queue.clear();
    // InFlight and the timer belong to the older protocol's one-echo pacing; for a synced client
    // the timer is restarted by WriteSynced to watch progress.
    client.InFlight = false;
    client.Timer->stop();
    QByteArray out = QByteArray::fromStdString(HelloRecord(Epoch));
    // Caught up needs the same epoch, a sequence not ahead of ours, and either nothing missed or
    // the first missed change still in Recent. Example: with Seq 500 and Recent starting at 481, a
    // hello at 480 passes (480 + 1 ≥ 481) and gets changes 481 to 500; a hello at 479 gets the
    // whole schedule.
    const bool caughtUp = hello.Epoch == Epoch && hello.Seq <= Seq &&
                          (hello.Seq == Seq || (!Recent.empty() && hello.Seq + 1 >= Recent.front().first));
    std::string what;
    if (caughtUp) {
        std::size_t n = 0;
        for (const auto& [seq, record] : Recent)
            if (seq > hello.Seq) out += record, ++n;
        what = std::to_string(n) + " changes it missed";
    } else {
        const TScheduleStore& store = Office.Store();
        out += QByteArray::fromStdString(WholeRecord(Seq, static_cast<std::size_t>(store.Count())));
        // The buffer is sized up front: each line costs its length plus three bytes, two for the
        // "L " prefix and one for the newline.
        qsizetype size = out.size();
        for (int i = 0; i < store.Count(); ++i) size += static_cast<qsizetype>(store.Strings(i).size()) + 3;
        out.reserve(size);
        for (int i = 0; i < store.Count(); ++i) {
            const std::string& line = store.Strings(i);
            out += "L ";
            out.append(line.data(), static_cast<qsizetype>(line.size()));
            out += '\n';
        }
        what = "the whole schedule (" + std::to_string(store.Count()) + " lines)";
    }
    // The in-step record closes either form and carries Seq, from which later change records
    // continue.
    out += QByteArray::fromStdString(InStepRecord(Seq));
    Log("hello from " + client.Name.toStdString() + ": sent " + what);
    WriteSynced(client, out);
}

void TScheduleServer::ReadSynced(TClient& client, std::string_view bytes) {
    // Each complete line is one request; reading stops at the first request that dropped the
    // client.
    for (const std::string& line : client.Lines.Feed(bytes))
        if (!Request(client, line)) return;
    // Overflow means a line grew past kMaxRecord without its newline.
    if (client.Lines.Overflow)
        Drop(client, "it sent a record longer than " + std::to_string(kMaxRecord) + " bytes");
}

// The sender's and its address's rate limits; false: refused (and counted).
bool TScheduleServer::Allowed(TClient& client) {
    const qint64 now = Clock.elapsed();
    // The address bucket is created at first use; both buckets must be ready before either is
    // taken from, so a refused message costs neither.
    TTokenBucket& address =
        AddressBuckets.try_emplace(client.Address, Options.AddressBurst, Options.AddressPerMinute, now).first->second;
    if (!client.Bucket->Ready(now) || !address.Ready(now)) {
        // Only the first refusal of a run is logged; ReportRefused logs the total once a message
        // gets through or the client leaves.
        if (client.Refused++ == 0)
            Log("refused a message from " + client.Name.toStdString() +
                ": it sends faster than a person (--sender-burst, --sender-rate, --address-burst, "
                "--address-rate); further ones are counted");
        return false;
    }
    client.Bucket->Take();
    address.Take();
    ReportRefused(client);
    return true;
}

// An empty string means the change may be kept.
std::string TScheduleServer::EntryRefusal(const TSyncChange& change) {
    // What comes in must read, as an add of the older protocol must; what
    // goes may be any line the schedule holds.
    return change.Kind == TSyncChange::Delete ? std::string() : RefusalReason(AddMessage(change.Line));
}

// One request of a synced client; false when the client was dropped.
bool TScheduleServer::Request(TClient& client, const std::string& line) {
    if (ShuttingDown) return false;
    // A batch head is recognised only outside a batch; inside one, every line is parsed as a
    // request.
    if (client.BatchLeft == 0)
        if (const std::optional<std::size_t> count = ParseBatchHead(line)) {
            // A count of zero or above kMaxBatch ends the connection rather than being refused, as
            // any unreadable record does.
            if (*count == 0 || *count > kMaxBatch) {
                Drop(client, "it sent a batch of " + std::to_string(*count) + " (1 to " + std::to_string(kMaxBatch) +
                                 ")");
                return false;
            }
            client.BatchLeft = *count;
            client.Batch.clear();
            return true;
        }
    const std::optional<TSyncChange> change = ParseRequest(line);
    // Inside a batch only adds are accepted; a delete or replace there ends the connection.
    if (!change || (client.BatchLeft > 0 && change->Kind != TSyncChange::Add)) {
        Drop(client, "it sent a record that does not read (" + std::to_string(line.size()) + " bytes)");
        return false;
    }
    if (const std::string reason = EntryRefusal(*change); !reason.empty()) {
        Drop(client, "it sent an entry that is refused: " + reason);
        return false;
    }
    // Adds of a batch are collected without being applied; the last one submits them all, and
    // std::exchange leaves Batch empty for the next batch. A batch cut short by a disconnect is
    // never applied.
    if (client.BatchLeft > 0) {
        client.Batch.push_back(*change);
        if (--client.BatchLeft > 0) return true;
        return Submit(client, std::exchange(client.Batch, {}));
    }
    return Submit(client, {*change});
}

// The changes of one request (a batch: many adds) as one change of the
// sender's for its limits, durable together, then passed on one by one. A
// delete of a line that is gone already tells nobody.
bool TScheduleServer::Submit(TClient& client, const std::vector<TSyncChange>& changes) {
    // The whole request takes one token from each bucket, however many adds it carries; a rate or
    // disk refusal goes back to the sender as a record and the connection stays unless writing it
    // dropped the client.
    if (!Allowed(client)) {
        WriteSynced(client, QByteArray::fromStdString(RefusedRecord("rate")));
        return Holds(&client);
    }
    const std::optional<TKept> made = Keep(client, changes);
    if (!made) {
        WriteSynced(client, QByteArray::fromStdString(RefusedRecord("disk")));
        return Holds(&client);
    }
    TClient* sender = &client;
    const std::string name = client.Name.toStdString();
    // An entry of made is empty when its change altered nothing, such as a delete of a line
    // already gone, and such an entry reaches no client.
    for (const std::optional<TOfficeSchedule::TApplied>& applied : *made)
        if (applied) BroadcastMade(*applied, name);
    // The sender pointer is only compared, since broadcasting may have dropped and destroyed the
    // sender.
    return Holds(sender);
}

// A change made for a synced client: its record to the synced clients, and
// as adds and deletes to the others.
void TScheduleServer::BroadcastMade(const TOfficeSchedule::TApplied& applied, const std::string& sender) {
    std::vector<QByteArray> echoes;
    auto echo = [&](const std::string& message) {
        const std::string bytes = DataMessage(message);
        if (bytes.size() <= kMaxEcho) echoes.push_back(QByteArray::fromStdString(bytes));
        else Log("a change of " + sender + " is too long for clients of the older kind");
    };
    // Older clients know only adds and deletes, so a replace reaches them as a delete of the old
    // line at its removed position followed by an add of the new one; an echo over kMaxEcho is
    // left out and logged, yet the change still reaches synced clients.
    const TSyncChange& made = applied.Change;
    if (made.Kind == TSyncChange::Delete) echo(DeleteMessage(applied.RemovedPosition, made.Line));
    if (made.Kind == TSyncChange::Replace) echo(DeleteMessage(applied.RemovedPosition, made.Old));
    if (made.Kind != TSyncChange::Delete) echo(AddMessage(made.Line));
    Broadcast(applied, echoes);
}

void TScheduleServer::WriteSynced(TClient& client, const QByteArray& bytes) {
    // The bytes always go into the socket first; only then is Qt's unwritten backlog checked
    // against kMaxSyncedBacklog.
    client.Socket->write(bytes);
    if (client.Socket->bytesToWrite() > kMaxSyncedBacklog) {
        Drop(client, "it does not keep up (" + std::to_string(client.Socket->bytesToWrite()) + " bytes unread)");
        return;
    }
    // The progress watch starts only when the timer is idle, from the backlog now pending; a
    // running watch keeps its baseline and Check compares against it on its next tick.
    if (!client.Timer->isActive()) {
        client.Pending = client.Socket->bytesToWrite();
        client.ProgressAt = Clock.elapsed();
        client.Timer->start(kMaxPollMs);
    }
}

void TScheduleServer::QuietAfterRead(TClient& client) {
    // Bytes that came while the server was busy are no quiet line: read them first.
    int pending = 0;
    // FIONREAD counts bytes still in the kernel that Qt has not yet read; if either count is above
    // zero, readyRead will bring them, so the timer simply starts again.
    if (client.Socket->bytesAvailable() > 0 ||
        (::ioctl(static_cast<int>(client.Socket->socketDescriptor()), FIONREAD, &pending) == 0 && pending > 0)) {
        client.Quiet->start(kQuietMs);
        return;
    }
    if (client.Mode == TMode::Undecided) {
        // The start of a hello and no more: whatever it is, it is no hello.
        client.Mode = TMode::Older;
        const std::string first = std::move(client.Start);
        client.Start.clear();
        ReadOlder(client, first);
        if (!Holds(&client)) return;
    }
    // A synced client holds no older message to pass on.
    if (client.Mode == TMode::Synced) return;
    // A quiet period ends any discarding of an oversized message.
    client.Discarding = false;
    if (client.Received.HeldSize() == 0) return;
    // A held message that Received reports as whole is passed as it is; any other held bytes are a
    // fragment, logged and followed by dropping the client.
    if (client.Received.HeldIsWhole()) {
        Pass(client, client.Received.TakeHeld());
        return;
    }
    Log("dropped an incomplete message from " + client.Name.toStdString() + " (" +
        std::to_string(client.Received.TakeHeld().size()) + " bytes)");
    Drop(client, "it sent the start of a message and nothing more for " + std::to_string(kQuietMs) + " ms");
}

void TScheduleServer::ReportRefused(TClient& client) {
    // Logs a total only when refusals followed the first, which Allowed already logged, then
    // resets the count for the next run of refusals.
    if (client.Refused > 1)
        Log("refused " + std::to_string(client.Refused) + " messages in all from " + client.Name.toStdString() +
            " over its limits");
    client.Refused = 0;
}

// Changes into the office's schedule, durable, before anyone hears of them;
// nothing (and no change) when they could not be made durable.
std::optional<TScheduleServer::TKept> TScheduleServer::Keep(TClient& client, const std::vector<TSyncChange>& changes) {
    // An Exception from ApplyAll or from Fold is logged and becomes nullopt, which Submit answers
    // with a disk refusal and Pass with silence.
    try {
        TKept made = Office.ApplyAll(changes);
        // Once kFoldEvery changes have built up since the last fold, Fold writes the data file
        // whole again.
        if (Office.ChangesSinceFold() >= kFoldEvery) Office.Fold();
        return made;
    } catch (const Exception& e) {
        Log("refused " + std::to_string(changes.size()) + " change(s) from " + client.Name.toStdString() +
            ": the schedule cannot keep them (" + e.Message() + ")");
        return std::nullopt;
    }
}

bool TScheduleServer::Holds(const TClient* client) const {
    // Compares addresses only, so it may be given a pointer to a client that Drop or Forget has
    // already destroyed; linear in the number of clients.
    for (const auto& [id, c] : Clients)
        if (c.get() == client) return true;
    return false;
}

// Checks one message and echoes it; false when the client was dropped.
bool TScheduleServer::Pass(TClient& client, const std::string& message) {
    // Returns true whenever the client is still connected, including after a refusal for content,
    // rate or durability; of its own checks only the queue limit drops the client.
    if (ShuttingDown) return false;
    const std::string reason = RefusalReason(message);
    if (!reason.empty()) {
        Log("refused a message from " + client.Name.toStdString() + ": " + reason);
        return true;
    }
    if (!Allowed(client)) return true;
    if (static_cast<int>(client.Queue.size()) >= Options.QueueLimit) {
        Drop(client, "it sends faster than it takes its echoes (" + std::to_string(client.Queue.size()) +
                         " waiting, --queue-limit)");
        return false;
    }
    // An add appends its entry; a delete removes the first line equal to the
    // entry it carries (its position indexes the sender's own list).
    const bool add = message.rfind("1,,", 0) == 0;
    const TSyncChange change{add ? TSyncChange::Add : TSyncChange::Delete,
                             add ? message.substr(3) : message.substr(message.find(',', 2) + 1), {}};
    const std::optional<TKept> made = Keep(client, {change});
    // Nothing was kept: no echo, no broadcast, and the older sender gets no answer.
    if (!made) return true;
    const std::string echo = DataMessage(message);
    TClient* sender = &client;
    // made->front() may be empty; Broadcast then still journals the echo and queues it for older
    // clients but sends synced clients nothing.
    Broadcast(made->front(), {QByteArray(echo.data(), static_cast<qsizetype>(echo.size()))});
    return Holds(sender);
}

void TScheduleServer::Broadcast(const std::optional<TOfficeSchedule::TApplied>& applied,
                                const std::vector<QByteArray>& echoes) {
    // Echoes are journalled first, in their older-protocol form, whether or not a change was
    // applied.
    for (const QByteArray& echo : echoes) Journal(echo);
    QByteArray record;
    if (applied) {
        // Seq rises only for an applied change; Recent keeps the latest kRecentChanges records,
        // which Welcome uses to catch a returning client up.
        record = QByteArray::fromStdString(ChangeRecord(++Seq, applied->Change));
        Recent.emplace_back(Seq, record);
        if (Recent.size() > kRecentChanges) Recent.pop_front();
    }
    std::vector<TClient*> behind;
    std::vector<TClient*> synced;
    for (auto& [id, client] : Clients) {
        if (client->Mode == TMode::Synced) {
            if (applied) synced.push_back(client.get());
            continue;
        }
        for (const QByteArray& echo : echoes) client->Queue.push_back(echo);  // shared bytes, one copy for all queues
        // Clients over the queue limit are collected and dropped after the loop, since dropping
        // inside it would erase from Clients while it is being iterated.
        if (static_cast<int>(client->Queue.size()) > Options.QueueLimit) behind.push_back(client.get());
        else Pump(*client);
    }
    // Synced records are written after the loop; Holds skips any client that is no longer listed.
    for (TClient* client : synced)
        if (Holds(client)) WriteSynced(*client, record);
    for (TClient* client : behind)
        Drop(*client, "it does not keep up (" + std::to_string(client->Queue.size()) +
                          " messages waiting, --queue-limit)");
}

void TScheduleServer::Pump(TClient& client) {
    // At most one echo is in flight per older client, and writes are at least GapMs apart.
    // Example: with GapMs 20, a last write at 1000 ms and now 1005 ms, the timer is set for 15 ms
    // and nothing is written yet.
    if (client.InFlight || client.Queue.empty()) return;
    const qint64 now = Clock.elapsed();
    if (client.Written && now < client.WrittenAt + Options.GapMs) {
        client.Timer->start(static_cast<int>(client.WrittenAt + Options.GapMs - now));
        return;
    }
    const QByteArray echo = client.Queue.front();
    client.Queue.pop_front();
    client.Socket->write(echo);
    client.Socket->flush();
    client.InFlight = client.Written = true;
    client.WrittenAt = client.ProgressAt = now;
    // Pending counts both Qt's buffer and the kernel's unacknowledged bytes, so the echo counts as
    // delivered only after the peer has acknowledged all of it.
    client.Pending = client.Socket->bytesToWrite() + KernelOutQueue(client.Socket->socketDescriptor());
    client.PollMs = 1;
    // The first check comes after a full gap; later checks start at PollMs.
    client.Timer->start(Options.GapMs);
}

void TScheduleServer::Check(TClient& client) {
    if (client.Mode == TMode::Synced) {
        // Written at once; only whether it takes them is watched.
        const qint64 now = Clock.elapsed();
        const qint64 pending = client.Socket->bytesToWrite();
        // Everything is out, so polling stops until the next WriteSynced starts it again.
        if (pending == 0) return;
        // Progress means the backlog shrank; a backlog that grows or stays the same leaves
        // ProgressAt where it was.
        if (pending < client.Pending) client.ProgressAt = now;
        client.Pending = pending;
        if (now - client.ProgressAt >= Options.WriteTimeoutMs) {
            Drop(client, "it took nothing for " + std::to_string(now - client.ProgressAt) + " ms (--write-timeout-ms)");
            return;
        }
        client.Timer->start(kMaxPollMs);
        return;
    }
    // Woken by the gap timer with nothing in flight: the next echo is tried.
    if (!client.InFlight) {
        Pump(client);
        return;
    }
    const qint64 now = Clock.elapsed();
    const qint64 pending = client.Socket->bytesToWrite() + KernelOutQueue(client.Socket->socketDescriptor());
    if (pending < client.Pending) {
        client.Pending = pending;
        client.ProgressAt = now;
    }
    // The echo is fully acknowledged; Pump sends the next one or waits out what remains of the
    // gap.
    if (pending == 0) {
        client.InFlight = false;
        Pump(client);  // waits out the rest of the gap if any
        return;
    }
    if (now - client.ProgressAt >= Options.WriteTimeoutMs) {
        Drop(client, "it took nothing for " + std::to_string(now - client.ProgressAt) +
                         " ms (--write-timeout-ms)");
        return;
    }
    client.Timer->start(client.PollMs);
    // Polls back off as 1, 2, 4 ms and so on, up to kMaxPollMs.
    client.PollMs = std::min(client.PollMs * 2, kMaxPollMs);
}

// Callers must not touch client after this returns, since erasing its unique_ptr destroys the
// TClient; they check Holds instead.
void TScheduleServer::Drop(TClient& client, const std::string& why) {
    ReportRefused(client);
    Log("disconnect " + client.Name.toStdString() + ": " + why);
    for (auto it = Clients.begin(); it != Clients.end(); ++it) {
        if (it->second.get() != &client) continue;
        QTcpSocket* socket = client.Socket;
        // All connections from the socket and both timers to this server are cut before abort, so
        // no later signal calls back with the raw pointer; a Forget already queued finds its id
        // gone and returns.
        QObject::disconnect(socket, nullptr, this, nullptr);
        QObject::disconnect(client.Timer, nullptr, this, nullptr);
        QObject::disconnect(client.Quiet, nullptr, this, nullptr);
        client.Timer->stop();
        client.Quiet->stop();
        socket->abort();
        // The socket is deleted later, and its timers with it, since this may run inside one of
        // its own signal handlers.
        socket->deleteLater();
        Clients.erase(it);
        return;
    }
}

void TScheduleServer::Forget(uint64_t id) {
    const auto it = Clients.find(id);
    if (it == Clients.end()) return;
    // Runs queued after a peer disconnected; moving the unique_ptr out keeps the TClient alive to
    // the end of this function after it leaves Clients.
    std::unique_ptr<TClient> client = std::move(it->second);
    Clients.erase(it);
    client->Timer->stop();
    client->Quiet->stop();
    QObject::disconnect(client->Timer, nullptr, this, nullptr);
    QObject::disconnect(client->Quiet, nullptr, this, nullptr);
    QObject::disconnect(client->Socket, nullptr, this, nullptr);
    client->Socket->deleteLater();
    ReportRefused(*client);
    Log("disconnect " + client->Name.toStdString() + " (" + std::to_string(Clients.size()) + " clients)");
    if (client->Mode == TMode::Synced) {
        if (client->BatchLeft > 0)
            Log("dropped a batch from " + client->Name.toStdString() + ": " + std::to_string(client->BatchLeft) +
                " of its adds had not come when it disconnected");
        if (client->Lines.HeldSize() > 0)
            Log("dropped an incomplete record from " + client->Name.toStdString() + " (" +
                std::to_string(client->Lines.HeldSize()) + " bytes, then it disconnected)");
        return;
    }
    // What it sent last still counts if it is a whole message.
    if (client->Received.HeldIsWhole()) {
        // The queue is cleared so the queue limit cannot refuse this last message; the client is
        // no longer listed, so the broadcast queues no echo for it.
        client->Queue.clear();
        Pass(*client, client->Received.TakeHeld());
    } else if (client->Received.HeldSize() > 0) {
        Log("dropped an incomplete message from " + client->Name.toStdString() + " (" +
            std::to_string(client->Received.HeldSize()) + " bytes, then it disconnected)");
    }
}

// Each echo becomes one line, flushed at once; a failed write does not stop the broadcast. Only a
// switch between failing and working is logged, so lasting trouble logs once rather than for every
// change.
void TScheduleServer::Journal(const QByteArray& echo) {
    if (!JournalFile) return;
    const bool ok = std::fwrite(echo.constData(), 1, echo.size(), JournalFile) == std::size_t(echo.size()) &&
                    std::fputc('\n', JournalFile) != EOF && std::fflush(JournalFile) == 0;
    if (!ok && !JournalFailing) Log("cannot write the journal " + Options.Journal + ": " + std::strerror(errno));
    if (ok && JournalFailing) Log("the journal " + Options.Journal + " is written again");
    JournalFailing = !ok;
}

void TScheduleServer::Shutdown(std::function<void()> done) {
    // From here on Accept refuses every connection, Read discards what it reads, and Request and
    // Pass handle nothing.
    ShuttingDown = true;
    if (Server) Server->close();
    if (!Clients.empty()) Log("closing " + std::to_string(Clients.size()) + " clients");
    for (auto& [id, client] : Clients) {
        client->Timer->stop();
        client->Quiet->stop();
        client->Queue.clear();
        // disconnectFromHost closes each socket once its unwritten bytes are out, and unsent
        // echoes are dropped with the queue beforehand.
        client->Socket->disconnectFromHost();
    }
    // Sockets with bytes still unwritten close when those are out; wait a
    // little for them, then cut them off.
    auto* wait = new QTimer(this);
    const qint64 deadline = Clock.elapsed() + kShutdownWaitMs;
    // Every 10 ms: once no socket is still connected or the deadline has passed, any remaining
    // sockets are aborted and done runs; the timer is stopped first so it does not fire again.
    connect(wait, &QTimer::timeout, this, [this, wait, deadline, done] {
        bool open = false;
        for (auto& [id, client] : Clients)
            open = open || client->Socket->state() != QAbstractSocket::UnconnectedState;
        if (open && Clock.elapsed() < deadline) return;
        wait->stop();
        for (auto& [id, client] : Clients) client->Socket->abort();
        done();
    });
    wait->start(10);
}
