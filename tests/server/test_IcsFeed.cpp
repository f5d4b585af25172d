// The calendar feed of the real kuralo-server: entries added by a client of
// the schedule server, read back over HTTP and parsed by libical.
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "schedule/EntryLine.h"
#include "server/web/HttpListener.h"
#include "tests/NetTestUtil.h"
#include "tests/TestUtil.h"
#include "tests/server/Await.h"
#include "tests/server/Gunzip.h"
#include "tests/server/ServerProcess.h"

namespace {

struct HttpReply {
    int Status = 0;  // 0: no whole reply came
    std::map<std::string, std::string> Headers;  // names in lower case
    std::string Body;
};

// One connection to the feed that sends requests one after another and
// reads each reply by its Content-Length, so that a reply with more or
// fewer bytes than it announces spoils the next one.
class HttpClient {
public:
    explicit HttpClient(quint16 port, const char* from = nullptr) {
        if (from) Socket.bind(QHostAddress(QString::fromLatin1(from)));
        Socket.connectToHost(QHostAddress::LocalHost, port);
        Socket.waitForConnected(2000);
    }
    HttpReply Request(const std::string& method, const std::string& path, const std::string& headers = "") {
        Send(method, path, headers);
        return Read(method);
    }
    void Send(const std::string& method, const std::string& path, const std::string& headers = "") {
        const std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
        Socket.write(request.data(), static_cast<qint64>(request.size()));
        Socket.flush();
    }
    // The next reply; a reply to HEAD, and 304, have no body.
    HttpReply Read(const std::string& method) {
        HttpReply reply;
        std::size_t end;
        while ((end = Buffer.find("\r\n\r\n")) == std::string::npos)
            if (!ReadMore()) return reply;
        const std::vector<std::string> lines = Lines(Buffer.substr(0, end));
        Buffer.erase(0, end + 4);
        if (lines.empty() || lines[0].rfind("HTTP/1.1 ", 0) != 0) return reply;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::size_t colon = lines[i].find(':');
            std::string name = lines[i].substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            reply.Headers[name] = colon == std::string::npos ? "" : lines[i].substr(colon + 2);
        }
        const bool bodyless = method == "HEAD" || lines[0].substr(9, 3) == "304";
        const std::size_t length = bodyless ? 0 : std::stoul(reply.Headers["content-length"]);
        while (Buffer.size() < length)
            if (!ReadMore()) return reply;
        reply.Body = Buffer.substr(0, length);
        Buffer.erase(0, length);
        reply.Status = std::stoi(lines[0].substr(9, 3));
        return reply;
    }
    QTcpSocket Socket;
    std::string Buffer;  // read and not yet taken by a reply

private:
    bool ReadMore() {
        if (!Socket.waitForReadyRead(5000)) return false;
        Buffer += Socket.readAll().toStdString();
        return true;
    }
    static std::vector<std::string> Lines(const std::string& head) {
        std::vector<std::string> lines;
        for (std::size_t from = 0;;) {
            const std::size_t at = head.find("\r\n", from);
            lines.push_back(head.substr(from, at - from));
            if (at == std::string::npos) return lines;
            from = at + 2;
        }
    }
};

struct Event {
    std::string Uid, Start, Summary;
    bool AllDay = false;
    bool operator<(const Event& o) const { return Uid < o.Uid; }
    bool operator==(const Event&) const = default;
};

std::vector<Event> ParseFeed(const std::string& ics) {
    std::vector<Event> events;
    icalcomponent* calendar = icalparser_parse_string(ics.c_str());
    EXPECT_NE(calendar, nullptr) << ics;
    if (!calendar) return events;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype start = icalcomponent_get_dtstart(e);
        events.push_back({icalcomponent_get_uid(e), icaltime_as_ical_string(start), icalcomponent_get_summary(e),
                          start.is_date == 1});
    }
    icalcomponent_free(calendar);
    std::sort(events.begin(), events.end());
    return events;
}

// Sends adds through a client of the schedule server, each once the echo of
// the one before has come, as a person's client does.
void AddThroughClient(quint16 port, const std::vector<std::string>& adds) {
    Client client(port);
    for (std::size_t i = 0; i < adds.size(); ++i) {
        client.Send(adds[i]);
        ASSERT_TRUE(client.WaitForReads(i + 1)) << "no echo of " << adds[i];
    }
}

TEST(IcsFeed, ServesTheScheduleAsItIsNow) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--gap-ms", "0", "--ics-listen", "127.0.0.1:0"})) << server.Log.toStdString();
    AddThroughClient(server.Port, {S(u8"1,,2026,2026,12,24,,,[山田年休]"), S(u8"1,,2026,2026,12,24,,,[山田年休]"),
                                   S(u8"1,,2026,2026,12,25,,,[会議;資料\\東京①]"),
                                   S(u8"1,,2026,2026,12,,2,1,[第一月曜]")});
    ASSERT_FALSE(HasFailure()) << server.Log.toStdString();

    HttpClient http(server.IcsPort);
    const HttpReply first = http.Request("GET", "/schedule.ics");
    ASSERT_EQ(first.Status, 200);
    EXPECT_EQ(first.Headers.at("content-type"), "text/calendar; charset=utf-8");
    EXPECT_NE(first.Body.find("X-WR-CALNAME:くらろん！ 予定\r\n"), std::string::npos) << first.Body;
    // Each dated entry once (the two equal lines are two events), all day,
    // in UTF-8; the weekday rule has no single date and is not in it.
    const std::vector<Event> events = ParseFeed(first.Body);
    std::multiset<std::pair<std::string, std::string>> days;
    for (const Event& e : events) {
        EXPECT_TRUE(e.AllDay) << e.Summary;
        days.insert({e.Start, e.Summary});
    }
    EXPECT_EQ(days, (std::multiset<std::pair<std::string, std::string>>{
                        {"20261224", "[山田年休]"}, {"20261224", "[山田年休]"}, {"20261225", "[会議;資料\\東京①]"}}));
    EXPECT_EQ(std::set<std::string>({events.at(0).Uid, events.at(1).Uid, events.at(2).Uid}).size(), 3u);

    // Again: the same events with the same ids. Then an entry added shows at once,
    // and the others keep theirs.
    EXPECT_EQ(ParseFeed(http.Request("GET", "/schedule.ics").Body), events);
    AddThroughClient(server.Port, {S(u8"1,,2027,2027,01,05,,,[新年会]")});
    const std::vector<Event> later = ParseFeed(http.Request("GET", "/schedule.ics?refresh=1").Body);
    ASSERT_EQ(later.size(), 4u);
    std::vector<Event> added;
    std::set_difference(later.begin(), later.end(), events.begin(), events.end(), std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Start, "20270105");
    EXPECT_EQ(added[0].Summary, "[新年会]");

    // HEAD: the head of a GET, no body (the next reply on the connection
    // reads whole); only GET and HEAD of the feed's path.
    const HttpReply head = http.Request("HEAD", "/schedule.ics");
    EXPECT_EQ(head.Status, 200);
    const HttpReply get = http.Request("GET", "/schedule.ics");
    ASSERT_EQ(get.Status, 200);
    EXPECT_EQ(head.Headers.at("content-length"), std::to_string(get.Body.size()));
    EXPECT_EQ(head.Headers.at("content-type"), "text/calendar; charset=utf-8");
    const HttpReply post = http.Request("POST", "/schedule.ics");
    EXPECT_EQ(post.Status, 405);
    EXPECT_EQ(post.Headers.count("allow") ? post.Headers.at("allow") : "", "GET, HEAD");
    EXPECT_EQ(http.Request("DELETE", "/schedule.ics").Status, 405);
    for (const char* path : {"/holidays.ics", "/schedule.ics/x", "/../schedule.dat"})
        EXPECT_EQ(http.Request("GET", path).Status, 404) << path;
    // "/" is the office's page, on the same listener.
    const HttpReply page = http.Request("GET", "/");
    EXPECT_EQ(page.Status, 200);
    EXPECT_EQ(page.Headers.at("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(http.Request("HEAD", "/nothing").Status, 404);
    EXPECT_EQ(http.Request("GET", "/schedule.ics").Status, 200);
    EXPECT_TRUE(http.Buffer.empty());
}

TEST(IcsFeed, RefusesAddressesOutsideTheAllowedNetworks) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--allow", "127.0.0.1", "--ics-listen", "127.0.0.1:0"})) << server.Log.toStdString();
    for (int i = 0; i < 3; ++i) {
        HttpClient outside(server.IcsPort, "127.0.0.2");
        const HttpReply reply = outside.Request("GET", i == 2 ? "/nothing" : "/schedule.ics");
        EXPECT_EQ(reply.Status, 403);
        EXPECT_EQ(reply.Body.find("BEGIN:VCALENDAR"), std::string::npos);
    }
    HttpClient inside(server.IcsPort);
    EXPECT_EQ(inside.Request("GET", "/schedule.ics").Status, 200);
    // Logged once for the address, however often it asks.
    Client after(server.Port);
    ASSERT_TRUE(server.WaitForLog("connect 127.0.0.1:"));
    EXPECT_EQ(server.Log.count("calendar feed: refused 127.0.0.2"), 1) << server.Log.toStdString();
}

TEST(IcsFeed, ServesTheHolidaysAsASecondFeed) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--ics-listen", "127.0.0.1:0", "--ics-holidays"})) << server.Log.toStdString();
    EXPECT_TRUE(server.Log.contains("/holidays.ics"));
    HttpClient http(server.IcsPort);
    const HttpReply reply = http.Request("GET", "/holidays.ics");
    ASSERT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Headers.at("content-type"), "text/calendar; charset=utf-8");
    // Last year to three years ahead, every day the calendars mark.
    const int year = QDate::currentDate().year();
    std::vector<std::string> laborDays, substitutes;
    for (const Event& e : ParseFeed(reply.Body)) {
        EXPECT_TRUE(e.AllDay);
        if (e.Summary == "勤労感謝の日") laborDays.push_back(e.Start);
        if (e.Summary == "振替休日") substitutes.push_back(e.Start);
    }
    std::sort(laborDays.begin(), laborDays.end());
    std::vector<std::string> expected;
    for (int y = year - 1; y <= year + 3; ++y) expected.push_back(std::to_string(y) + "1123");
    EXPECT_EQ(laborDays, expected);
    EXPECT_FALSE(substitutes.empty());
    // The schedule's feed is there beside it, and empty.
    const HttpReply schedule = http.Request("GET", "/schedule.ics");
    ASSERT_EQ(schedule.Status, 200);
    EXPECT_TRUE(ParseFeed(schedule.Body).empty());
}

TEST(IcsFeed, StartFailuresExplainAndExitNonZero) {
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress::LocalHost, 0));
    const QString taken = "127.0.0.1:" + QString::number(occupier.serverPort());
    TempFolder folder;
    struct Case { QStringList args; int exitCode; std::vector<QString> says; };
    const Case cases[] = {
        {{"--ics-listen", taken}, 1, {"calendar feed: cannot listen on " + taken, "the port is in use",
                                      "--ics-listen 127.0.0.1:PORT"}},
        {{"--ics-listen", "127.0.0.1:0", "--ics-holidays", "--holidays",
          QString::fromStdString(folder.File("Holiday.dat"))},
         1, {"cannot read the holiday list", "no such file"}},
        {{"--ics-listen", "127.0.0.1"}, 2, {"--ics-listen '127.0.0.1' is not ADDRESS:PORT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        process.start(kServer, QStringList{"--listen", "127.0.0.1:0", "--data",
                                           QString::fromStdString(folder.File("schedule.dat"))} + c.args);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QString output = process.readAllStandardError();
        for (const QString& text : c.says) EXPECT_TRUE(output.contains(text)) << output.toStdString();
    }
}

}  // namespace

namespace {

// A connection can make the feed hold only so much: one that keeps sending a
// body no request needs is not read on, and closed connections, also those
// that sent nonsense, free their places.
TEST(IcsFeed, BoundsWhatAConnectionHolds) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--ics-listen", "127.0.0.1:0"})) << server.Log.toStdString();
    {
        // The server stops reading: what it does not take stays with the sender.
        HttpClient flood(server.IcsPort);
        flood.Socket.write("POST /schedule.ics HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n");
        const QByteArray chunk(64 * 1024, 'x');
        for (int i = 0; i < 320; ++i) flood.Socket.write(chunk);  // 20 MB
        // A server that took it all would have it in well under two seconds.
        EXPECT_FALSE(Await([&] { return flood.Socket.bytesToWrite() == 0; }, 2000));
        EXPECT_GT(flood.Socket.bytesToWrite(), 10 * 1024 * 1024);
    }
    // More connections one after another than may be open at once.
    for (int i = 0; i < 200; ++i) {
        HttpClient http(server.IcsPort);
        if (i % 2) {
            http.Socket.write("NONSENSE\r\n\r\n");
            http.Socket.waitForBytesWritten(1000);
            continue;
        }
        ASSERT_EQ(http.Request("GET", "/schedule.ics").Status, 200) << "connection " << i;
    }
    // One machine holding connections open takes only its share of them.
    std::vector<std::unique_ptr<HttpClient>> held;
    for (int i = 0; i < 17; ++i) held.push_back(std::make_unique<HttpClient>(server.IcsPort, "127.0.0.2"));
    EXPECT_TRUE(Await([&] { return held.back()->Socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(held.front()->Socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(HttpClient(server.IcsPort).Request("GET", "/schedule.ics").Status, 200);
}

// A request must be whole within a fixed time of its first byte: a head
// sent a byte at a time, each as soon as the last was read, holds its place
// no longer than that. A whole request stops the clock.
TEST(IcsFeed, ARequestMustBeWholeInTimeFromItsFirstByte) {
    TempFolder folder;
    TOfficeSchedule office(folder.File("schedule.dat"));
    office.Open();
    TServerOptions options;
    options.IcsListen = true;
    THttpListener feed(options, office, [](const std::string&) {});
    ASSERT_TRUE(feed.Start("kuralo-server")) << feed.Error;
    auto deadlineOf = [&](QTcpSocket& client) {
        QTimer* found = nullptr;
        Await([&] {
            for (QTcpSocket* s : feed.findChildren<QTcpSocket*>())
                if (s->peerPort() == client.localPort())
                    found = s->findChild<QTimer*>("request deadline", Qt::FindDirectChildrenOnly);
            return found && found->isActive();
        });
        return found;
    };

    QTcpSocket whole;
    whole.connectToHost(QHostAddress::LocalHost, feed.Port());
    ASSERT_TRUE(whole.waitForConnected(2000));
    whole.write("G");
    QTimer* answered = deadlineOf(whole);
    ASSERT_TRUE(answered);
    whole.write("ET /schedule.ics HTTP/1.1\r\n\r\n");
    QByteArray reply;
    ASSERT_TRUE(Await([&] { return (reply += whole.readAll()).contains("BEGIN:VCALENDAR"); }));
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 "));
    EXPECT_FALSE(answered->isActive());

    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, feed.Port());
    ASSERT_TRUE(slow.waitForConnected(2000));
    const std::string head = "GET /schedule.ics HTTP/1.1\r\nX-Slow: " + std::string(100000, 'x');
    slow.write(head.data(), 1);
    QTimer* deadline = deadlineOf(slow);
    ASSERT_TRUE(deadline);
    deadline->start(200);  // as if most of its time had passed
    std::size_t sent = 1;
    QObject::connect(qobject_cast<QTcpSocket*>(deadline->parent()), &QTcpSocket::readyRead, &slow, [&] {
        if (sent < head.size()) slow.write(head.data() + sent++, 1);
    });
    slow.write(head.data() + sent++, 1);
    EXPECT_TRUE(Await([&] { return slow.state() == QAbstractSocket::UnconnectedState; }, 5000))
        << sent << " bytes sent";
    EXPECT_GT(sent, 2u) << "it read on while the clock ran";
}

}  // namespace

namespace {

// What a subscribed calendar meets: the address to subscribe to, a poll of
// an unchanged schedule answered 304, gzip when it asks, one person's
// calendar by the query, and requests sent together answered in order.
TEST(IcsFeed, PhonesPollCheaplyAndSubscribeToOnePerson) {
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(S(u8"2026,2026,04,01,,,[山田年休]\r\n2026,2026,04,02,,,[鈴木出張]\r\n"),
                                 {"--ics-listen", "127.0.0.1:0"}))
        << server.Log.toStdString();
    const std::string address = "127.0.0.1:" + std::to_string(server.IcsPort) + "/schedule.ics";
    EXPECT_TRUE(server.Log.contains(QString::fromStdString("webcal://" + address))) << server.Log.toStdString();

    HttpClient http(server.IcsPort);
    const HttpReply first = http.Request("GET", "/schedule.ics");
    ASSERT_EQ(first.Status, 200);
    const std::string etag = first.Headers.at("etag");
    const HttpReply unchanged = http.Request("GET", "/schedule.ics", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(unchanged.Status, 304);
    EXPECT_TRUE(unchanged.Body.empty());
    const HttpReply since =
        http.Request("GET", "/schedule.ics", "If-Modified-Since: " + first.Headers.at("last-modified") + "\r\n");
    EXPECT_EQ(since.Status, 304);
    const HttpReply zipped = http.Request("GET", "/schedule.ics", "Accept-Encoding: gzip\r\n");
    ASSERT_EQ(zipped.Status, 200);
    EXPECT_EQ(zipped.Headers.at("content-encoding"), "gzip");
    EXPECT_EQ(Gunzip(zipped.Body), first.Body);

    // One person: the name in the query, as a phone sends it.
    const HttpReply yamada = http.Request("GET", "/schedule.ics?person=%E5%B1%B1%E7%94%B0");
    ASSERT_EQ(yamada.Status, 200);
    const std::vector<Event> events = ParseFeed(yamada.Body);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Summary, "[山田年休]");

    // A change: the old tag gets the new text.
    AddThroughClient(server.Port, {S(u8"1,,2026,2026,04,03,,,[山田出張]")});
    const HttpReply changed = http.Request("GET", "/schedule.ics", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(changed.Status, 200);
    EXPECT_NE(changed.Body.find("[山田出張]"), std::string::npos);

    // Three requests in one write: three answers, in order, each whole.
    http.Socket.write("GET /schedule.ics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                      "HEAD /schedule.ics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                      "GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(http.Read("GET").Body, changed.Body);
    EXPECT_EQ(http.Read("HEAD").Status, 200);
    EXPECT_EQ(http.Read("GET").Status, 404);
    EXPECT_TRUE(http.Buffer.empty());
}

// A calendar that asks for a large schedule and never reads holds the server
// to what its connection may buffer: everybody else is answered meanwhile.
TEST(IcsFeed, AReaderThatNeverReadsHoldsNobodyUp) {
    std::string schedule;
    for (int i = 0; i < 20000; ++i)
        schedule += MakeEntryLine(2020 + i % 10, 1 + i / 28 % 12, 1 + i % 28, "entry" + std::to_string(i)) + "\r\n";
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(schedule, {"--ics-listen", "127.0.0.1:0"})) << server.Log.toStdString();
    std::vector<std::unique_ptr<QTcpSocket>> stuck;
    for (int i = 0; i < 8; ++i) {
        stuck.push_back(std::make_unique<QTcpSocket>());
        stuck.back()->setReadBufferSize(1);
        stuck.back()->connectToHost(QHostAddress::LocalHost, server.IcsPort);
        ASSERT_TRUE(stuck.back()->waitForConnected(2000));
        stuck.back()->write("GET /schedule.ics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        stuck.back()->flush();
    }
    HttpClient http(server.IcsPort);
    const HttpReply reply = http.Request("GET", "/schedule.ics");
    ASSERT_EQ(reply.Status, 200);
    EXPECT_EQ(ParseFeed(reply.Body).size(), 20000u);
}

}  // namespace
