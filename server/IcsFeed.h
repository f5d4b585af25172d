#pragma once
// The calendar feed: the office's schedule, read-only, as an iCalendar file
// over HTTP, for phones and desktop calendar programs that subscribe to a URL.
//
// GET (or HEAD) /schedule.ics answers the schedule as it is at that moment:
// one all-day event per entry that names one day, its id the same for as long
// as the entry is there, so a subscribed calendar updates its events instead
// of adding them again. With holidays on, /holidays.ics answers the holidays
// of last year to three years ahead, as the calendars mark them. Any other
// path is 404, another method on a feed's path 405, and a peer outside the
// --allow networks gets 403 whatever it asks (logged once per address).
//
// A connection buffers at most 16 KB (a request that does not fit is never
// read on), must send each request whole within ten seconds of its first
// byte, is closed after a minute without traffic, and at most 128 are open at
// once, so no peer can make the server hold more.
//
// Nothing here can change the schedule. A feed's text is built in the
// server's event loop when a request finds the schedule changed since the
// last one (the holidays: the year), and then answers every request as it is,
// so phones polling an unchanged schedule cost the clients of the schedule
// server almost nothing. The schedule's events are written once, when the
// feed starts or an entry comes, and kept (TICalendarFeed): a build after a
// change reads and writes only that change, and joins the rest.
#include <QByteArray>
#include <QtHttpServer/QAbstractHttpServer>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "schedule/Export.h"
#include "server/OfficeSchedule.h"
#include "server/ServerRules.h"

class QTcpServer;

class TIcsFeed : public QAbstractHttpServer {
    Q_OBJECT
public:
    TIcsFeed(const TServerOptions& options, const TOfficeSchedule& office,
             std::function<void(const std::string&)> log, QObject* parent = nullptr);

    // Reads the holiday list (when the holidays are served) and starts
    // listening; on failure answers false and sets Error to the message for
    // the user. Program: the server's executable, named in advice about ports.
    bool Start(const std::string& program);
    std::string Error;
    uint16_t Port() const;  // the port actually listened on

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct TCached {
        bool Built = false;
        uint64_t Key = 0;  // what the text was built from: the schedule's generation, or the year
        QByteArray Text;
    };
    const QByteArray& ScheduleText();
    const QByteArray& HolidayText();
    void Refuse(uint32_t address, const QString& peer);

    TServerOptions Options;
    const TOfficeSchedule& Office;
    std::function<void(const std::string&)> Log;
    QTcpServer* Listener = nullptr;
    std::vector<std::string> HolidayLines;
    TICalendarFeed ScheduleFeed;  // keeps each entry's event between builds
    TCached Schedule;
    TCached Holidays;
    std::set<uint32_t> RefusedLogged;  // addresses whose refusal is in the log already
};
