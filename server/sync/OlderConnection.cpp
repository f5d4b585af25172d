/*
 * Serves one client of the older protocol, and holds its first bytes while they could still be a
 * synced hello. Read cuts incoming bytes into messages through Received and passes each whole add
 * or delete on as MessageCame. The Quiet timer gives a cut-off message kQuietMs to be completed,
 * and QuietPassed settles it. Echoes wait in Queue: Pump writes one, then the Pace timer runs
 * Check, which polls Qt's buffer plus the kernel's unacknowledged bytes until they reach zero and
 * lets Pump write the next once the gap has passed. Discarding and the splitter's held bytes
 * decide what PartHeld reports.
 */
#include "server/sync/OlderConnection.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <sys/ioctl.h>
#ifdef __linux__
#include <linux/sockios.h>
#endif

namespace {

// Bytes the kernel still holds for the socket: not yet sent, or sent and not
// yet acknowledged by the peer. Zero means the peer's kernel has them all.
qint64 KernelOutQueue(qintptr fd) {
#ifdef SIOCOUTQ
    int n = 0;
    // When there is no SIOCOUTQ, or the ioctl fails, the answer is zero, so Check counts the echo
    // as taken as soon as Qt's own buffer is empty.
    if (fd >= 0 && ::ioctl(static_cast<int>(fd), SIOCOUTQ, &n) == 0) return n;
#else
    (void)fd;
#endif
    return 0;
}

// Bytes that came while the server was busy: no quiet line yet.
bool MoreWaiting(QTcpSocket* socket) {
    int pending = 0;
    // FIONREAD also sees bytes the kernel has received that Qt has not read yet, so a quiet timer
    // that fired late behind a busy event loop is restarted rather than judging a message cut off.
    return socket->bytesAvailable() > 0 ||
           (::ioctl(static_cast<int>(socket->socketDescriptor()), FIONREAD, &pending) == 0 && pending > 0);
}

// Check's polling interval starts at 1 ms and doubles up to this: 1, 2, 4, 8, 16, 32, then 50 ms
// for each later look.
constexpr int kMaxPollMs = 50;

}  // namespace

TOlderConnection::TOlderConnection(QTcpSocket* socket, uint64_t id, const TConnectionContext& context,
                                   QObject* parent)
    : TConnection(socket, id, context, parent), Quiet(new QTimer(this)), Pace(new QTimer(this)) {
    Quiet->setObjectName("quiet");
    Quiet->setSingleShot(true);
    Pace->setObjectName("pace");
    Pace->setSingleShot(true);
    connect(Quiet, &QTimer::timeout, this, &TOlderConnection::QuietPassed);
    connect(Pace, &QTimer::timeout, this, &TOlderConnection::Check);
}

void TOlderConnection::StopTimers() {
    Quiet->stop();
    Pace->stop();
}

void TOlderConnection::Read(std::string_view bytes) {
    if (!MayBeHello) {
        ReadMessages(bytes);
        return;
    }
    // Start gathers bytes across reads. Only as many bytes as have come are compared with the
    // prefix, so a short start that matches so far stays held.
    Start.append(bytes);
    const std::string_view start = Start;
    const std::size_t n = std::min(start.size(), kHelloPrefix.size());
    // Once one byte differs from the hello prefix, everything held is read as messages, exactly as
    // if it had come in this read.
    if (start.substr(0, n) != kHelloPrefix.substr(0, n)) {
        MayBeHello = false;
        ReadMessages(std::exchange(Start, {}));
        return;
    }
    const std::size_t end = start.find('\n');
    if (end == std::string_view::npos) {
        // There is no newline yet. More than kMaxHello (128) bytes without one closes the
        // connection; fewer wait for the rest, with the quiet timer running.
        if (start.size() > kMaxHello) {
            Close("its hello is longer than " + std::to_string(kMaxHello) + " bytes");
            return;
        }
        Quiet->start(kQuietMs);
        PartHeld(true);
        return;
    }
    const std::optional<THello> hello = ParseHello(start.substr(0, end));
    if (!hello) {
        Close("its hello does not read");
        return;
    }
    WholeCame();
    PartHeld(false);
    // The bytes after the newline belong to the synced protocol, so they are passed along with the
    // hello and are not read here.
    emit HelloCame(this, *hello, Start.substr(end + 1));
}

void TOlderConnection::ReadMessages(std::string_view bytes) {
    // Every read restarts the quiet time, so a message counts as cut off only after kQuietMs with
    // no bytes arriving at all.
    Quiet->start(kQuietMs);
    if (!Discarding) {
        for (const std::string& message : Received.Feed(bytes)) {
            Pass(message);
            // A handler of MessageCame can close the connection. When it does, the rest of the
            // read is left alone.
            if (Ended()) return;
        }
        // Bytes still held after a read that pass kMaxClientMessage can never become a valid
        // message. They are thrown away, and Discarding drops whatever follows until QuietPassed
        // clears it.
        if (Received.HeldSize() > kMaxClientMessage) {
            Context.Log("refused a message from " + Name() + ": longer than " + std::to_string(kMaxClientMessage) +
                        " bytes (" + std::to_string(Received.HeldSize()) + " so far; the rest is dropped too)");
            Received.TakeHeld();
            Discarding = true;
        }
    }
    HoldState();
}

void TOlderConnection::HoldState() { PartHeld(Discarding || Received.HeldSize() > 0); }

void TOlderConnection::Pass(const std::string& message) {
    const std::string reason = RefusalReason(message);
    if (!reason.empty()) {
        Context.Log("refused a message from " + Name() + ": " + reason);
        return;
    }
    WholeCame();
    emit MessageCame(this, message);
}

void TOlderConnection::QuietPassed() {
    if (MoreWaiting(Socket)) {
        Quiet->start(kQuietMs);
        return;
    }
    if (MayBeHello) {
        // The start of a hello and no more: whatever it is, it is no hello.
        MayBeHello = false;
        // The held start is read as ordinary messages. Quiet is stopped afterwards because the
        // client has already been quiet, so the held bytes are judged straight away below.
        ReadMessages(std::exchange(Start, {}));
        if (Ended()) return;
        Quiet->stop();
    }
    Discarding = false;
    if (Received.HeldSize() > 0) {
        // Held bytes that form a whole message are passed on. A true fragment is logged and the
        // connection is closed.
        if (Received.HeldIsWhole()) {
            Pass(Received.TakeHeld());
        } else {
            Context.Log("dropped an incomplete message from " + Name() + " (" +
                        std::to_string(Received.TakeHeld().size()) + " bytes)");
            Close("it sent the start of a message and nothing more for " + std::to_string(kQuietMs) + " ms");
        }
    }
    if (!Ended()) HoldState();
}

void TOlderConnection::PeerClosed() {
    // What it sent last still counts if it is a whole message.
    Queue.clear();
    if (Received.HeldIsWhole()) {
        Pass(Received.TakeHeld());
    } else if (Received.HeldSize() > 0) {
        Context.Log("dropped an incomplete message from " + Name() + " (" + std::to_string(Received.HeldSize()) +
                    " bytes, then it disconnected)");
    }
}

void TOlderConnection::Finish() {
    Queue.clear();
    TConnection::Finish();
}

void TOlderConnection::Announce(const TAnnouncement& announcement) {
    if (Ended()) return;
    // Shared bytes: one copy for all the queues.
    for (const QByteArray& echo : announcement.Echoes) Queue.push_back(echo);
    // The limit is checked after appending. For example, with a limit of 100, 99 echoes waiting
    // and an announcement of 2 echoes, the queue reaches 101 and the client is closed.
    if (static_cast<int>(Queue.size()) > Context.Options.QueueLimit) {
        Close("it does not keep up (" + std::to_string(Queue.size()) + " messages waiting, --queue-limit)");
        return;
    }
    Pump();
}

void TOlderConnection::Pump() {
    if (InFlight || Queue.empty()) return;
    const qint64 now = Now();
    const int gap = Context.Options.GapMs;
    // The gap counts from the last write, not from its acknowledgement. Pace fires Check, which
    // calls Pump again when nothing is in flight.
    if (Written && now < WrittenAt + gap) {
        Pace->start(static_cast<int>(WrittenAt + gap - now));
        return;
    }
    const QByteArray echo = Queue.front();
    Queue.pop_front();
    Socket->write(echo);
    Socket->flush();
    if (Ended()) return;  // the write failed, and the socket closed
    InFlight = Written = true;
    WrittenAt = ProgressAt = now;
    // This is the baseline that later looks compare against: Qt's unwritten bytes plus the
    // kernel's unacknowledged ones, taken just after the write.
    Pending = Socket->bytesToWrite() + KernelOutQueue(Socket->socketDescriptor());
    PollMs = 1;
    Pace->start(gap);
}

void TOlderConnection::Check() {
    if (!InFlight) {
        Pump();
        return;
    }
    const qint64 now = Now();
    const qint64 pending = Socket->bytesToWrite() + KernelOutQueue(Socket->socketDescriptor());
    // ProgressAt moves only when the count falls. The write timeout therefore measures time
    // without any progress, not time since the write.
    if (pending < Pending) {
        Pending = pending;
        ProgressAt = now;
    }
    if (pending == 0) {
        InFlight = false;
        Pump();  // waits out the rest of the gap if any
        return;
    }
    if (now - ProgressAt >= Context.Options.WriteTimeoutMs) {
        Close("it took nothing for " + std::to_string(now - ProgressAt) + " ms (--write-timeout-ms)");
        return;
    }
    // Polls get sparser while the echo stays unacknowledged, with intervals of 1, 2, 4 and so on,
    // capped at kMaxPollMs.
    Pace->start(PollMs);
    PollMs = std::min(PollMs * 2, kMaxPollMs);
}
