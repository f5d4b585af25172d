#pragma once
// A connection of the older protocol: no terminator and one message per read.
//
// Framing. A client sends each message in one write, one message per user
// action, and takes each message it receives from one read of at most 1024
// bytes. The network may still join two sends into one read or cut one send
// over two, so what it reads is cut into messages by their structure
// (TMessageSplitter): each is checked and passed to the server on its own;
// the start of a message waits for its rest until the client has been quiet
// for kQuietMs; if it is still cut off then, it is dropped and the connection
// closed (no client of ours leaves half a message); bytes that do not start
// like a message are one message, as they were read. Only whole adds and
// deletes go on (RefusalReason).
//
// Pacing. Each echo is sent so that it arrives as the whole content of one
// client read: one write per echo, TCP_NODELAY, and at most one echo in
// flight: the next is written only when Qt's buffer is empty, the kernel
// holds nothing unacknowledged for the socket (SIOCOUTQ), and the guard gap
// (--gap-ms) has passed since the previous one was written, long enough for
// a client to read and handle one message, its file save included.
//
// A hello. Every connection starts here; while its first bytes may still be
// the synced protocol's hello they are held, and a whole hello hands the
// connection over (HelloCame). Until then it is served as the older kind (a
// program of ours drops the echoes that reach it before the answer to its
// hello: the schedule it gets holds them).
#include <deque>
#include <string>

#include "net/Messages.h"
#include "net/SyncProtocol.h"
#include "server/sync/Connection.h"

class TOlderConnection : public TConnection {
    Q_OBJECT
public:
    TOlderConnection(QTcpSocket* socket, uint64_t id, const TConnectionContext& context, QObject* parent);

    // Queues the echoes, paced; a client whose queue passes the limit is
    // closed (it does not keep up).
    void Announce(const TAnnouncement& announcement) override;
    void Finish() override;
    // Ends this connection and gives its socket to the synced one.
    QTcpSocket* HandOver() { return HandOverSocket(); }
    // Echoes waiting to be written.
    std::size_t Waiting() const { return Queue.size(); }

    // How long the start of a message waits for its rest: one send cut in two
    // by the network arrives within milliseconds, or after one retransmission.
    static constexpr int kQuietMs = 500;
    // A hello is a short line.
    static constexpr std::size_t kMaxHello = 128;

signals:
    // A whole message that reads as an add or a delete.
    void MessageCame(TOlderConnection* from, const std::string& message);
    // Its first bytes are a hello (rest: what followed it in the same read).
    void HelloCame(TOlderConnection* from, const THello& hello, const std::string& rest);

protected:
    void Read(std::string_view bytes) override;
    void PeerClosed() override;
    void StopTimers() override;

private:
    void ReadMessages(std::string_view bytes);
    // A whole message: checked, then passed on.
    void Pass(const std::string& message);
    void QuietPassed();
    void HoldState();
    void Pump();
    void Check();

    bool MayBeHello = true;
    std::string Start;  // its first bytes, while they may still be a hello
    TMessageSplitter Received{TWireSide::ClientMessages};
    bool Discarding = false;  // the rest of a refused, too long message is still coming
    QTimer* Quiet;            // runs while the start of a message waits for its rest
    QTimer* Pace;             // the gap, and the watch on the echo in flight
    std::deque<QByteArray> Queue;  // echoes not yet written
    bool InFlight = false;         // one echo written, not yet known to be taken
    bool Written = false;          // an echo has been written before
    qint64 WrittenAt = 0;          // when the last echo was written
    qint64 Pending = 0;            // its bytes not yet acknowledged at the last look
    qint64 ProgressAt = 0;         // last time Pending fell
    int PollMs = 1;
};
