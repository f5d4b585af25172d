// The real kuralo-server with the office's accounts: who may change the
// schedule, log-ins by password and by session, what ends a session, the
// slowing of guesses, programs of the older kind, the private feed, TLS,
// and the history of who changed what. Attacks as the wire sees them.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "net/Messages.h"
#include "platform/base/Files.h"
#include "tests/server/OfficeServer.h"
#include "tests/TestUtil.h"

namespace {

const std::string kE1 = "2026,2026,12,24,,,[" + S(u8"佐藤年休") + "]";
const std::string kE2 = "2026,2026,12,25,,,[" + S(u8"山田出張") + "]";

std::string Request(TSyncChange::TKind kind, const std::string& line) { return RequestRecord({kind, line, {}}); }

// The office of most tests: yamada (member, admin), sato (member), kimura
// (read-only); no TLS, so log-ins come from this machine only.
struct Office : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(AddAccount(server.DataFile(), "yamada", "yamada-pass-1", {"--admin"}));
        ASSERT_TRUE(AddAccount(server.DataFile(), "sato", "sato-pass-22"));
        ASSERT_TRUE(AddAccount(server.DataFile(), "kimura", "kimura-pass-333", {"--read-only"}));
    }
    bool Start(const QStringList& options = {}) { return server.Start(options); }
    // No secret ever reaches the log.
    void ExpectNoSecretsLogged(const std::vector<std::string>& secrets) const {
        for (const std::string& secret : secrets)
            EXPECT_FALSE(server.Log.contains(QString::fromStdString(secret))) << "logged: " << secret;
    }
    ServerProcess server;
};

TEST_F(Office, ChangesNeedAMembersLogInAndTheHistorySaysWhoMadeThem) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(server.Log.contains("3 accounts: changes need a member's log-in; programs of the older kind: read-only"))
        << server.Log.toStdString();
    EXPECT_TRUE(server.Log.contains("log-ins are taken from this machine only"));

    SyncedClient anonymous(server.Port);
    ASSERT_TRUE(anonymous.Hello());
    EXPECT_TRUE(anonymous.Has("LOGIN optional secure"));
    anonymous.Send(Request(TSyncChange::Add, kE1));
    ASSERT_TRUE(anonymous.WaitFor("X login"));

    // A wrong password and an unknown name get the same answer.
    SyncedClient sato(server.Port);
    ASSERT_TRUE(sato.Hello());
    EXPECT_EQ(sato.LogIn("sato", "not-his-password"), "NO password");
    EXPECT_EQ(sato.LogIn("nobody", "not-his-password"), "NO password");
    const std::string answer = sato.LogIn("sato", "sato-pass-22");
    ASSERT_TRUE(answer.starts_with("OK sato member - ")) << answer;
    EXPECT_EQ(sato.Token().size(), 43u);

    SyncedClient kimura(server.Port);
    ASSERT_TRUE(kimura.Hello());
    ASSERT_TRUE(kimura.LogIn("kimura", "kimura-pass-333").starts_with("OK kimura read-only - "));
    kimura.Send(Request(TSyncChange::Add, kE2));
    ASSERT_TRUE(kimura.WaitFor("X read-only"));

    // An older program reads every change, and what it sends is refused.
    Client older(server.Port);
    older.Send(AddMessage(kE2));
    ASSERT_TRUE(server.WaitForLog("refused an add from older client at 127.0.0.1"));
    sato.Send(Request(TSyncChange::Add, kE1));
    ASSERT_TRUE(sato.WaitFor("A 1 " + kE1));
    ASSERT_TRUE(older.WaitForReads(1));
    EXPECT_EQ(older.Reads[0], DataMessage(AddMessage(kE1)));
    sato.Send(Request(TSyncChange::Delete, kE1));
    ASSERT_TRUE(anonymous.WaitFor("D 2 " + kE1)) << "an anonymous program reads as the older ones do";

    // The history: the account, the server's clock, what came and went.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    sato.Send(HistoryRequest(10));
    ASSERT_TRUE(sato.WaitFor("HISTORY 2"));
    std::vector<TSyncHistoryRecord> records;
    for (const std::string& line : sato.Lines)
        if (auto r = ParseHistoryLine(line)) records.push_back(*r);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Kind, "account");
    EXPECT_EQ(records[0].Who, "sato");
    EXPECT_EQ(records[0].Op, "add");
    EXPECT_EQ(records[0].New, kE1);
    EXPECT_EQ(records[1].Op, "delete");
    EXPECT_EQ(records[1].Old, kE1);
    EXPECT_LE(std::abs(records[1].TimeMs - now), 60000);
    anonymous.Send(HistoryRequest(10));
    EXPECT_TRUE(anonymous.WaitFor("X login")) << "the history is for those logged in";
    const TAdminRun history = RunAdmin({"--data", QString::fromStdString(server.DataFile()), "--history", "--who", "sato"});
    EXPECT_NE(history.Out.find("sato  " + std::string("追加")), std::string::npos) << history.Out;
    EXPECT_NE(history.Out.find("sato  " + std::string("削除")), std::string::npos) << history.Out;
    ExpectNoSecretsLogged({"sato-pass-22", "kimura-pass-333", "not-his-password", sato.Token()});
}

TEST_F(Office, ASessionEndsWithANewPasswordOrTheAccount) {
    ASSERT_TRUE(Start());
    SyncedClient first(server.Port);
    ASSERT_TRUE(first.Hello());
    ASSERT_TRUE(first.LogIn("yamada", "yamada-pass-1").starts_with("OK yamada member admin "));
    const std::string token = first.Token();
    // Later connections log in with the session alone.
    SyncedClient later(server.Port);
    ASSERT_TRUE(later.Hello());
    EXPECT_EQ(later.LogIn({TAuthRequest::Token, {}, token}), "OK yamada member admin");
    SyncedClient satoFirst(server.Port);
    ASSERT_TRUE(satoFirst.Hello());
    ASSERT_TRUE(satoFirst.LogIn("sato", "sato-pass-22").starts_with("OK "));
    const std::string satoToken = satoFirst.Token();

    // The password changes: the connections that logged in end, and the
    // session, stolen or not, holds no more.
    const TAdminRun changed = RunAdmin({"--data", QString::fromStdString(server.DataFile()), "--password", "yamada"},
                                       "yamada-pass-NEW\n");
    ASSERT_EQ(changed.Code, 0) << changed.Err;
    EXPECT_TRUE(first.WaitForClose(8000));
    EXPECT_TRUE(later.WaitForClose(8000));
    EXPECT_TRUE(server.Log.contains("the session of account 'yamada' ended"));
    SyncedClient thief(server.Port);
    ASSERT_TRUE(thief.Hello());
    EXPECT_EQ(thief.LogIn({TAuthRequest::Token, {}, token}), "NO token");
    EXPECT_EQ(thief.LogIn("yamada", "yamada-pass-1"), "NO password");
    EXPECT_TRUE(thief.LogIn("yamada", "yamada-pass-NEW").starts_with("OK yamada "));

    // A removed account: its session too.
    ASSERT_EQ(RunAdmin({"--data", QString::fromStdString(server.DataFile()), "--remove-user", "sato"}).Code, 0);
    EXPECT_TRUE(satoFirst.WaitForClose(8000));
    SyncedClient satoAgain(server.Port);
    ASSERT_TRUE(satoAgain.Hello());
    EXPECT_EQ(satoAgain.LogIn({TAuthRequest::Token, {}, satoToken}), "NO token");
    // A token that never was, and one of the wrong form, read as no session.
    EXPECT_EQ(satoAgain.LogIn({TAuthRequest::Token, {}, std::string(43, 'A')}), "NO token");
    EXPECT_EQ(satoAgain.LogIn({TAuthRequest::Token, {}, "short"}), "NO token");
    ExpectNoSecretsLogged({token, satoToken, "yamada-pass-1", "yamada-pass-NEW", "sato-pass-22"});
}

// A thousand guesses from one machine are slowed and logged without filling
// the log, and the account's owner still logs in from her own desk.
TEST_F(Office, AThousandGuessesAreSlowedAndLoggedWhileTheOwnerGetsIn) {
    ASSERT_TRUE(Start());
    SyncedClient desk(server.Port, "127.0.0.2");
    ASSERT_TRUE(desk.Hello());
    ASSERT_TRUE(desk.LogIn("yamada", "yamada-pass-1").starts_with("OK "));

    SyncedClient guesser(server.Port);
    ASSERT_TRUE(guesser.Hello());
    int checked = 0, slowed = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::string answer = guesser.LogIn("yamada", "guess-" + std::to_string(i) + "-x");
        checked += answer == "NO password";
        slowed += answer.starts_with("NO wait ");
        ASSERT_FALSE(answer.starts_with("OK")) << i;
    }
    EXPECT_LE(checked, 6) << "beyond the first failures each attempt waits, unchecked";
    EXPECT_GE(slowed, 990);
    EXPECT_TRUE(server.Log.contains("log-in failed for account 'yamada' from 127.0.0.1"));
    EXPECT_TRUE(server.Log.contains("refused a log-in from 127.0.0.1 for account 'yamada' without checking it"));
    EXPECT_LT(server.Log.count("127.0.0.1 for account"), 16) << "logged at 1, 2, 4 ... refusals, not each";

    SyncedClient owner(server.Port, "127.0.0.2");
    ASSERT_TRUE(owner.Hello());
    EXPECT_TRUE(owner.LogIn("yamada", "yamada-pass-1").starts_with("OK yamada "));
    EXPECT_FALSE(server.Log.contains("guess-"));
}

// A program logged in as one account cannot make its changes pass for
// another's: there is no name in a change, a record that adds one does not
// read, and a log-in as another that fails leaves it as it was.
TEST_F(Office, AChangeIsRecordedAsTheAccountLoggedInWhateverTheClientClaims) {
    ASSERT_TRUE(Start());
    SyncedClient forger(server.Port);
    ASSERT_TRUE(forger.Hello());
    ASSERT_TRUE(forger.LogIn("sato", "sato-pass-22").starts_with("OK sato "));
    EXPECT_EQ(forger.LogIn("yamada", "not-yamadas"), "NO password");
    EXPECT_EQ(forger.LogIn({TAuthRequest::Token, {}, std::string(43, 'y')}), "NO token");
    forger.Send(Request(TSyncChange::Add, kE2));
    ASSERT_TRUE(forger.WaitFor("A 1 " + kE2));

    SyncedClient claims(server.Port);
    ASSERT_TRUE(claims.Hello());
    ASSERT_TRUE(claims.LogIn("sato", "sato-pass-22").starts_with("OK "));
    claims.Send("A yamada " + kE1 + "\n");
    EXPECT_TRUE(claims.WaitForClose()) << "a change with a name in front does not read";
    SyncedClient garbled(server.Port);
    ASSERT_TRUE(garbled.Hello());
    garbled.Send("AUTH X yamada\n");
    EXPECT_TRUE(garbled.WaitForClose());

    const TAdminRun history = RunAdmin({"--data", QString::fromStdString(server.DataFile()), "--history"});
    EXPECT_NE(history.Out.find("sato  追加"), std::string::npos) << history.Out;
    EXPECT_EQ(history.Out.find("yamada"), std::string::npos) << history.Out;
    EXPECT_EQ(history.Out.find(S(u8"佐藤")), std::string::npos);
}

TEST_F(Office, OlderClientsOffAreNotServedAndTheScheduleWaitsForALogIn) {
    ASSERT_TRUE(Start({"--older-clients", "off"}));
    Client older(server.Port);
    SyncedClient reader(server.Port);
    ASSERT_TRUE(reader.Hello());
    EXPECT_TRUE(reader.Has("LOGIN required secure"));
    EXPECT_FALSE(reader.Has("W ")) << "nothing of the schedule before a log-in";
    ASSERT_TRUE(reader.LogIn("kimura", "kimura-pass-333").starts_with("OK kimura read-only"));
    ASSERT_TRUE(reader.WaitFor("Y 0"));
    SyncedClient writer(server.Port);
    ASSERT_TRUE(writer.Hello());
    ASSERT_TRUE(writer.LogIn("sato", "sato-pass-22").starts_with("OK "));
    ASSERT_TRUE(writer.WaitFor("Y 0"));
    writer.Send(Request(TSyncChange::Add, kE1));
    ASSERT_TRUE(reader.WaitFor("A 1 " + kE1));
    older.Send(AddMessage(kE2));
    EXPECT_TRUE(older.WaitForClose());
    EXPECT_TRUE(older.Reads.empty()) << "an older program hears nothing";
    EXPECT_TRUE(server.WaitForLog("programs of the older kind are not served (--older-clients off)"));
}

TEST_F(Office, AUsersFileOthersMayReadOrThatDoesNotReadStopsTheStart) {
    const std::string users = ReadWholeFile(server.DataFile() + ".users");
    TempFolder folder;
    const std::string data = folder.File("schedule.dat");
    auto start = [&] { return RunAdmin({"--listen", "127.0.0.1:0", "--data", QString::fromStdString(data)}); };
    WriteFileAtomic(data + ".users", users, 0644);
    const TAdminRun open = start();
    EXPECT_EQ(open.Code, 3);
    EXPECT_NE(open.Err.find("NOT STARTED: ファイル " + data + ".users"), std::string::npos) << open.Err;
    EXPECT_NE(open.Err.find("chmod 600 " + data + ".users"), std::string::npos) << open.Err;

    WriteFileAtomic(data + ".users", users + "mallory\tmember\n", 0600);
    const TAdminRun damaged = start();
    EXPECT_EQ(damaged.Code, 3);
    EXPECT_NE(damaged.Err.find("の 5 行目が読めません"), std::string::npos) << damaged.Err;
    EXPECT_EQ(damaged.Err.find("listening on"), std::string::npos);
}

// Without accounts the office works as ever, and the server says so.
TEST(OpenOffice, AnyoneMayChangeAndTheStartSaysSo) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({}));
    EXPECT_TRUE(server.Log.contains("there is no account: anyone on the allowed networks may change the schedule"));
    SyncedClient c(server.Port);
    ASSERT_TRUE(c.Hello());
    EXPECT_FALSE(c.Has("LOGIN"));
    c.Send(Request(TSyncChange::Add, kE1));
    ASSERT_TRUE(c.WaitFor("A 1 " + kE1));
    EXPECT_EQ(c.LogIn("yamada", "whatever-1"), "NO none");
    const TAdminRun history = RunAdmin({"--data", QString::fromStdString(server.DataFile()), "--history"});
    EXPECT_NE(history.Out.find("client at 127.0.0.1  追加"), std::string::npos) << history.Out;
}

// What a calendar gets once the office has accounts: the plain address is
// refused, each account's secret one serves, a guessed or revoked one is
// not there.
TEST_F(Office, TheFeedIsPrivateOnceThereAreAccounts) {
    ASSERT_TRUE(server.StartWith(kE1 + "\r\n", {"--ics-listen", "127.0.0.1:0"}));
    const std::string data = server.DataFile();
    const TAdminRun address = RunAdmin({"--data", QString::fromStdString(data), "--feed-address", "kimura"});
    const std::size_t at = address.Out.find("/feed/");
    ASSERT_NE(at, std::string::npos) << address.Out;
    const std::string path = address.Out.substr(at, address.Out.find('\n', at) - at);

    QNetworkAccessManager web;
    auto get = [&](const std::string& p) {
        QNetworkReply* reply =
            web.get(QNetworkRequest(QUrl("http://127.0.0.1:" + QString::number(server.IcsPort) + QString::fromStdString(p))));
        Await([&] { return reply->isFinished(); }, 10000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const std::string body = reply->readAll().toStdString();
        reply->deleteLater();
        return std::pair(status, body);
    };
    EXPECT_EQ(get("/schedule.ics").first, 401);
    const auto [status, body] = get(path);
    EXPECT_EQ(status, 200);
    EXPECT_NE(body.find("BEGIN:VCALENDAR"), std::string::npos);
    std::string guessed = path;
    guessed[7] = guessed[7] == 'A' ? 'B' : 'A';
    EXPECT_EQ(get(guessed).first, 404);
    EXPECT_EQ(get("/feed/../schedule.ics").first, 401) << "a path that climbs is the plain address";
    ASSERT_EQ(RunAdmin({"--data", QString::fromStdString(data), "--revoke-feed", "kimura"}).Code, 0);
    EXPECT_EQ(get(path).first, 404);
    EXPECT_FALSE(server.Log.contains(QString::fromStdString(path.substr(6, 43))));
}

// With TLS the feed is served over https only, with the same certificate.
TEST_F(Office, WithTlsTheFeedSpeaksHttps) {
    TempFolder keys;
    const std::string fingerprint = MakeCertificate(keys, "office");
    ASSERT_TRUE(server.StartWith(kE1 + "\r\n", TlsOptions(keys, "office") + QStringList{"--ics-listen", "127.0.0.1:0"}));
    EXPECT_TRUE(server.Log.contains("calendar feed on https://127.0.0.1:")) << server.Log.toStdString();
    const TAdminRun address = RunAdmin({"--data", QString::fromStdString(server.DataFile()), "--feed-address", "sato"});
    const std::size_t at = address.Out.find("/feed/");
    ASSERT_NE(at, std::string::npos);
    const QString path = QString::fromStdString(address.Out.substr(at, address.Out.find('\n', at) - at));
    QNetworkAccessManager web;
    std::string seen;
    auto get = [&](const QString& scheme) {
        QNetworkReply* reply = web.get(QNetworkRequest(QUrl(scheme + "://127.0.0.1:" + QString::number(server.IcsPort) + path)));
        // The office's own certificate: the fingerprint is what is checked.
        QObject::connect(reply, &QNetworkReply::sslErrors, [&, reply] {
            seen = reply->sslConfiguration().peerCertificate().digest(QCryptographicHash::Sha256).toHex(':').toUpper().toStdString();
            if (seen == fingerprint) reply->ignoreSslErrors();
        });
        Await([&] { return reply->isFinished(); }, 10000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    };
    EXPECT_EQ(get("https"), 200);
    EXPECT_EQ(seen, fingerprint);
    EXPECT_EQ(get("http"), 0) << "no plain HTTP on a TLS port";
}

// With TLS: programs of this version start it after their hello; a
// password never crosses the wire in clear text; the fingerprint a client
// sees is the one the admin command printed.
TEST_F(Office, WithTlsTheLogInTravelsEncryptedAndNothingComesBeforeIt) {
    TempFolder keys;
    const std::string fingerprint = MakeCertificate(keys, "office");
    ASSERT_EQ(fingerprint.size(), 95u);
    ASSERT_TRUE(Start(TlsOptions(keys, "office") + QStringList{"--record-timeout-ms", "300"}));
    EXPECT_TRUE(server.Log.contains(QString::fromStdString("SHA-256 fingerprint " + fingerprint)));

    // Every byte between the program and the server, as someone on the
    // network would see them.
    QTcpServer tap;
    ASSERT_TRUE(tap.listen(QHostAddress::LocalHost, 0));
    std::string wire;
    QTcpSocket upstream;
    QTcpSocket* downstream = nullptr;
    QObject::connect(&tap, &QTcpServer::newConnection, [&] {
        downstream = tap.nextPendingConnection();
        upstream.connectToHost(QHostAddress::LocalHost, server.Port);
        upstream.waitForConnected(2000);
        QObject::connect(downstream, &QTcpSocket::readyRead, [&] {
            const QByteArray bytes = downstream->readAll();
            wire += bytes.toStdString();
            upstream.write(bytes);
        });
        QObject::connect(&upstream, &QTcpSocket::readyRead, [&] {
            const QByteArray bytes = upstream.readAll();
            wire += bytes.toStdString();
            downstream->write(bytes);
        });
    });
    SyncedClient c(tap.serverPort());
    ASSERT_TRUE(c.Hello());
    EXPECT_TRUE(c.Has(std::string(kStartTlsRecord)));
    EXPECT_EQ(c.Fingerprint, fingerprint);
    EXPECT_TRUE(c.Has("LOGIN optional secure"));
    ASSERT_TRUE(c.LogIn("yamada", "yamada-pass-1").starts_with("OK yamada "));
    c.Send(Request(TSyncChange::Add, kE1));
    ASSERT_TRUE(c.WaitFor("A 1 " + kE1));
    EXPECT_NE(wire.find("STARTTLS"), std::string::npos);
    EXPECT_EQ(wire.find("yamada-pass-1"), std::string::npos);
    EXPECT_EQ(wire.find(c.Token()), std::string::npos);
    EXPECT_EQ(wire.find(S(u8"佐藤年休")), std::string::npos) << "the schedule too is encrypted";

    // Bytes after the hello, before TLS: they could be read or changed by
    // anyone on the way, so the connection ends.
    Client early(server.Port);
    early.Send(HelloMessage("", 0) + "AUTH P yamada yamada-pass-1\n");
    EXPECT_TRUE(early.WaitForClose());
    // One that is told to start TLS and never does holds its place only as
    // long as a record may take.
    Client silent(server.Port);
    silent.Send(HelloMessage("", 0));
    EXPECT_TRUE(silent.WaitForClose(5000));
    EXPECT_TRUE(server.WaitForLog("it sent part of a message or record and not the rest within 300 ms"));
    // An older program still speaks in clear text, and only reads.
    Client older(server.Port);
    older.Send(AddMessage(kE2));
    ASSERT_TRUE(server.WaitForLog("refused an add from older client"));
}

}  // namespace
