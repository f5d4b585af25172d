/*
 * Reads a synced peer's bytes as lines and turns each into one request: a log-in, a history
 * request, a batch head, or a change. The changes of a batch are collected until its count is met
 * and then emitted together. A line that does not read, an oversized record, a bad batch size or a
 * refused entry closes the connection. Outgoing bytes go to the socket at once, and a single-shot
 * timer closes a peer that takes nothing for the write timeout.
 */
#include "server/sync/SyncedConnection.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

#include "net/Messages.h"
#include "server/office/Tls.h"

namespace {

// Why an entry that comes in is refused (empty: it is not). What comes in
// must read, as an add of the older protocol must; what goes may be any line
// the schedule holds.
std::string EntryRefusal(const TSyncChange& change) {
    return change.Kind == TSyncChange::Delete ? std::string() : RefusalReason(AddMessage(change.Line));
}

}  // namespace

TSyncedConnection::TSyncedConnection(QTcpSocket* socket, const TConnection& before, QObject* parent)
    : TConnection(socket, before, parent), WriteWatch(new QTimer(this)) {
    WriteWatch->setObjectName("write watch");
    WriteWatch->setSingleShot(true);
    connect(WriteWatch, &QTimer::timeout, this, &TSyncedConnection::CheckProgress);
    // Each time the socket takes bytes, the progress clock moves, so CheckProgress measures
    // silence from the last take rather than from the last write.
    connect(Socket, &QTcpSocket::bytesWritten, this, [this] { ProgressAt = Now(); });
}

void TSyncedConnection::StopTimers() { WriteWatch->stop(); }

void TSyncedConnection::Read(std::string_view bytes) {
    // Feed returns only complete lines. A line that closes the connection stops the loop, so later
    // lines of the same read are not acted on.
    for (const std::string& line : Lines.Feed(bytes)) {
        Request(line);
        if (Ended()) return;
    }
    if (Lines.Overflow) {
        Close("it sent a record longer than " + std::to_string(kMaxRecord) + " bytes");
        return;
    }
    // PartHeld is told true while a line is half read or a batch still awaits changes, so a batch
    // spread over several reads is held the same way as a partial line.
    PartHeld(Lines.HeldSize() > 0 || BatchLeft > 0);
}

void TSyncedConnection::Request(const std::string& line) {
    // Log-in, history and batch-head lines are recognised only between batches; inside a batch
    // every line must parse as a change.
    if (BatchLeft == 0 && IsAuthRecord(line)) {
        const std::optional<TAuthRequest> auth = ParseAuthRecord(line);
        // Its length only: the line holds a password or a token.
        if (!auth) Close("it sent a log-in that does not read (" + std::to_string(line.size()) + " bytes)");
        else emit LogInCame(this, *auth);
        return;
    }
    if (BatchLeft == 0 && line.starts_with("H ")) {
        const std::optional<std::size_t> count = ParseHistoryRequest(line);
        if (!count) Close("it asked for the history in a way that does not read");
        else emit HistoryAsked(this, *count);
        return;
    }
    if (BatchLeft == 0)
        if (const std::optional<std::size_t> count = ParseBatchHead(line)) {
            if (*count == 0 || *count > kMaxBatch) {
                Close("it sent a batch of " + std::to_string(*count) + " (1 to " + std::to_string(kMaxBatch) + ")");
                return;
            }
            BatchLeft = *count;
            Batch.clear();
            return;
        }
    const std::optional<TSyncChange> change = ParseRequest(line);
    // A replace cannot be part of a batch; outside a batch, any change that parses is taken.
    if (!change || (BatchLeft > 0 && change->Kind == TSyncChange::Replace)) {
        Close("it sent a record that does not read (" + std::to_string(line.size()) + " bytes)");
        return;
    }
    // The entry is checked before it joins a batch, so one refused entry ends the connection and
    // the changes before it are never emitted.
    if (const std::string reason = EntryRefusal(*change); !reason.empty()) {
        Close("it sent an entry that is refused: " + reason);
        return;
    }
    if (BatchLeft > 0) {
        Batch.push_back(*change);
        // For example, a head of 3 sets BatchLeft to 3. The third change brings it to 0, and the
        // three go out together while the exchange leaves Batch empty.
        if (--BatchLeft > 0) return;
        WholeCame();
        emit ChangesCame(this, std::exchange(Batch, {}));
        return;
    }
    WholeCame();
    emit ChangesCame(this, {*change});
}

void TSyncedConnection::PeerClosed() {
    if (BatchLeft > 0)
        Context.Log("dropped a batch from " + Name() + ": " + std::to_string(BatchLeft) +
                    " of its adds had not come when it disconnected");
    if (Lines.HeldSize() > 0)
        Context.Log("dropped an incomplete record from " + Name() + " (" + std::to_string(Lines.HeldSize()) +
                    " bytes, then it disconnected)");
}

void TSyncedConnection::Announce(const TAnnouncement& announcement) {
    if (Ready && !announcement.Records.isEmpty()) Write(announcement.Records);
}

void TSyncedConnection::StartTls() {
    auto* ssl = qobject_cast<QSslSocket*>(Socket);
    if (!ssl) {
        Close("TLS was to start on a socket that cannot speak it");
        return;
    }
    // The handshake must be done within the record time, as a record must.
    PartHeld(true);
    // Both handlers are connected before the handshake starts, so neither signal can be missed.
    connect(ssl, &QSslSocket::encrypted, this, [this] {
        PartHeld(false);
        emit Secured(this);
    });
    connect(ssl, &QAbstractSocket::errorOccurred, this, [this, ssl] {
        // An error after the socket is encrypted does not close it here; only one during the
        // handshake does.
        if (!ssl->isEncrypted()) Close("its TLS handshake failed: " + ssl->errorString().toStdString());
    });
    ssl->startServerEncryption();
}

// The peer counts as this machine when the top byte of its address is 127.
bool TSyncedConnection::Secure() const { return Encrypted(Socket) || (Address() >> 24) == 127; }

void TSyncedConnection::Refuse(std::string_view why) { Write(QByteArray::fromStdString(RefusedRecord(why))); }

void TSyncedConnection::Write(const QByteArray& bytes) {
    if (Ended()) return;
    Socket->write(bytes);
    if (Socket->bytesToWrite() > kMaxBacklog) {
        Close("it does not keep up (" + std::to_string(Socket->bytesToWrite()) + " bytes unread)");
        return;
    }
    // Written at once; only whether it takes them is watched.
    if (!WriteWatch->isActive()) {
        // Only an idle watch is started, so a steady stream of writes cannot keep pushing its
        // deadline back.
        ProgressAt = Now();
        WriteWatch->start(Context.Options.WriteTimeoutMs);
    }
}

void TSyncedConnection::CheckProgress() {
    // When nothing is waiting, the single-shot watch is simply not restarted.
    if (Socket->bytesToWrite() == 0) return;
    const qint64 still = Now() - ProgressAt;
    if (still >= Context.Options.WriteTimeoutMs) {
        Close("it took nothing for " + std::to_string(still) + " ms (--write-timeout-ms)");
        return;
    }
    // For example, with a 10000 ms timeout and the last take 4000 ms ago, the watch runs again for
    // 6000 ms.
    WriteWatch->start(static_cast<int>(Context.Options.WriteTimeoutMs - still));
}
