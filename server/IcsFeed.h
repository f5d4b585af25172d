#pragma once
// The calendar feed: the office's schedule, read-only, as an iCalendar file
// over HTTP, for phones and desktop calendar programs that subscribe to a URL.
//
// GET (or HEAD) /schedule.ics answers the schedule as it is at that moment:
// one all-day event per entry that names one day, its id the same for as long
// as the entry is there, so a subscribed calendar updates its events instead
// of adding them again. With holidays on, /holidays.ics answers the holidays
// of last year to three years ahead, as the calendars mark them. The
// office's page ("/", its files and /api/, TWebPage) is served on the same
// listener. Any other path is 404, another method on a feed's path 405, and a peer outside the
// --allow networks gets 403 whatever it asks (logged once per address).
//
// A connection buffers at most 16 KB (a request that does not fit is never
// read on), must send each request whole within ten seconds of its first
// byte, is closed after a minute without traffic, and at most 128 are open at
// once, so no peer can make the server hold more.
//
// Nothing here can change the schedule. What a request gets is decided by
// TFeedService (the schedule's text, rebuilt only where it changed, its
// version ids and its gzip form); a text is written out piece by piece as
// the peer takes it, so that a peer that reads slowly holds a little of it,
// not a copy of the whole.
#include <QtHttpServer/QAbstractHttpServer>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/FeedService.h"
#include "server/OfficeSchedule.h"
#include "server/ServerRules.h"
#include "server/WebPage.h"

class QTcpServer;
class TOfficeAccess;
class TPageLive;
class TScheduleServer;
class TServerTls;

class TIcsFeed : public QAbstractHttpServer {
    Q_OBJECT
public:
    TIcsFeed(const TServerOptions& options, const TOfficeSchedule& office,
             std::function<void(const std::string&)> log, QObject* parent = nullptr);

    // Before Start: the accounts (once there is one, the schedule is served
    // at each account's secret address alone) and TLS (https); not owned.
    void Use(TOfficeAccess* access, const TServerTls* tls);
    // Where the page's changes go (before the event loop runs; not owned):
    // without it the page only reads.
    void UseServer(TScheduleServer* server);
    TPageLive* Live() const { return PageLive; }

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
    void Send(QTcpSocket* socket, const TFeedAnswer& answer);
    std::vector<std::string> Hosts() const;  // the addresses the listener is reached at

    TServerOptions Options;
    const TOfficeSchedule& Office;
    std::function<void(const std::string&)> Log;
    QTcpServer* Listener = nullptr;
    std::unique_ptr<TFeedService> Service;
    std::unique_ptr<TWebPage> Page;  // the page and its API: "/", its files, /api/
    TPageLive* PageLive = nullptr;    // log-in, changes and live updates of the page
    TScheduleServer* Server = nullptr;
    std::set<uint32_t> RefusedLogged;  // addresses whose refusal is in the log already
    TOfficeAccess* Access = nullptr;
    const TServerTls* Tls = nullptr;
};
