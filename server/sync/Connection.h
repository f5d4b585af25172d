#pragma once
// One client's connection to the schedule server, whichever protocol it
// speaks: it owns its socket and timers, cuts what it reads into messages or
// records, and tells the server what came through signals. The server keeps
// admission, the rate limits, the schedule and what goes to everyone.
//
// Life: a connection starts as the older kind (TOlderConnection) and may turn
// into the synced kind (TSyncedConnection) when it says hello; the new one
// takes over the socket, the id and the limits. A connection ends once (the
// peer closed, the server closed it, or it was handed over); it then reads and
// writes nothing more, tells the server (Closed, unless handed over) and is
// deleted at the event loop's next turn, so that the server may go on using
// it up to there.
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/sync/ServerRules.h"

class QElapsedTimer;
class QTcpSocket;
class QTimer;

// What the server lends every connection.
struct TConnectionContext {
    const TServerOptions& Options;
    std::function<void(const std::string&)> Log;
    const QElapsedTimer& Clock;
};

// Changes made, as each protocol passes them on.
struct TAnnouncement {
    QByteArray Records;              // for synced connections: one record a change, in order
    std::vector<QByteArray> Echoes;  // for the older kind: the changes as adds and deletes
};

class TConnection : public QObject {
    Q_OBJECT
public:
    ~TConnection() override;

    uint64_t Id() const { return FId; }
    uint32_t Address() const { return FAddress; }
    const std::string& Name() const { return FName; }  // address:port, for the log
    // It has ended: nothing more of it is read or written.
    bool Ended() const { return FEnded; }

    // Takes bytes as one read of its socket.
    void Feed(std::string_view bytes);
    // Changes made: passed on to its peer in its protocol's way.
    virtual void Announce(const TAnnouncement& announcement) = 0;
    // Ends it at once (what is unwritten is lost); why goes to the log.
    void Close(const std::string& why);
    // Stops reading and closes once what is written is out (a stopping server).
    virtual void Finish();
    // Nothing whole came from it since this time (ms on the server's clock),
    // and whether anything whole ever came.
    qint64 SilentSince() const { return FSilentSince; }
    bool SentWhole() const { return FSentWhole; }

    // What this sender may still send, and its messages refused over the
    // limits since one passed: kept by the server, carried by the connection.
    TTokenBucket Bucket;
    int Refused = 0;

signals:
    // It ended: why is empty when the peer closed. Not emitted for a hand-over.
    void Closed(TConnection* connection, const std::string& why);

protected:
    // A new connection on an accepted socket.
    TConnection(QTcpSocket* socket, uint64_t id, const TConnectionContext& context, QObject* parent);
    // One that takes over the socket of another (a hello turned it synced).
    TConnection(QTcpSocket* socket, const TConnection& before, QObject* parent);

    // Bytes read (the connection has not ended).
    virtual void Read(std::string_view bytes) = 0;
    // The peer closed: what it left held is dealt with here.
    virtual void PeerClosed() {}
    // Timers of the protocol, stopped when it ends.
    virtual void StopTimers() {}
    // Ends it without closing the socket, which goes to the caller.
    QTcpSocket* HandOverSocket();

    // Something whole came: it is not silent, and nothing is held.
    void WholeCame();
    // Whether part of a message or record is held after a read: it must be
    // whole within the record time from its first byte.
    void PartHeld(bool held);
    qint64 Now() const;

    QTcpSocket* Socket;
    const TConnectionContext& Context;

private:
    void Wire();
    void SocketClosed();
    void End();

    uint64_t FId;
    uint32_t FAddress;
    std::string FName;
    bool FEnded = false;
    bool FSentWhole = false;
    qint64 FSilentSince = 0;
    QTimer* FRecordDeadline;
};

// Keepalive probes after a minute of silence find a peer that vanished (a
// machine switched off) within about two minutes; small writes go at once.
void TuneSocket(QTcpSocket* socket);
