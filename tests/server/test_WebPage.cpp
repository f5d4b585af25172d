// The office's page on the real kuralo-server: one HTTP listener serves the
// page, its API and the calendar feed; the API answers the schedule as it is
// at the request, a change made by a client at once.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/server/ServerProcess.h"
#include "tests/TestUtil.h"

namespace {

// Holds the answer to one request: Status stays 0 and Body empty when no answer came within the
// wait. Raw keeps the reply object alive so that headers can still be read after Fetch returns.
// Header gives "" when Raw is empty.
struct Reply {
    int Status = 0;
    QByteArray Body;
    std::unique_ptr<QNetworkReply> Raw;
    std::string Header(const char* name) const { return Raw ? Raw->rawHeader(name).toStdString() : ""; }
};

Reply Fetch(QNetworkAccessManager& manager, quint16 port, const QString& path, const QByteArray& method = "GET") {
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    Reply reply;
    reply.Raw.reset(manager.sendCustomRequest(request, method));
    QSignalSpy finished(reply.Raw.get(), &QNetworkReply::finished);
    // The reply may already be finished before the spy is attached, and then no signal would come;
    // checking isFinished first keeps that case from waiting out the timeout and reading as no
    // answer.
    if (!reply.Raw->isFinished() && !finished.wait(5000)) return reply;
    reply.Status = reply.Raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply.Body = reply.Raw->readAll();
    return reply;
}

// Reads the "entries" strings of one day from a month answer. Days count from 1, so day 24 is
// element 23 of "days".
QStringList EntriesOn(const QByteArray& month, int day) {
    QStringList entries;
    const QJsonObject object = QJsonDocument::fromJson(month).object();
    for (const QJsonValue& v : object["days"].toArray().at(day - 1).toObject()["entries"].toArray())
        entries.push_back(v.toString());
    return entries;
}

// The ASSERT returns only from this helper, not from the test. The callers pass 1 for their first
// message and 2 for their second.
void Send(Client& client, const std::string& message, std::size_t reads) {
    client.Send(message);
    ASSERT_TRUE(client.WaitForReads(reads)) << "no echo of " << message;
}

}  // namespace

TEST(WebPage, OneListenerServesThePageItsApiAndTheFeed) {
    ServerProcess server;
    // Port 0 lets the system choose a free port. The page is then fetched on IcsPort, the same
    // port as the feed. The seed holds one entry on 2026-12-24.
    ASSERT_TRUE(server.StartWith(S(u8"2026,2026,12,24,,,[山田年休]\r\n"),
                                 {"--gap-ms", "0", "--http-listen", "127.0.0.1:0", "--rokuyo"}))
        << server.Log.toStdString();
    // The log line names the feed's port, which shows the page shares one listener with the feed.
    EXPECT_TRUE(server.Log.contains(QStringLiteral("web page on http://127.0.0.1:%1/").arg(server.IcsPort)))
        << server.Log.toStdString();
    QNetworkAccessManager manager;

    const Reply page = Fetch(manager, server.IcsPort, "/");
    ASSERT_EQ(page.Status, 200) << server.Log.toStdString();
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(page.Body.contains("<html lang=\"ja\">"));
    EXPECT_TRUE(page.Body.contains("今日の不在"));
    EXPECT_NE(page.Header("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
    EXPECT_EQ(page.Header("X-Content-Type-Options"), "nosniff");
    // The page's own files, as the page names them; nothing inline.
    for (const char* file : {"/main.js", "/page.css", "/phone.css", "/icon.svg"}) {
        const Reply r = Fetch(manager, server.IcsPort, file);
        EXPECT_EQ(r.Status, 200) << file;
        // Each of these files must be named in the page itself, not merely served.
        EXPECT_TRUE(page.Body.contains(file)) << file;
        EXPECT_FALSE(r.Body.isEmpty()) << file;
    }
    // Every module of the script, as main.js imports it, with the type a
    // browser runs a module with.
    const Reply main = Fetch(manager, server.IcsPort, "/main.js");
    // main.js is in the list so that its own Content-Type is checked too; it is skipped only for
    // the import check, because it does not import itself.
    for (const char* module : {"/main.js", "/api.js", "/render.js", "/live.js"}) {
        const Reply r = Fetch(manager, server.IcsPort, module);
        EXPECT_EQ(r.Status, 200) << module;
        EXPECT_FALSE(r.Body.isEmpty()) << module;
        EXPECT_EQ(r.Header("Content-Type"), "text/javascript; charset=utf-8") << module;
        if (std::string(module) != "/main.js") {
            // The imports are relative, for example "./api.js".
            EXPECT_TRUE(main.Body.contains(QByteArray(".") + module)) << module;
        }
    }
    // No inline script and no style attribute, in keeping with the Content-Security-Policy
    // default-src 'self' checked above.
    EXPECT_FALSE(page.Body.contains("<script>"));
    EXPECT_FALSE(page.Body.contains("style="));

    const Reply month = Fetch(manager, server.IcsPort, "/api/month?y=2026&m=12");
    ASSERT_EQ(month.Status, 200);
    EXPECT_EQ(month.Header("Cache-Control"), "no-store");
    EXPECT_EQ(EntriesOn(month.Body, 24), QStringList({"[山田年休]"}));
    // The "rokuyo" flag follows the --rokuyo option given at start.
    EXPECT_TRUE(QJsonDocument::fromJson(month.Body).object()["rokuyo"].toBool());
    // m=13 is out of range: the answer is 400, with a JSON "error" naming the month parameter.
    const Reply bad = Fetch(manager, server.IcsPort, "/api/month?y=2026&m=13");
    EXPECT_EQ(bad.Status, 400);
    EXPECT_TRUE(QJsonDocument::fromJson(bad.Body).object()["error"].toString().contains("月（m）"));
    // Only GET is answered on the API; POST gets 405.
    EXPECT_EQ(Fetch(manager, server.IcsPort, "/api/month?y=2026&m=12", "POST").Status, 405);

    // The feed on the same port, as before.
    const Reply feed = Fetch(manager, server.IcsPort, "/schedule.ics");
    EXPECT_EQ(feed.Status, 200);
    EXPECT_TRUE(feed.Body.contains("[山田年休]"));
    EXPECT_EQ(Fetch(manager, server.IcsPort, "/nothing").Status, 404);

    // A change through the schedule server is in the next answer; a removed
    // entry is gone from it (no answer is kept anywhere).
    Client client(server.Port);
    Send(client, S(u8"1,,2026,2026,12,24,,,[鈴木出張]"), 1);
    // The added entry comes after the one that was already there, and nothing stale is served.
    EXPECT_EQ(EntriesOn(Fetch(manager, server.IcsPort, "/api/month?y=2026&m=12").Body, 24),
              QStringList({"[山田年休]", "[鈴木出張]"}));
    Send(client, S(u8"2,0,2026,2026,12,24,,,[山田年休]"), 2);
    EXPECT_EQ(EntriesOn(Fetch(manager, server.IcsPort, "/api/month?y=2026&m=12").Body, 24),
              QStringList({"[鈴木出張]"}));
}

TEST(WebPage, ThePageKeepsToTheAllowedNetworks) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--allow", "127.0.0.1", "--ics-listen", "127.0.0.1:0"})) << server.Log.toStdString();
    for (const char* path : {"/", "/api/month?y=2026&m=12"}) {
        QTcpSocket outside;
        outside.bind(QHostAddress(QStringLiteral("127.0.0.2")));
        outside.connectToHost(QHostAddress::LocalHost, server.IcsPort);
        ASSERT_TRUE(outside.waitForConnected(2000));
        outside.write(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && outside.waitForReadyRead(5000)) answer += outside.readAll();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 403")) << path << ": " << answer.toStdString();
    }
    QNetworkAccessManager manager;
    // From the allowed address, the same page is served.
    EXPECT_EQ(Fetch(manager, server.IcsPort, "/").Status, 200);
}
