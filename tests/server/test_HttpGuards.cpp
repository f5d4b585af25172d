// The HTTP listener of the real kuralo-server as an outsider meets it, over
// raw sockets from loopback addresses: which requests it answers at all, how
// its places are shared, when a reader's stream and session end, what it logs
// of made-up sessions, bodies of doubtful length, and the headers and TLS
// suites every answer comes with.
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QHostInfo>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Files.h"
#include "tests/server/OfficeServer.h"
#include "tests/server/ServerProcess.h"
#include "tests/TestUtil.h"

namespace {

struct Reply {
    int Status = 0;  // 0: no answer came
    std::string Head, Body;
    bool Closed = false;  // the server closed the connection after it
    std::string Header(const std::string& name) const {
        const std::string lower = QByteArray::fromStdString(Head).toLower().toStdString();
        const std::string key = "\r\n" + QByteArray::fromStdString(name).toLower().toStdString() + ": ";
        const std::size_t at = lower.find(key);
        if (at == std::string::npos) return {};
        const std::size_t from = at + key.size();
        return Head.substr(from, Head.find("\r\n", from) - from);
    }
};

// Bytes sent on a connection of their own (from another loopback address
// when from is given), and the first answer read whole: by its length, or
// until the server closes.
Reply Exchange(quint16 port, const std::string& bytes, const char* from = nullptr, QTcpSocket* given = nullptr,
               bool awaitClose = false) {
    QTcpSocket own;
    QTcpSocket& socket = given ? *given : own;
    if (from) socket.bind(QHostAddress(QString::fromLatin1(from)));
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000)) return {};
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    std::string got;
    Reply reply;
    const bool whole = Await(
        [&] {
            got += socket.readAll().toStdString();
            const std::size_t end = got.find("\r\n\r\n");
            if (end == std::string::npos) return socket.state() == QAbstractSocket::UnconnectedState;
            reply.Head = got.substr(0, end + 2);
            const std::string length = reply.Header("Content-Length");
            const std::size_t want = length.empty() ? 0 : std::stoul(length);
            if (got.size() < end + 4 + want) return socket.state() == QAbstractSocket::UnconnectedState;
            reply.Body = got.substr(end + 4, want);
            return true;
        },
        5000);
    if (whole && reply.Head.starts_with("HTTP/1.1 ") && reply.Head.size() > 12)
        reply.Status = std::stoi(reply.Head.substr(9, 3));
    if (awaitClose) reply.Closed = Await([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 3000);
    return reply;
}

// Asks again and again, a tenth of a second apart, until done() holds or ms
// have passed: for what waits on the server's own clocks.
bool Eventually(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

std::string Get(const std::string& path, const std::string& host, const std::string& extra = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" + extra + "\r\n";
}

std::string Post(const std::string& path, const std::string& host, const std::string& body,
                 const std::string& extra = {}) {
    return "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
           "\r\nContent-Type: application/json\r\nConnection: close\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Local(quint16 port) { return "127.0.0.1:" + std::to_string(port); }

const std::string kSeed = S(u8"2026,2026,12,24,,,[山田年休]\r\n");
const std::string kAdd = R"({"action":"add","person":"x","text":"rebound","from":"2026-12-01"})";

// The security headers the page's own answers carry.
void ExpectPageHeaders(const Reply& reply, const std::string& what) {
    EXPECT_NE(reply.Header("Content-Security-Policy").find("default-src"), std::string::npos) << what << reply.Head;
    EXPECT_EQ(reply.Header("X-Content-Type-Options"), "nosniff") << what;
    EXPECT_EQ(reply.Header("X-Frame-Options"), "DENY") << what;
    EXPECT_EQ(reply.Header("Referrer-Policy"), "no-referrer") << what;
}

}  // namespace

// A page of another site whose name was made to resolve to this machine
// sends the browser here with its own name as Host (and a matching Origin):
// it reads nothing and changes nothing, with or without accounts. The names
// this server goes by are answered.
TEST(HttpGuards, AnswersOnlyRequestsThatNameThisServer) {
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0", "--http-name",
                                         "kuralo.office.example"}))
        << server.Log.toStdString();
    const quint16 port = server.IcsPort;
    const std::string foreign = "rebind.attacker.example:" + std::to_string(port);
    for (const char* path : {"/", "/api/month?y=2026&m=12", "/api/events", "/api/session", "/schedule.ics",
                                    "/main.js"}) {
        const Reply reply = Exchange(port, Get(path, foreign, "Origin: http://" + foreign + "\r\n"), nullptr, nullptr, true);
        EXPECT_EQ(reply.Status, 421) << path;
        EXPECT_EQ(reply.Body.find(S(u8"山田")), std::string::npos) << path;
        EXPECT_EQ(reply.Body.find(reinterpret_cast<const char*>(u8"山田")), std::string::npos) << path;
        EXPECT_TRUE(reply.Closed) << path;
    }
    EXPECT_EQ(Exchange(port, Post("/api/entries", foreign, kAdd)).Status, 421);
    EXPECT_EQ(Exchange(port, Get("/", "127.0.0.1.attacker.example")).Status, 421);
    EXPECT_EQ(Exchange(port, Get("/", "localhost.:" + std::to_string(port) + "@evil")).Status, 421);

    const std::string at = ":" + std::to_string(port);
    for (const std::string& host : {Local(port), std::string("127.0.0.1"), "localhost" + at, "LocalHost" + at,
                                    "[::1]" + at, QHostInfo::localHostName().toStdString() + at,
                                    "kuralo.office.example" + at, std::string("KURALO.office.example")})
        EXPECT_EQ(Exchange(port, Get("/api/month?y=2026&m=12", host)).Status, 200) << host;
    const Reply month = Exchange(port, Get("/api/month?y=2026&m=12", Local(port)));
    EXPECT_EQ(month.Body.find("rebound"), std::string::npos) << "an add from the foreign page was made";

    // With accounts too: the log-in form itself is not served under another name.
    ASSERT_TRUE(AddAccount(server.DataFile(), "yamada", "correct horse"));
    EXPECT_TRUE(Eventually([&] { return Exchange(port, Get("/api/month", Local(port))).Status == 401; }, 8000));
    EXPECT_EQ(Exchange(port, Get("/", foreign)).Status, 421);
    EXPECT_EQ(Exchange(port, Get("/", Local(port))).Status, 200);

    const TAdminRun help = RunAdmin({"--help"});
    EXPECT_NE(help.Out.find("--http-name"), std::string::npos);
}

// Places held by connections that say nothing, or never finish a request,
// from several machines: a newcomer still gets the page, the feed and the
// API, and so does a machine whose own places are taken. Streams being read
// keep theirs.
TEST(HttpGuards, IdleConnectionsYieldTheirPlaceToANewcomer) {
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0", "--idle-timeout-ms",
                                         "1000"}))
        << server.Log.toStdString();
    const quint16 port = server.IcsPort;
    QTcpSocket stream;
    ASSERT_EQ(Exchange(port, "GET /api/events HTTP/1.1\r\nHost: " + Local(port) + "\r\n\r\n", "127.0.0.20", &stream)
                  .Status,
              200);

    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int a = 2; a < 10; ++a) {
        const QString from = QStringLiteral("127.0.0.%1").arg(a);
        for (int i = 0; i < 16; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(QHostAddress(from));
            socket->connectToHost(QHostAddress::LocalHost, port);
            ASSERT_TRUE(socket->waitForConnected(3000));
            // Half of them begin a request and never end it.
            if (i % 2) socket->write("GET /schedule.ics HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            held.push_back(std::move(socket));
        }
    }
    auto served = [&](const std::string& request, const char* from) {
        return Eventually([&] { return Exchange(port, request, from).Status == 200; }, 7000);
    };
    EXPECT_TRUE(served(Get("/schedule.ics", Local(port)), "127.0.0.10"));
    EXPECT_TRUE(served(Get("/", Local(port)), "127.0.0.11"));
    EXPECT_TRUE(served(Get("/api/month", Local(port)), "127.0.0.2"));  // an address whose places are taken
    EXPECT_EQ(stream.state(), QAbstractSocket::ConnectedState) << "a live stream gave its place up";
}

// A stream opened while anyone could read (no account yet) ends once the
// office has its first account: a member's later changes do not reach it.
TEST(HttpGuards, AStreamEndsWhenItsReaderMayNoLongerRead) {
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0"})) << server.Log.toStdString();
    const quint16 port = server.IcsPort;
    QTcpSocket open;
    ASSERT_EQ(Exchange(port, "GET /api/events HTTP/1.1\r\nHost: " + Local(port) + "\r\n\r\n", nullptr, &open).Status,
              200);
    ASSERT_TRUE(AddAccount(server.DataFile(), "yamada", "correct horse"));
    EXPECT_TRUE(Await([&] { return open.state() == QAbstractSocket::UnconnectedState; }, 8000))
        << "the stream of an office without accounts stayed open";
}

// A cookie no session has, sent with every request, is logged once for its
// address, not once a request.
TEST(HttpGuards, AMadeUpSessionIsLoggedOnceForItsAddress) {
    TempFolder folder;
    const std::string data = folder.File("schedule.dat");
    ASSERT_TRUE(AddAccount(data, "yamada", "correct horse"));
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0", "--data",
                                         QString::fromStdString(data)}))
        << server.Log.toStdString();
    const quint16 port = server.IcsPort;
    const std::string cookie = "Cookie: kuralo_session=" + std::string(43, 'Q') + "\r\n";
    for (int i = 0; i < 30; ++i) ASSERT_EQ(Exchange(port, Get("/api/session", Local(port), cookie)).Status, 401);
    // Logged after them: once it is in the log, so is everything before it.
    ASSERT_EQ(Exchange(port, Post("/api/login", Local(port), R"({"name":"yamada","password":"correct horse"})"))
                  .Status,
              200);
    ASSERT_TRUE(server.WaitForLog("log-in of account"));
    EXPECT_EQ(server.Log.count("with a session that does not hold"), 1) << server.Log.toStdString();
}

namespace {

// The sessions file of a server, each session's fields rewritten by edit.
void EditSessions(const std::string& data, const std::string& original,
                  const std::function<void(std::vector<std::string>&)>& edit) {
    const std::string file = data + ".sessions";
    std::string text;
    for (const std::string& line : SplitLines(original)) {
        if (line.find('\t') == std::string::npos) {
            text += line + "\n";
            continue;
        }
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        edit(fields);
        std::string joined;
        for (const std::string& field : fields) joined += (joined.empty() ? "" : "\t") + field;
        text += joined + "\n";
    }
    WriteFileAtomic(file, text, 0600);
}

}  // namespace

// A session ends some days after it was issued, and after some days unused,
// for the page and for a program alike; each hears why.
TEST(HttpGuards, SessionsEndAfterTheirDays) {
    TempFolder folder;
    const std::string data = folder.File("schedule.dat");
    ASSERT_TRUE(AddAccount(data, "yamada", "correct horse"));
    const QStringList options{"--gap-ms", "0", "--http-listen", "127.0.0.1:0", "--data", QString::fromStdString(data)};
    std::string cookie, token;
    {
        ServerProcess server;
        ASSERT_TRUE(server.Start(options)) << server.Log.toStdString();
        const Reply in = Exchange(server.IcsPort, Post("/api/login", Local(server.IcsPort),
                                                       R"({"name":"yamada","password":"correct horse"})"));
        ASSERT_EQ(in.Status, 200);
        cookie = "Cookie: " + in.Header("Set-Cookie").substr(0, in.Header("Set-Cookie").find(';')) + "\r\n";
        SyncedClient program(server.Port);
        ASSERT_TRUE(program.Hello());
        ASSERT_TRUE(program.LogIn("yamada", "correct horse").starts_with("OK ")) << program.LastAnswer();
        token = program.Token();
    }
    // As the log-ins left it: a server may drop a session once it has ended.
    const std::string sessions = ReadWholeFile(data + ".sessions");
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const int64_t day = 86400;
    struct Case {
        const char* name;
        int64_t issuedAgo, usedAgo;
        QStringList extra;
        bool holds;
    };
    const Case cases[] = {
        {"issued two days ago", 2 * day, 0, {}, true},
        {"issued two days ago, sessions of one day", 2 * day, 0, {"--session-days", "1"}, false},
        {"issued in 1970", now, 0, {}, false},
        {"issued 91 days ago", 91 * day, 0, {}, false},
        {"unused for 31 days", 40 * day, 31 * day, {}, false},
        {"unused for 31 days, 60 allowed", 40 * day, 31 * day, {"--session-idle-days", "60"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSessions(data, sessions, [&](std::vector<std::string>& fields) {
            fields.resize(5);
            fields[3] = std::to_string(now - c.issuedAgo);
            fields[4] = std::to_string(now - c.usedAgo);
        });
        ServerProcess server;
        ASSERT_TRUE(server.Start(options + c.extra)) << server.Log.toStdString();
        const Reply session = Exchange(server.IcsPort, Get("/api/session", Local(server.IcsPort), cookie));
        SyncedClient program(server.Port);
        ASSERT_TRUE(program.Hello());
        const std::string answer = program.LogIn({TAuthRequest::Token, {}, token});
        if (c.holds) {
            EXPECT_EQ(session.Status, 200) << session.Body;
            EXPECT_TRUE(answer.starts_with("OK ")) << answer;
            continue;
        }
        EXPECT_EQ(session.Status, 401);
        EXPECT_NE(session.Body.find(R"("ended":"expired")"), std::string::npos) << session.Body;
        EXPECT_EQ(answer, "NO expired");
    }
    const TAdminRun help = RunAdmin({"--help"});
    EXPECT_NE(help.Out.find("--session-days"), std::string::npos);
    EXPECT_NE(help.Out.find("--session-idle-days"), std::string::npos);
}

// A body whose length two headers tell differently is no request: whichever
// reading the server took, a proxy in front may take the other.
TEST(HttpGuards, AnAmbiguousBodyLengthIsRefused) {
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0"})) << server.Log.toStdString();
    const quint16 port = server.IcsPort;
    const std::string host = Local(port);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", kAdd.size());
    const std::string chunked = std::string(size) + "\r\n" + kAdd + "\r\n0\r\n\r\n";
    const std::string head = "POST /api/entries HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
                             "\r\nContent-Type: application/json\r\n";
    const std::pair<const char*, std::string> cases[] = {
        {"both lengths", head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked},
        {"both lengths, chunked first", head + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n" + chunked},
        {"two lengths", head + "Content-Length: 5\r\nContent-Length: " + std::to_string(kAdd.size()) + "\r\n\r\n" + kAdd},
        {"a list of lengths", head + "Content-Length: " + std::to_string(kAdd.size()) + ", 5\r\n\r\n" + kAdd},
    };
    for (const auto& [name, request] : cases) {
        const Reply reply = Exchange(port, request, nullptr, nullptr, true);
        EXPECT_EQ(reply.Status, 400) << name << "\n" << reply.Head;
        EXPECT_TRUE(reply.Closed) << name;
    }
    EXPECT_EQ(Exchange(port, Get("/api/month?y=2026&m=12", host)).Body.find("rebound"), std::string::npos);
    // A length given once is a length.
    EXPECT_EQ(Exchange(port, head + "Content-Length: " + std::to_string(kAdd.size()) + "\r\n\r\n" + kAdd).Status, 200);
}

// Every answer, the feed's and every refusal too, carries the page's
// security headers; a body too large is refused once.
TEST(HttpGuards, EveryAnswerCarriesTheSecurityHeaders) {
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, {"--gap-ms", "0", "--http-listen", "127.0.0.1:0"})) << server.Log.toStdString();
    const quint16 port = server.IcsPort;
    const std::string host = Local(port);
    const std::pair<const char*, std::string> requests[] = {
        {"the feed", Get("/schedule.ics", host)},
        {"the page", Get("/", host)},
        {"a path that is not there", Get("/nowhere", host)},
        {"another method", "DELETE /schedule.ics HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n"},
        {"another server's name", Get("/", "elsewhere.example")},
        {"two lengths", "POST /api/entries HTTP/1.1\r\nHost: " + host +
                            "\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxx"},
    };
    for (const auto& [what, request] : requests) {
        const Reply reply = Exchange(port, request);
        EXPECT_NE(reply.Status, 0) << what;
        ExpectPageHeaders(reply, what);
        EXPECT_EQ(reply.Header("Strict-Transport-Security"), "") << what << ": HSTS over plain HTTP";
    }

    QTcpSocket big;
    big.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(big.waitForConnected(3000));
    const std::string head = "POST /api/entries HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
                             "\r\nContent-Type: application/json\r\nContent-Length: 200000\r\n\r\n";
    big.write(head.data(), static_cast<qint64>(head.size()));
    std::string got;
    for (int i = 0; i < 12 && big.state() == QAbstractSocket::ConnectedState; ++i) {
        big.write(QByteArray(2048, 'x'));
        Await([&] { return big.bytesToWrite() == 0 || big.state() != QAbstractSocket::ConnectedState; }, 1000);
        Await([&] { return big.bytesAvailable() > 0; }, 50);  // lets each chunk arrive on its own
        got += big.readAll().toStdString();
    }
    Await([&] {
        got += big.readAll().toStdString();
        return big.state() == QAbstractSocket::UnconnectedState;
    });
    got += big.readAll().toStdString();
    std::size_t answers = 0;
    for (std::size_t at = 0; (at = got.find("HTTP/1.1 413", at)) != std::string::npos; ++at) ++answers;
    EXPECT_EQ(answers, 1u) << got;
}

// Over TLS: browsers are told to keep to https, and no suite of the old CBC
// with SHA-1 kind is agreed. A name of the certificate is this server's.
TEST(HttpGuards, TlsAnswersAskForHttpsAndRefuseOldSuites) {
    TempFolder folder;
    const TAdminRun made = RunAdmin({"--make-certificate", "--tls-cert", QString::fromStdString(folder.File("s.pem")),
                                     "--tls-key", QString::fromStdString(folder.File("s.key")), "--cert-name",
                                     "127.0.0.1", "--cert-name", "calendar.office.example"});
    ASSERT_EQ(made.Code, 0) << made.Err;
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(kSeed, QStringList{"--gap-ms", "0", "--http-listen", "127.0.0.1:0"} +
                                            TlsOptions(folder, "s")))
        << server.Log.toStdString();
    const quint16 port = server.IcsPort;

    auto overTls = [&](const std::string& request, const QList<QSslCipher>& ciphers = {}) {
        QSslSocket socket;
        QSslConfiguration configuration = socket.sslConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        if (!ciphers.isEmpty()) {
            configuration.setProtocol(QSsl::TlsV1_2);
            configuration.setCiphers(ciphers);
        }
        socket.setSslConfiguration(configuration);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        Reply reply;
        if (!Await([&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; }) ||
            !socket.isEncrypted())
            return reply;
        socket.write(request.data(), static_cast<qint64>(request.size()));
        std::string got;
        Await([&] {
            got += socket.readAll().toStdString();
            return got.find("\r\n\r\n") != std::string::npos;
        });
        reply.Head = got.substr(0, got.find("\r\n\r\n") + 2);
        if (reply.Head.size() > 12) reply.Status = std::stoi(reply.Head.substr(9, 3));
        return reply;
    };
    for (const char* path : {"/", "/schedule.ics", "/nowhere"}) {
        const Reply reply = overTls(Get(path, Local(port)));
        EXPECT_NE(reply.Status, 0) << path;
        EXPECT_NE(reply.Header("Strict-Transport-Security").find("max-age="), std::string::npos) << path << reply.Head;
    }
    EXPECT_EQ(overTls(Get("/", "calendar.office.example:" + std::to_string(port))).Status, 200);
    EXPECT_EQ(overTls(Get("/", "other.office.example:" + std::to_string(port))).Status, 421);

    QList<QSslCipher> cbcSha1;
    for (const QSslCipher& cipher : QSslConfiguration::supportedCiphers())
        if (cipher.name().endsWith("-SHA") && cipher.protocol() != QSsl::TlsV1_3) cbcSha1.push_back(cipher);
    ASSERT_FALSE(cbcSha1.isEmpty());
    EXPECT_EQ(overTls(Get("/", Local(port)), cbcSha1).Status, 0) << "a CBC-SHA1 suite was agreed";
}
