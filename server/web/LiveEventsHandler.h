#pragma once
// GET /api/events: the live updates every open page follows, as
// server-sent events (event:/id:/data:), each change of the schedule as it
// is made, from whatever path it came. A page that comes back (Last-Event-ID)
// gets what it missed, or is told to read its month again (event: reset).
// A stream holds at most a little unsent: a page that does not read is
// dropped and catches up when it comes back. A stream ends with its
// session (a log-out, an account removed or changed).
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/office/Accounts.h"
#include "server/web/Route.h"

class QTimer;
class TPageSession;
class TScheduleServer;
struct TSyncChange;

inline constexpr const char* kEventsPath = "/api/events";
// Set on a stream's socket: the listener never takes its place for a newcomer.
inline constexpr const char* kStreamProperty = "kuralo-live-stream";

class TLiveEventsHandler : public QObject, public TRoute {
    Q_OBJECT
public:
    TLiveEventsHandler(const TPageSession& session, std::function<void(const std::string&)> log,
                       QObject* parent = nullptr);

    // Where the changes come from; without it the streams only say hello.
    void UseServer(TScheduleServer* server);

    bool Serves(std::string_view path) const override { return path == kEventsPath; }
    void Handle(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder&& responder) override;
    // Ends the streams of a session that ended.
    void EndSession(const std::string& token);

    // Bytes an event stream may hold unsent before it is dropped.
    static constexpr qint64 kMostUnsent = 64 * 1024;
    // Changes made in one turn (an import) are sent together; more than this
    // many bytes of them go as one reset (the page reads its month again).
    static constexpr std::size_t kMostBurst = 32 * 1024;
    // Events kept for pages that come back.
    static constexpr std::size_t kKeptEvents = 1000;
    // A comment to every stream this often: a quiet stream stays open
    // through the listener's idle limit, and a vanished peer is found.
    static constexpr int kHeartbeatMs = 20000;
    std::size_t Streams() const { return FStreams.size(); }

private:
    struct TStream {
        QPointer<QTcpSocket> Socket;
        std::optional<TAccount> Account;
        std::string Token;
    };
    void Publish(uint64_t seq, const TSyncChange& change);
    void Flush();
    std::string Reset(uint64_t seq) const;
    std::string Epoch() const;
    void Write(TStream& stream, const std::string& bytes);
    void Close(QTcpSocket* socket);
    void AccountsChanged();

    const TPageSession& FSession;
    std::function<void(const std::string&)> FLog;
    TScheduleServer* FServer = nullptr;
    std::vector<TStream> FStreams;
    std::deque<std::pair<uint64_t, std::string>> FEvents;  // this run's latest, as sent
    QTimer* FHeartbeat;
    QTimer* FFlush;
    std::string FPending;  // events of this turn, not sent yet
    uint64_t FPendingSeq = 0;
};
