/*
 * Holds the socket handling that both protocols share: socket tuning, routing reads and closes to
 * the subclass's Read and PeerClosed, the record deadline, and the three ways a connection ends.
 * Every ending passes through End, which sets FEnded, stops the timers, cuts the socket's signals
 * to this object and schedules its deletion, so any later Feed, Close or Finish does nothing. The
 * second constructor copies the identity, limits and silence of the connection it replaces and
 * takes over its socket.
 */
#include "server/sync/Connection.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

void TuneSocket(QTcpSocket* socket) {
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = static_cast<int>(socket->socketDescriptor());
    // After 60 s of idle time, 6 probes go out 10 s apart, so a vanished peer is found after about
    // 60 + 6 × 10 = 120 s.
    const int idle = 60, interval = 10, count = 6;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

TConnection::TConnection(QTcpSocket* socket, uint64_t id, const TConnectionContext& context, QObject* parent)
    : QObject(parent),
      Bucket(context.Options.SenderBurst, context.Options.SenderPerMinute, context.Clock.elapsed()),
      Socket(socket), Context(context), FId(id), FAddress(socket->peerAddress().toIPv4Address()),
      FName((socket->peerAddress().toString() + ":" + QString::number(socket->peerPort())).toStdString()),
      FSilentSince(context.Clock.elapsed()) {
    Wire();
}

TConnection::TConnection(QTcpSocket* socket, const TConnection& before, QObject* parent)
    : QObject(parent), Bucket(before.Bucket), Refused(before.Refused), Socket(socket), Context(before.Context),
      FId(before.FId), FAddress(before.FAddress), FName(before.FName), FSentWhole(before.FSentWhole),
      FSilentSince(before.FSilentSince) {
    Wire();
}

TConnection::~TConnection() = default;

void TConnection::Wire() {
    // The connection takes ownership of the socket, so the socket is deleted with it unless
    // HandOverSocket clears the parent first.
    Socket->setParent(this);
    FRecordDeadline = new QTimer(this);
    FRecordDeadline->setObjectName("record deadline");
    FRecordDeadline->setSingleShot(true);
    connect(FRecordDeadline, &QTimer::timeout, this, [this] {
        Close("it sent part of a message or record and not the rest within " +
              std::to_string(Context.Options.RecordTimeoutMs) + " ms (--record-timeout-ms)");
    });
    connect(Socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = Socket->readAll();
        if (!bytes.isEmpty()) Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
    connect(Socket, &QTcpSocket::disconnected, this, &TConnection::SocketClosed);
}

qint64 TConnection::Now() const { return Context.Clock.elapsed(); }

void TConnection::Feed(std::string_view bytes) {
    if (!FEnded) Read(bytes);
}

void TConnection::WholeCame() {
    FSentWhole = true;
    FSilentSince = Now();
}

void TConnection::PartHeld(bool held) {
    // The timer is started only when none is running, so later partial reads do not extend it and
    // the deadline counts from the first byte of the held part.
    if (!held) FRecordDeadline->stop();
    else if (!FRecordDeadline->isActive()) FRecordDeadline->start(Context.Options.RecordTimeoutMs);
}

void TConnection::SocketClosed() {
    // Checked again after PeerClosed, because PeerClosed may itself end the connection; in that
    // case no second Closed is emitted.
    if (FEnded) return;
    PeerClosed();
    if (FEnded) return;
    End();
    emit Closed(this, {});
}

void TConnection::Close(const std::string& why) {
    if (FEnded) return;
    End();
    // End has already cut the socket's signals, so the disconnected signal from abort does not
    // reach SocketClosed.
    Socket->abort();
    emit Closed(this, why);
}

void TConnection::Finish() {
    if (FEnded) return;
    StopTimers();
    FRecordDeadline->stop();
    // FEnded stays false here: the socket's disconnected signal later reaches SocketClosed, which
    // ends the connection and emits Closed with an empty reason.
    disconnect(Socket, &QTcpSocket::readyRead, this, nullptr);
    // Ends through the socket's close, once what was written is out.
    Socket->disconnectFromHost();
}

void TConnection::End() {
    FEnded = true;
    StopTimers();
    FRecordDeadline->stop();
    disconnect(Socket, nullptr, this, nullptr);
    // Deferred deletion lets callers further up the stack keep using this object until the event
    // loop turns.
    deleteLater();
}

QTcpSocket* TConnection::HandOverSocket() {
    // End cuts the socket's signals to this object before the socket is released, and no Closed is
    // emitted for a hand-over.
    End();
    QTcpSocket* socket = Socket;
    socket->setParent(nullptr);
    Socket = nullptr;
    return socket;
}
