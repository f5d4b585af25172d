#pragma once
// The office's page as a client of the schedule: log-in with the office's
// accounts, changes from the page, and the live updates every open page
// follows. Served on the HTTP listener beside the page's files and its month
// API (TWebPage):
//
//   POST /api/login     {"name", "password"}: a session cookie
//   GET  /api/session   who is logged in, whether they may change, the names
//   POST /api/logout    the session ends on the server
//   POST /api/entries   {"action": "add"|"modify"|"delete", ...}
//   GET  /api/events    server-sent events: each change as it is made
//
// A session from the page is an account's session as a program's is (the
// same tokens, throttle and ends). Without accounts anyone the listener
// serves may read and change, as a program may. Changes take the same path
// as a program's (TScheduleServer::FromPage) and are answered once
// journalled. An event stream holds at most a little unsent: a page that
// does not read is dropped and catches up when it comes back.
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/Accounts.h"
#include "server/FeedService.h"
#include "server/PageApi.h"

class QHttpServerRequest;
class QTcpSocket;
class QTimer;
class TOfficeAccess;
class TOfficeSchedule;
class TScheduleServer;
struct TSyncChange;

inline constexpr const char* kSessionCookie = "kuralo_session";

class TPageLive : public QObject {
    Q_OBJECT
public:
    using TSend = std::function<void(QTcpSocket*, const TFeedAnswer&)>;
    TPageLive(const TOfficeSchedule& office, TOfficeAccess* access, bool tls,
              std::function<void(const std::string&)> log, TSend send, QObject* parent = nullptr);

    // Where changes go; without it the page only reads.
    void UseServer(TScheduleServer* server);

    // Whether the path is one of those above.
    static bool Serves(std::string_view path);
    void Handle(const QHttpServerRequest& request, const TPageRequest& page, QTcpSocket* socket);
    // For the month API: nothing when the request may read, else its refusal
    // (401 without a log-in once the office has accounts).
    std::optional<TFeedAnswer> MayRead(const QHttpServerRequest& request, const TPageRequest& page);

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
    struct TWhoAsks {
        std::optional<TAccount> Account;  // logged in (with accounts)
        std::string Token;                // the session's, from its cookie
        bool Open = false;                // no accounts: anyone served may read and change
    };
    struct TStream {
        QPointer<QTcpSocket> Socket;
        std::optional<TAccount> Account;
        std::string Token;
    };
    TWhoAsks WhoAsks(const QHttpServerRequest& request, uint32_t address);
    // The body of a write as a JSON object; nothing once its refusal is sent.
    std::optional<QJsonObject> JsonBody(const QHttpServerRequest& request, QTcpSocket* socket);
    bool HasAccounts() const;
    void LogIn(const QHttpServerRequest& request, const TPageRequest& page, QTcpSocket* socket, uint32_t address);
    void Session(const TWhoAsks& who, bool head, QTcpSocket* socket);
    void LogOut(const TWhoAsks& who, QTcpSocket* socket);
    void Entries(const QHttpServerRequest& request, const TWhoAsks& who, QTcpSocket* socket, uint32_t address);
    void Events(const QHttpServerRequest& request, const TWhoAsks& who, QTcpSocket* socket);
    void Publish(uint64_t seq, const TSyncChange& change);
    void Flush();
    std::string Reset(uint64_t seq) const;
    void Write(TStream& stream, const std::string& bytes);
    void Close(QTcpSocket* socket);
    void AccountsChanged();
    std::string Cookie(const std::string& token, bool end) const;

    const TOfficeSchedule& FOffice;
    TOfficeAccess* FAccess;
    bool FTls;
    std::function<void(const std::string&)> FLog;
    TSend FSend;
    TScheduleServer* FServer = nullptr;
    std::vector<TStream> FStreams;
    std::deque<std::pair<uint64_t, std::string>> FEvents;  // this run's latest, as sent
    QTimer* FHeartbeat;
    QTimer* FFlush;
    std::string FPending;  // events of this turn, not sent yet
    uint64_t FPendingSeq = 0;
    // The names offered, made again when the schedule changed.
    uint64_t FPeopleGeneration = UINT64_MAX;
    std::string FPeopleJson;
};
