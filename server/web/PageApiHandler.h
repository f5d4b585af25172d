#pragma once
// The page's API under /api/ (but its live events): the month the page
// shows, and the page as a client of the schedule, log-in with the office's
// accounts and changes from the page:
//
//   GET  /api/month     one month as the month view shows it (TPageService)
//   POST /api/login     {"name", "password"}: a session cookie
//   GET  /api/session   who is logged in, whether they may change, the names
//   POST /api/logout    the session ends on the server
//   POST /api/entries   {"action": "add"|"modify"|"delete", ...}
//
// Without accounts anyone the listener serves may read and change, as a
// program may; with them the month is for those logged in. Changes take the
// same path as a program's (TScheduleServer::FromPage) and are answered once
// journalled.
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "server/web/PageApi.h"
#include "server/web/Route.h"

class TLiveEventsHandler;
class TOfficeSchedule;
class TPageSession;
class TScheduleServer;
struct TWhoAsks;

class TPageApiHandler : public QObject, public TRoute {
    Q_OBJECT
public:
    // service: the month's answers; events: the streams a log-out ends.
    TPageApiHandler(const TOfficeSchedule& office, const TPageService& service, const TPageSession& session,
                    TLiveEventsHandler& events, std::function<void(const std::string&)> log,
                    QObject* parent = nullptr);

    // Where changes go; without it the page only reads.
    void UseServer(TScheduleServer* server) { FServer = server; }

    bool Serves(std::string_view path) const override;
    void Handle(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder&& responder) override;

private:
    // The body of a write as a JSON object; nothing once its refusal is sent.
    std::optional<QJsonObject> JsonBody(const QHttpServerRequest& request, QTcpSocket* socket);
    void Month(const QHttpServerRequest& request, const TPageRequest& page, QTcpSocket* socket);
    void LogIn(const QHttpServerRequest& request, QTcpSocket* socket, uint32_t address);
    void Session(const TWhoAsks& who, bool head, QTcpSocket* socket);
    void LogOut(const TWhoAsks& who, QTcpSocket* socket);
    void Entries(const QHttpServerRequest& request, const TWhoAsks& who, QTcpSocket* socket, uint32_t address);

    const TOfficeSchedule& FOffice;
    const TPageService& FService;
    const TPageSession& FSession;
    TLiveEventsHandler& FEvents;
    std::function<void(const std::string&)> FLog;
    TScheduleServer* FServer = nullptr;
    // The names offered, made again when the schedule changed.
    uint64_t FPeopleGeneration = UINT64_MAX;
    QJsonArray FPeople;
};
