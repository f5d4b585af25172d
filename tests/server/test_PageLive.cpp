// The page as a client of the real kuralo-server over plain HTTP: its
// changes take the programs' path (journal, history, every program hears of
// them), its log-in is an account's session, its live updates carry every
// change; and what a hostile page or a thief sends is refused.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/base/Files.h"
#include "tests/server/OfficeServer.h"
#include "tests/server/ServerProcess.h"
#include "tests/TestUtil.h"

namespace {

using THeaders = std::vector<std::pair<std::string, std::string>>;

// Holds one HTTP answer as read off the wire: the status code, the head up to and including the
// last header line's CRLF, and exactly Content-Length bytes of body.
struct Answer {
    int Status = 0;
    std::string Head, Body;
    std::string Header(const std::string& name) const {
        // The head is lowercased only to find the header, and a CRLF is put before the name so
        // that the status line and a header whose name merely ends in the one sought cannot match.
        // Only the first header of that name is returned.
        const std::string lower = Lower(Head), key = "\r\n" + Lower(name) + ": ";
        const std::size_t at = lower.find(key);
        if (at == std::string::npos) return {};
        const std::size_t from = at + key.size();
        // The value is cut from the original head, so its case is kept. The head always ends in
        // CRLF, so the search for the value's end always finds one. A header that is absent gives
        // an empty string.
        return Head.substr(from, Head.find("\r\n", from) - from);
    }
    // A body that is not a JSON object, including an empty one, gives an empty object, so Error()
    // then returns an empty string.
    QJsonObject Json() const { return QJsonDocument::fromJson(QByteArray::fromStdString(Body)).object(); }
    std::string Error() const { return Json()["error"].toString().toStdString(); }
    static std::string Lower(std::string s) {
        // Each byte is cast to unsigned char before tolower, because UTF-8 bytes above 0x7F would
        // be negative as a plain char.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
};

// One request on a connection of its own, as a browser of this origin sends
// it unless the headers say otherwise; the answer read whole.
Answer Http(quint16 port, const std::string& method, const std::string& path, const std::string& body = {},
            THeaders headers = {}, bool sameOrigin = true) {
    // The Host, and for a same-origin POST also the Origin, name this loopback port, so the server
    // sees the request as coming from a page of its own site.
    const std::string host = "127.0.0.1:" + std::to_string(port);
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
    // Passing sameOrigin false leaves out every browser header, and the caller supplies them
    // through headers; the refusal tests use this to forge or leave them out.
    if (sameOrigin) {
        if (method == "POST") request += "Origin: http://" + host + "\r\nContent-Type: application/json\r\n";
        request += "Sec-Fetch-Site: same-origin\r\n";
    }
    for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
    // Only a POST carries a body, so a GET gets no Content-Length.
    if (method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // If the connection fails, the answer keeps Status 0, which no expected status matches, so the
    // test fails on its next check.
    if (!socket.waitForConnected(3000)) return {};
    socket.write(request.data(), static_cast<qint64>(request.size()));
    std::string got;
    Answer answer;
    // Reads accumulate until the blank line that ends the head, then until the declared body
    // length has arrived; Connection: close is not relied on for the end.
    Await(
        [&] {
            got += socket.readAll().toStdString();
            const std::size_t end = got.find("\r\n\r\n");
            if (end == std::string::npos) return false;
            answer.Head = got.substr(0, end + 2);
            // Header() is called on the partial answer here, which works because the head is
            // already complete at this point.
            const std::string length = answer.Header("Content-Length");
            // When no Content-Length is sent, the body is taken as empty. For example, a 204 from
            // the log-out returns as soon as its head is in.
            const std::size_t want = length.empty() ? 0 : std::stoul(length);
            // The 4 counts the CRLFCRLF. A head ending at offset 100 with Content-Length 20 needs
            // at least 124 bytes before it is complete.
            if (got.size() < end + 4 + want) return false;
            answer.Body = got.substr(end + 4, want);
            return true;
        },
        10000);
    // In "HTTP/1.1 200 OK" the code sits at offsets 9 to 11. A head of 12 bytes or fewer, or an
    // empty one after a timeout, leaves Status at 0.
    if (answer.Head.size() > 12) answer.Status = std::stoi(answer.Head.substr(9, 3));
    return answer;
}

// Builds the page's JSON for an add. The dates are sent as written, and "to" is left out when it
// is empty, so the entry covers the single day given in from.
std::string Add(const std::string& person, const std::string& text, const std::string& from,
                const std::string& to = {}) {
    QJsonObject o{{"action", "add"}, {"person", QString::fromStdString(person)},
                  {"text", QString::fromStdString(text)}, {"from", QString::fromStdString(from)}};
    if (!to.empty()) o["to"] = QString::fromStdString(to);
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
// A modify names the entry by its displayed line and sends an empty person, leaving the person to
// be taken from the line.
std::string Modify(const std::string& line, const std::string& text, const std::string& date) {
    return QJsonDocument(QJsonObject{{"action", "modify"}, {"line", QString::fromStdString(line)},
                                     {"person", ""}, {"text", QString::fromStdString(text)},
                                     {"date", QString::fromStdString(date)}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}
std::string Delete(const std::string& line) {
    return QJsonDocument(QJsonObject{{"action", "delete"}, {"line", QString::fromStdString(line)}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}
std::string LogIn(const std::string& name, const std::string& password) {
    return QJsonDocument(QJsonObject{{"name", QString::fromStdString(name)},
                                     {"password", QString::fromStdString(password)}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// Puts a newline after every line, so that a failing check prints the program's received lines one
// to a row.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// u8 literals are char8_t in C++20. This reinterprets their UTF-8 bytes as a plain std::string so
// they can be compared against what the server sends.
std::string U(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The page's live updates: a stream kept open, its text as it comes.
class EventStream {
public:
    // Unlike Http, the stream sends no Connection: close and is never read to an end. Text grows
    // for as long as the socket stays open, and it includes the response head.
    EventStream(quint16 port, THeaders headers = {}) {
        // The read handler is connected before the connection is made, so no byte that arrives
        // early is missed.
        QObject::connect(&Socket, &QTcpSocket::readyRead, [this] { Text += Socket.readAll().toStdString(); });
        Socket.connectToHost(QHostAddress::LocalHost, port);
        // A failed connection is not reported here; the following WaitFor for "event: hello" fails
        // instead.
        Socket.waitForConnected(3000);
        std::string request = "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nAccept: text/event-stream\r\nSec-Fetch-Site: same-origin\r\n";
        for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
        request += "\r\n";
        Socket.write(request.data(), static_cast<qint64>(request.size()));
    }
    bool WaitFor(const std::string& text, int ms = 5000) {
        // This polls the whole accumulated text, so any match counts, including one from an
        // earlier event. The tests clear Text when they need only new arrivals.
        return Await([&] { return Text.find(text) != std::string::npos; }, ms);
    }
    // The id of the last event that named one.
    std::string LastId() const {
        const std::size_t at = Text.rfind("\nid: ");
        // The id runs to the next newline. It is empty when no event has carried an id, and it
        // runs to the end of the text if the line is still incomplete.
        return at == std::string::npos ? std::string() : Text.substr(at + 5, Text.find('\n', at + 5) - at - 5);
    }
    // Socket and Text are public so that tests can watch the connection's state and clear the text
    // between batches.
    QTcpSocket Socket;
    std::string Text;
};

// The schedule each server here starts from holds this single line, ending in CRLF.
const std::string kSeed = S(u8"2026,2026,12,24,,,[山田年休]\r\n");

}  // namespace

// Without accounts anyone served may change the schedule from the page: each
// change is journalled, recorded in the history, and reaches the programs and
// every open page; a change to an entry that is gone is a conflict.
TEST(PageLive, AnOpenOfficesPageChangesTheScheduleAsAProgramDoes) {
    ServerProcess server;
    // A listen port of 0 lets the system choose a free port. Port is the synced programs' port,
    // and IcsPort is the HTTP one the page uses.
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0"}))
        << server.Log.toStdString();
    SyncedClient program(server.Port);
    ASSERT_TRUE(program.Hello());
    EventStream page(server.IcsPort);
    ASSERT_TRUE(page.WaitFor("event: hello")) << page.Text;
    EXPECT_NE(page.Text.find("Content-Type: text/event-stream"), std::string::npos) << page.Text;

    const Answer session = Http(server.IcsPort, "GET", "/api/session");
    ASSERT_EQ(session.Status, 200) << session.Body;
    // With no accounts, the session reports that there are none and that anyone served is a
    // member. The people list is taken from the seeded entry's name.
    EXPECT_FALSE(session.Json()["accounts"].toBool());
    EXPECT_TRUE(session.Json()["member"].toBool());
    EXPECT_EQ(session.Json()["people"].toArray().at(0).toString(), QString::fromUtf8("山田"));

    const Answer added = Http(server.IcsPort, "POST", "/api/entries", Add(U(u8"鈴木"), U(u8"出張"), "2026-12-30", "2027-01-01"));
    ASSERT_EQ(added.Status, 200) << added.Body << server.Log.toStdString();
    EXPECT_EQ(added.Header("Cache-Control"), "no-store");
    EXPECT_GT(added.Json()["seq"].toInt(), 0);
    // The range from 12-30 to 01-01 is kept as one change per day, so the last day is change 3.
    // The modify below then takes 4 and the delete takes 5.
    EXPECT_TRUE(program.WaitFor(S(u8"A 3 2027,2027,01,01,,,[鈴木出張]"))) << Joined(program.Lines);
    EXPECT_TRUE(page.WaitFor(U(u8"\"kind\":\"add\",\"line\":\"2027年01月01日[鈴木出張]\""))) << page.Text;

    const std::string line = U(u8"2026年12月24日[山田年休]");
    const Answer modified = Http(server.IcsPort, "POST", "/api/entries", Modify(line, U(u8"山田午後半休"), "2026-12-25"));
    ASSERT_EQ(modified.Status, 200) << modified.Body;
    // A modify event carries both the new line and the old one, so a page can replace what it
    // shows.
    EXPECT_TRUE(page.WaitFor(U(u8"\"kind\":\"modify\",\"line\":\"2026年12月25日[山田午後半休]\",\"old\":\"") + line))
        << page.Text;
    // The entry is gone now: the page that still shows it is told so.
    const Answer again = Http(server.IcsPort, "POST", "/api/entries", Modify(line, "x", "2026-12-25"));
    EXPECT_EQ(again.Status, 409);
    EXPECT_NE(again.Error().find("もうありません"), std::string::npos) << again.Body;
    const Answer deleted = Http(server.IcsPort, "POST", "/api/entries", Delete(U(u8"2026年12月25日[山田午後半休]")));
    ASSERT_EQ(deleted.Status, 200) << deleted.Body;
    // Deleting the same line a second time finds nothing and is a conflict, not a success.
    EXPECT_EQ(Http(server.IcsPort, "POST", "/api/entries", Delete(U(u8"2026年12月25日[山田午後半休]"))).Status, 409);
    EXPECT_TRUE(program.WaitFor(S(u8"D 5 2026,2026,12,25,,,[山田午後半休]"))) << Joined(program.Lines);

    const Answer refused = Http(server.IcsPort, "POST", "/api/entries", Add(U(u8"山田"), "", "2026-12-01"));
    // An add with empty text is refused with 400 and the message the page shows.
    EXPECT_EQ(refused.Status, 400);
    EXPECT_EQ(refused.Error(), U(u8"内容が記述されてませんよ？"));

    // Recorded as made from the browser's address, by the server's clock.
    const TAdminRun history = RunAdmin({"--data", QString::fromStdString(server.DataFile()), "--history"});
    // The history records the browser's address as the author when there are no accounts.
    EXPECT_NE(history.Out.find(U(u8"client at 127.0.0.1")), std::string::npos) << history.Out;
    EXPECT_NE(history.Out.find(U(u8"[鈴木出張]")), std::string::npos) << history.Out;
}

// Every write names this site as its origin in a JSON body of a page's
// size; anything else gets a status and a message, and changes nothing.
TEST(PageLive, RefusesWhatAnotherSiteOrAMalformedRequestSends) {
    ServerProcess server;
    // A sender burst of 3 makes the last loop of this test pass exactly three adds and limit two.
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0", "--sender-burst", "3",
                                         "--sender-rate", "1"}))
        << server.Log.toStdString();
    const quint16 port = server.IcsPort;
    const std::string add = Add(U(u8"山田"), U(u8"来客"), "2026-12-01");
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    struct Case {
        const char* name;
        Answer answer;
        int status;
    };
    const Case cases[] = {
        {"forged origin", Http(port, "POST", "/api/entries", add, {{"Origin", "http://evil.example"},
                                                                   {"Content-Type", "application/json"}}, false), 403},
        {"no origin", Http(port, "POST", "/api/entries", add, {{"Content-Type", "application/json"}}, false), 403},
        {"cross-site fetch", Http(port, "POST", "/api/entries", add, {{"Origin", origin},
                                                                     {"Content-Type", "application/json"},
                                                                     {"Sec-Fetch-Site", "cross-site"}}, false), 403},
        {"a form's body", Http(port, "POST", "/api/entries", "action=add", {{"Origin", origin},
                                                                           {"Content-Type", "text/plain"}}, false), 415},
        {"oversized", Http(port, "POST", "/api/entries", "{\"action\":\"add\",\"text\":\"" + std::string(17000, 'x') + "\"}"), 413},
        {"not json", Http(port, "POST", "/api/entries", "{\"action\":"), 400},
        {"an array", Http(port, "POST", "/api/entries", "[1,2]"), 400},
        {"a number for text", Http(port, "POST", "/api/entries", "{\"action\":\"add\",\"text\":5,\"from\":\"2026-12-01\"}"), 400},
        {"no action", Http(port, "POST", "/api/entries", "{\"text\":\"x\",\"from\":\"2026-12-01\"}"), 400},
        {"GET of a write", Http(port, "GET", "/api/entries"), 405},
        {"log-in without accounts", Http(port, "POST", "/api/login", LogIn("yamada", "password1")), 400},
        {"events for another site", Http(port, "GET", "/api/events", {}, {{"Sec-Fetch-Site", "cross-site"}}, false), 403},
    };
    // Every refusal must carry a JSON error, and it must do so whatever the status.
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer.Status, c.status) << c.name << "\n" << c.answer.Head << c.answer.Body;
        EXPECT_FALSE(c.answer.Error().empty()) << c.name << ": " << c.answer.Body;
        EXPECT_EQ(c.answer.Header("Content-Type"), "application/json; charset=utf-8") << c.name;
    }
    // This index is the "GET of a write" case, so reordering cases breaks this check.
    EXPECT_EQ(cases[9].answer.Header("Allow"), "POST");
    // This is checked before the rate loop below adds that same text, so it shows that none of the
    // refused requests was kept.
    EXPECT_EQ(ReadWholeFile(server.DataFile() + ".history").find(S(u8"来客")), std::string::npos);

    // The synced protocol's rate limits: a burst, then the rate.
    int made = 0, limited = 0;
    for (int i = 0; i < 5; ++i) {
        const Answer a = Http(port, "POST", "/api/entries", add);
        made += a.Status == 200;
        if (a.Status == 429) {
            ++limited;
            EXPECT_FALSE(a.Header("Retry-After").empty());
        }
    }
    // The twelve refusals above did not use up the burst of three, so only passed adds count
    // against it.
    EXPECT_EQ(made, 3);
    EXPECT_EQ(limited, 2);
}

// With accounts the page logs in as a program does: the schedule and its
// live updates need a session; a read-only account only reads; a log-out or
// a new password ends the session, and a stolen cookie opens nothing.
TEST(PageLive, AccountsLogInAndASessionEndsForGood) {
    TempFolder folder;
    const std::string data = folder.File("schedule.dat");
    // Accounts are written into the data file before the server starts, so this server starts with
    // accounts.
    ASSERT_TRUE(AddAccount(data, "yamada", "correct horse"));
    ASSERT_TRUE(AddAccount(data, "sato", "battery staple", {"--read-only"}));
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0", "--data",
                                         QString::fromStdString(data)}))
        << server.Log.toStdString();
    const quint16 port = server.IcsPort;

    EXPECT_EQ(Http(port, "GET", "/api/month?y=2026&m=12").Status, 401);
    EXPECT_EQ(Http(port, "GET", "/api/session").Status, 401);
    EXPECT_EQ(Http(port, "GET", "/api/events").Status, 401);
    EXPECT_EQ(Http(port, "POST", "/api/entries", Add("a", "b", "2026-12-01")).Status, 401);
    // The page itself is served without a session, so that it can show the log-in form.
    EXPECT_EQ(Http(port, "GET", "/").Status, 200);  // the log-in form

    const Answer wrong = Http(port, "POST", "/api/login", LogIn("yamada", "wrong horse"));
    EXPECT_EQ(wrong.Status, 401);
    EXPECT_EQ(wrong.Header("Set-Cookie"), "");
    // A correct password from a forged origin is still refused, before any session is made.
    EXPECT_EQ(Http(port, "POST", "/api/login", LogIn("yamada", "correct horse"),
                   {{"Origin", "http://evil.example"}, {"Content-Type", "application/json"}}, false)
                  .Status,
              403);

    const Answer in = Http(port, "POST", "/api/login", LogIn("yamada", "correct horse"));
    ASSERT_EQ(in.Status, 200) << in.Body;
    EXPECT_EQ(in.Json()["role"].toString(), "member");
    const std::string cookie = in.Header("Set-Cookie");
    EXPECT_NE(cookie.find("; Path=/; HttpOnly; SameSite=Strict"), std::string::npos) << cookie;
    // The cookie has no Secure flag, because a browser would not send such a cookie back over
    // plain HTTP.
    EXPECT_EQ(cookie.find("Secure"), std::string::npos) << cookie;  // plain HTTP on this machine
    // The cookie's name=value pair is taken up to the first attribute, and the token is its value.
    // For "s=abc; Path=/" the pair is "s=abc" and the token is "abc".
    const std::string session = cookie.substr(0, cookie.find(';'));
    const std::string token = session.substr(session.find('=') + 1);
    // A second cookie is sent before the session one, so the server must pick its own cookie out
    // of several.
    const THeaders with{{"Cookie", "theme=dark; " + session}};

    EXPECT_EQ(Http(port, "GET", "/api/month?y=2026&m=12", {}, with).Status, 200);
    const Answer who = Http(port, "GET", "/api/session", {}, with);
    EXPECT_EQ(who.Json()["name"].toString(), "yamada");
    EXPECT_TRUE(who.Json()["member"].toBool());
    EventStream page(port, with);
    ASSERT_TRUE(page.WaitFor("event: hello")) << page.Text;
    ASSERT_EQ(Http(port, "POST", "/api/entries", Add(U(u8"山田"), U(u8"来客"), "2026-12-03"), with).Status, 200);
    EXPECT_TRUE(page.WaitFor(U(u8"[山田来客]")));

    const Answer reader = Http(port, "POST", "/api/login", LogIn("sato", "battery staple"));
    ASSERT_EQ(reader.Status, 200);
    EXPECT_EQ(reader.Json()["role"].toString(), "read-only");
    // The reader's cookie pair is cut the same way as yamada's above.
    const THeaders asReader{{"Cookie", reader.Header("Set-Cookie").substr(0, reader.Header("Set-Cookie").find(';'))}};
    EXPECT_FALSE(Http(port, "GET", "/api/session", {}, asReader).Json()["member"].toBool());
    EXPECT_EQ(Http(port, "GET", "/api/month", {}, asReader).Status, 200);
    const Answer readOnly = Http(port, "POST", "/api/entries", Add("a", "b", "2026-12-01"), asReader);
    EXPECT_EQ(readOnly.Status, 403);
    EXPECT_NE(readOnly.Error().find(U(u8"読み取り専用")), std::string::npos);

    // A log-out ends the session on the server: the cookie, kept by a thief, opens nothing.
    const Answer out = Http(port, "POST", "/api/logout", "{}", with);
    EXPECT_EQ(out.Status, 204);
    EXPECT_NE(out.Header("Set-Cookie").find("Max-Age=0"), std::string::npos);
    // The log-out also closes that session's open stream. The page was opened with the same
    // cookie.
    EXPECT_TRUE(Await([&] { return page.Socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(Http(port, "GET", "/api/month", {}, with).Status, 401);
    EXPECT_EQ(Http(port, "POST", "/api/entries", Add("a", "b", "2026-12-01"), with).Status, 401);

    // A new password ends the reader's session, its live updates too.
    EventStream readerPage(port, asReader);
    ASSERT_TRUE(readerPage.WaitFor("event: hello"));
    const TAdminRun password = RunAdmin({"--data", QString::fromStdString(data), "--password", "sato"},
                                        "a new password\n");
    ASSERT_EQ(password.Code, 0) << password.Err;
    // Changing the password through the admin run, a separate process, reaches the running server,
    // which closes the reader's stream. The wait is longer here.
    EXPECT_TRUE(Await([&] { return readerPage.Socket.state() == QAbstractSocket::UnconnectedState; }, 8000));
    EXPECT_EQ(Http(port, "GET", "/api/session", {}, asReader).Status, 401);

    const TAdminRun history = RunAdmin({"--data", QString::fromStdString(data), "--history", "--who", "yamada"});
    EXPECT_NE(history.Out.find(U(u8"[山田来客]")), std::string::npos) << history.Out;
    const std::string log = server.Log.toStdString();
    // Neither password nor the session token may appear anywhere in the server's log.
    for (const std::string& secret : {std::string("correct horse"), std::string("battery staple"), token})
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret";
}

// A page that comes back gets what it missed; one of another run of the
// server, or too far behind, is told to read its month again.
TEST(PageLive, AStreamThatComesBackCatchesUp) {
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0"}))
        << server.Log.toStdString();
    std::string id;
    {
        // Leaving the scope closes this first page, after its last event id has been kept.
        EventStream page(server.IcsPort);
        ASSERT_TRUE(page.WaitFor("event: hello"));
        id = page.LastId();
    }
    ASSERT_FALSE(id.empty());
    SyncedClient program(server.Port);
    ASSERT_TRUE(program.Hello());
    program.Send(RequestRecord({TSyncChange::Add, S(u8"2026,2026,12,01,,,[佐藤年休]"), {}}));
    program.Send(RequestRecord({TSyncChange::Add, S(u8"2026,2026,12,02,,,[佐藤年休]"), {}}));
    ASSERT_TRUE(program.WaitFor(S(u8"A 2 2026,2026,12,02,,,[佐藤年休]")));

    // Presenting the kept id makes the server replay the two adds made while the page was away,
    // with no reset.
    EventStream back(server.IcsPort, {{"Last-Event-ID", id}});
    ASSERT_TRUE(back.WaitFor("event: hello"));
    EXPECT_NE(back.Text.find(U(u8"2026年12月01日[佐藤年休]")), std::string::npos) << back.Text;
    EXPECT_NE(back.Text.find(U(u8"2026年12月02日[佐藤年休]")), std::string::npos) << back.Text;
    EXPECT_EQ(back.Text.find("event: reset"), std::string::npos) << back.Text;

    // An id the server did not issue in this run gets a reset and no replayed entries.
    EventStream stranger(server.IcsPort, {{"Last-Event-ID", "0123456789abcdef-1"}});
    ASSERT_TRUE(stranger.WaitFor("event: hello"));
    EXPECT_NE(stranger.Text.find("event: reset"), std::string::npos) << stranger.Text;
    EXPECT_EQ(stranger.Text.find(U(u8"[佐藤年休]")), std::string::npos) << stranger.Text;
}

// A page that never reads its live updates holds only a little of them on
// the server: past the bound its stream is closed (it catches up when it
// comes back), while a page that reads keeps its own.
TEST(PageLive, AStreamThatDoesNotReadIsDropped) {
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0"}))
        << server.Log.toStdString();
    QTcpSocket stuck;
    // Qt takes no more from the kernel than this; the kernel as little as it may.
    stuck.setReadBufferSize(4096);
    stuck.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stuck.connectToHost(QHostAddress::LocalHost, server.IcsPort);
    ASSERT_TRUE(stuck.waitForConnected(3000));
    // The stuck page sends its request once and then never reads.
    const std::string request = "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-Fetch-Site: same-origin\r\n\r\n";
    stuck.write(request.data(), static_cast<qint64>(request.size()));
    stuck.flush();
    EventStream reader(server.IcsPort);
    ASSERT_TRUE(reader.WaitFor("event: hello"));
    SyncedClient program(server.Port);
    ASSERT_TRUE(program.Hello());
    // Changes of a long text each, in batches, until the stuck page is let go.
    const std::string padding(200, 'x');
    int sent = 0;
    // This is bounded at 1000 batches, so that a server which never drops the page ends the loop
    // instead of running forever.
    for (int batch = 0; batch < 1000 && !server.Log.contains("closed the page's live updates"); ++batch) {
        std::vector<std::string> lines;
        for (int i = 0; i < 100; ++i, ++sent)
            lines.push_back("2027,2027,01,01,,,[" + padding + std::to_string(sent) + "]");
        program.Send(BatchRecord(lines));
        // The reader must get each batch's last line, so the page that reads keeps up while the
        // stuck one falls behind.
        ASSERT_TRUE(reader.WaitFor(padding + std::to_string(sent - 1) + "]", 20000))
            << sent << "\n" << server.Log.right(2000).toStdString();
        // Clearing the text keeps the search short and makes each wait see only the new batch.
        reader.Text.clear();
    }
    EXPECT_TRUE(server.Log.contains("closed the page's live updates to 127.0.0.1: it does not take them"))
        << server.Log.right(2000).toStdString();
    // Exactly one stream was closed, the stuck one; the reading page stayed open.
    EXPECT_EQ(server.Log.count("closed the page's live updates"), 1);
    EXPECT_EQ(reader.Socket.state(), QAbstractSocket::ConnectedState);

    // An import's burst reaches a page as one word: read the month again.
    reader.Text.clear();
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) lines.push_back("2027,2027,01,02,,,[" + padding + std::to_string(i) + "]");
    program.Send(BatchRecord(lines));
    // A batch of 500 lines reaches the page as a single reset event carrying an id, and none of
    // the lines themselves arrive.
    EXPECT_TRUE(reader.WaitFor("event: reset\nid: ")) << reader.Text.substr(0, 2000);
    EXPECT_EQ(reader.Text.find(padding), std::string::npos);
    EXPECT_EQ(reader.Socket.state(), QAbstractSocket::ConnectedState);
}
