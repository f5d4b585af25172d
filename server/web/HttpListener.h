#pragma once
// The server's HTTP listener: one port for the calendar feed, the office's
// page, its API and its live events, each route its own handler, asked in
// this order:
//
//   /api/events   TLiveEventsHandler  the live updates every open page follows
//   /api/...      TPageApiHandler     the month, log-in, session, changes
//   /, its files  TPageHandler        the page itself
//   the feeds     TFeedHandler        /schedule.ics, /holidays.ics, /feed/TOKEN/...
//
// Any other path is 404, and a peer outside the --allow networks gets 403
// whatever it asks (logged once per address).
//
// A connection buffers at most 16 KB (a request that does not fit is never
// read on), must send each request whole within ten seconds of its first
// byte, is closed after a minute without traffic, and at most 128 are open at
// once, so no peer can make the server hold more; when full, a quiet one
// gives its place up to a newcomer. Answers go out in order, each as the
// peer takes it (AnswerSender), each with the page's security headers.
// Only requests whose Host names this server are answered (421 else), so a
// page of another site whose name was made to point here reads nothing.
#include <QElapsedTimer>
#include <QtHttpServer/QAbstractHttpServer>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/sync/ServerRules.h"

class QTcpServer;
class TFeedHandler;
class TLiveEventsHandler;
class TOfficeAccess;
class TOfficeSchedule;
class TPageApiHandler;
class TPageService;
class TPageSession;
class TRoute;
class TScheduleServer;
class TServerTls;

class THttpListener : public QAbstractHttpServer {
    Q_OBJECT
public:
    THttpListener(const TServerOptions& options, const TOfficeSchedule& office,
                  std::function<void(const std::string&)> log, QObject* parent = nullptr);
    ~THttpListener() override;

    // Before Start: the accounts (once there is one, the schedule is served
    // at each account's secret address alone) and TLS (https); not owned.
    void Use(TOfficeAccess* access, const TServerTls* tls);
    // Where the page's changes go (before the event loop runs; not owned):
    // without it the page only reads.
    void UseServer(TScheduleServer* server);

    // Reads the holiday list (when the holidays are served) and starts
    // listening; on failure answers false and sets Error to the message for
    // the user. Program: the server's executable, named in advice about ports.
    bool Start(const std::string& program);
    std::string Error;
    uint16_t Port() const;  // the port actually listened on
    // Where calendars subscribe, for the log: each feed's http:// address and
    // its webcal:// one (which phones open as a subscription), a person's.
    // An address that listens on every network is named by the machine's own.
    std::string Addresses() const;
    // Where a browser opens the office's page, for the log.
    std::string PageAddresses() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void Refuse(uint32_t address, const QString& peer);
    // Whether the request's Host names this server: its address, the
    // machine's names and addresses, localhost, the certificate's names and
    // --http-name's. A request without Host is no browser's, so no page's.
    bool NamesThisServer(const QHttpServerRequest& request);
    void LearnNames();
    std::vector<std::string> Hosts() const;  // the addresses the listener is reached at

    TServerOptions Options;
    const TOfficeSchedule& Office;
    std::function<void(const std::string&)> Log;
    QTcpServer* Listener = nullptr;
    std::unique_ptr<TPageService> PageService;  // the page's files and its month
    std::unique_ptr<TPageSession> PageSession;  // who a request of the page comes from
    TLiveEventsHandler* LiveEvents = nullptr;
    TPageApiHandler* PageApi = nullptr;
    TFeedHandler* Feed = nullptr;
    std::vector<TRoute*> Routes;  // in the order they are asked; owned by this or by RoutesOwned
    std::vector<std::unique_ptr<TRoute>> RoutesOwned;
    TScheduleServer* Server = nullptr;
    std::set<uint32_t> RefusedLogged;  // addresses whose refusal is in the log already
    std::set<std::string> Names;       // this server's host names and addresses, lower case
    QElapsedTimer NamesLearnt;
    TOfficeAccess* Access = nullptr;
    const TServerTls* Tls = nullptr;
};
