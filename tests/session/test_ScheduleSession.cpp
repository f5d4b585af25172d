// The schedule session without a window: every edit through one way in, in
// local work and against servers played in process (of our kind and of the
// older kind, well-behaved and not).
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "net/Messages.h"
#include "net/ServerLink.h"
#include "net/SyncProtocol.h"
#include "net/TCPClient.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "schedule/EntryLine.h"
#include "schedule/Import.h"
#include "session/ScheduleSession.h"
#include "tests/NetTestUtil.h"
#include "tests/TestUtil.h"

namespace {

const std::string kX = MakeEntryLine(2001, 4, 5, S(u8"山田年休"));
const std::string kY = MakeEntryLine(2001, 4, 6, S(u8"佐藤出張"));
const std::string kZ = MakeEntryLine(2001, 4, 7, S(u8"鈴木午前半休"));

struct SessionFixture : ::testing::Test {
    // A session on yotei.dat of a fresh folder holding these lines.
    TScheduleSession& Start(const std::vector<std::string>& lines = {}) {
        std::string yotei;
        for (const std::string& line : lines) yotei += line + "\r\n";
        if (!lines.empty()) WriteFileAtomic(File(), yotei);
        session = std::make_unique<TScheduleSession>(File());
        EXPECT_EQ(session->Load(), "");
        return *session;
    }
    std::string File() const { return tmp.File("yotei.dat"); }
    std::string Saved() const { return ReadWholeFile(File()); }

    TempFolder tmp;
    std::unique_ptr<TScheduleSession> session;
};

TEST_F(SessionFixture, LocalEditsAreMadeAndSavedAtOnceAndTheViewsAreTold) {
    TScheduleSession& s = Start({kX});
    QSignalSpy told(&s, &TScheduleSession::storeChanged);
    EXPECT_FALSE(s.CanEdit()) << "no mode of work chosen yet";
    s.WorkLocally();
    EXPECT_EQ(s.Status(), QStringLiteral("ローカルで利用します。"));
    EXPECT_TRUE(s.CanEdit());

    EXPECT_EQ(s.Submit(TScheduleEdit::Add(kY)), TScheduleEditor::TOutcome::Applied);
    EXPECT_EQ(Saved(), kX + "\r\n" + kY + "\r\n");
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(s.Submit(TScheduleEdit::Replace(kX, kZ)), TScheduleEditor::TOutcome::Applied);
    EXPECT_EQ(Saved(), kY + "\r\n" + kZ + "\r\n");
    EXPECT_EQ(s.Submit(TScheduleEdit::AddAll({kX, kX})), TScheduleEditor::TOutcome::Applied);
    EXPECT_EQ(s.Store().Count(), 4);
    // A line that is not there: nothing changes but the file is the store again.
    WriteFileAtomic(File(), "stale");
    EXPECT_EQ(s.Submit(TScheduleEdit::Remove(MakeEntryLine(1999, 1, 1, "none"))), TScheduleEditor::TOutcome::Applied);
    EXPECT_EQ(Saved(), s.Store().Text());
    EXPECT_EQ(told.count(), 4);

    // A local modify takes its entry out while its dialog is open: not saved.
    s.Withdraw(kY);
    EXPECT_EQ(s.Store().IndexOf(kY), -1);
    EXPECT_NE(Saved().find(kY), std::string::npos);
}

// A full disk or a read-only file: the edit stays made, and the error says which file.
TEST_F(SessionFixture, ASaveThatFailsKeepsTheEditAndRaisesItsError) {
    TScheduleSession& s = Start({kX});
    s.WorkLocally();
    ASSERT_EQ(::chmod(File().c_str(), 0444), 0);
    try {
        s.Submit(TScheduleEdit::Add(kY));
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().find("yotei.dat"), std::string::npos) << e.Message();
    }
    EXPECT_GE(s.Store().IndexOf(kY), 0);
    EXPECT_EQ(Saved(), kX + "\r\n");
    ::chmod(File().c_str(), 0644);
}

// A server played in process: it takes the session's connection and reads
// and writes its bytes.
struct PlayedServer {
    PlayedServer() { EXPECT_TRUE(Listener.listen(QHostAddress::LocalHost, 0)); }
    std::string Port() const { return std::to_string(Listener.serverPort()); }
    // The connection, once the hello has come.
    bool Accept() {
        if (!WaitUntil([&] { return Listener.hasPendingConnections(); })) return false;
        Peer = Listener.nextPendingConnection();
        if (!WaitUntil([&] { return Peer->canReadLine(); })) return false;
        Hello = Peer->readLine().toStdString();
        return true;
    }
    void Send(const std::string& bytes) {
        Peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
        Peer->flush();
    }
    // The next `n` bytes the session sends.
    std::string Read(std::size_t n) {
        std::string got;
        WaitUntil([&] {
            got += Peer->readAll().toStdString();
            return got.size() >= n;
        });
        return got;
    }
    QTcpServer Listener;
    QTcpSocket* Peer = nullptr;
    std::string Hello;
};

// Of our kind: the edit goes as one request, and the store and the file
// change only when the server's numbered change comes back.
TEST_F(SessionFixture, NetworkEditsGoToTheServerAndComeBackAsItsChanges) {
    TScheduleSession& s = Start({kX});
    PlayedServer server;
    s.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Hello, HelloMessage("", 0));
    // Not in step yet: nothing goes, and the caller hears so.
    EXPECT_FALSE(s.CanEdit());
    EXPECT_EQ(s.Submit(TScheduleEdit::Add(kY)), TScheduleEditor::TOutcome::NotNow);
    server.Send(HelloRecord("e1") + WholeRecord(3, 1) + LineRecord(kX) + InStepRecord(3));
    ASSERT_TRUE(WaitUntil([&] { return s.CanEdit(); }));

    const struct {
        TScheduleEdit Edit;
        std::string Request;
        std::string Change;  // what the server then sends
        std::string After;
    } steps[] = {
        {TScheduleEdit::Add(kY), RequestRecord({TSyncChange::Add, kY, {}}), ChangeRecord(4, {TSyncChange::Add, kY, {}}),
         kX + "\r\n" + kY + "\r\n"},
        {TScheduleEdit::Replace(kX, kZ), RequestRecord({TSyncChange::Replace, kZ, kX}),
         ChangeRecord(5, {TSyncChange::Replace, kZ, kX}), kY + "\r\n" + kZ + "\r\n"},
        {TScheduleEdit::Remove(kY), RequestRecord({TSyncChange::Delete, kY, {}}),
         ChangeRecord(6, {TSyncChange::Delete, kY, {}}), kZ + "\r\n"},
        {TScheduleEdit::AddAll({kX, kY}), BatchRecord({kX, kY}),
         ChangeRecord(7, {TSyncChange::Add, kX, {}}) + ChangeRecord(8, {TSyncChange::Add, kY, {}}),
         kZ + "\r\n" + kX + "\r\n" + kY + "\r\n"},
    };
    for (const auto& step : steps) {
        const std::string before = s.Store().Text();
        EXPECT_EQ(s.Submit(step.Edit), TScheduleEditor::TOutcome::Sent);
        EXPECT_EQ(server.Read(step.Request.size()), step.Request);
        EXPECT_EQ(s.Store().Text(), before);
        server.Send(step.Change);
        ASSERT_TRUE(WaitUntil([&] { return s.Store().Text() == step.After; })) << s.Store().Text();
        EXPECT_EQ(Saved(), step.After);
    }
}

// Of the older kind: a modify is a delete (at the line's place in this
// program's list) and an add, so that every copy loses the old entry; the
// store follows the echoes.
TEST_F(SessionFixture, AServerOfTheOlderKindHearsAModifyAsADeleteAndAnAdd) {
    TScheduleSession& s = Start({kY, kX});
    PlayedServer server;
    s.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(server.Accept());
    server.Send("1," + server.Hello);  // an older server echoes everything
    ASSERT_TRUE(WaitUntil([&] { return s.CanEdit(); }));
    EXPECT_FALSE(s.Link().ServerKeepsSchedule());
    EXPECT_EQ(s.MostAddedAtOnce(), kImportMostToServer);

    EXPECT_EQ(s.Submit(TScheduleEdit::Replace(kY, kZ)), TScheduleEditor::TOutcome::Sent);
    const std::string sent = DeleteMessage(1, kY) + AddMessage(kZ);  // kY is the second list line
    EXPECT_EQ(server.Read(sent.size()), sent);
    EXPECT_EQ(s.Store().Text(), kY + "\r\n" + kX + "\r\n");
    server.Send(DataMessage(DeleteMessage(1, kY)));
    server.Send(DataMessage(AddMessage(kZ)));
    ASSERT_TRUE(WaitUntil([&] { return s.Store().Text() == kX + "\r\n" + kZ + "\r\n"; })) << s.Store().Text();
    EXPECT_EQ(Saved(), kX + "\r\n" + kZ + "\r\n");
}

// A server that sends what no record reads, or a change that does not fit,
// changes nothing: the session connects again and asks for the whole schedule.
TEST_F(SessionFixture, AHostileServersRecordsAreNotAppliedAndTheWholeScheduleIsAskedAgain) {
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"not a record", "Z nonsense\n"},
        {"a change inside the schedule's lines",
         WholeRecord(3, 2) + LineRecord(kY) + ChangeRecord(4, {TSyncChange::Add, kZ, {}})},
        {"a line no schedule announced", LineRecord(kZ)},
        {"in step at another number", WholeRecord(3, 1) + LineRecord(kX) + InStepRecord(2)},
        {"a line without an end, longer than any schedule line", std::string(17 * 1024 * 1024, 'L')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScheduleSession& s = Start({kX});
        PlayedServer server;
        s.Connect("127.0.0.1", server.Port());
        ASSERT_TRUE(server.Accept());
        server.Send(HelloRecord("e1") + c.Bytes);
        ASSERT_TRUE(WaitUntil([&] { return server.Listener.hasPendingConnections(); }));
        QTcpSocket* again = server.Listener.nextPendingConnection();
        ASSERT_TRUE(WaitUntil([&] { return again->canReadLine(); }));
        EXPECT_EQ(again->readLine().toStdString(), HelloMessage("", 0));
        EXPECT_EQ(s.Store().Text(), kX + "\r\n");
        EXPECT_EQ(Saved(), kX + "\r\n");
        session.reset();
    }
}

TEST_F(SessionFixture, AFirstConnectionThatFailsAndAnOlderServerThatClosesAreReported) {
    TScheduleSession& s = Start();
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QSignalSpy failed(&s, &TScheduleSession::connectFailed);
    s.Connect("127.0.0.1", std::to_string(port));
    ASSERT_TRUE(failed.wait(5000));

    PlayedServer server;
    QSignalSpy closed(&s, &TScheduleSession::serverClosed);
    s.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(server.Accept());
    server.Send("1," + server.Hello);
    ASSERT_TRUE(WaitUntil([&] { return s.CanEdit(); }));
    server.Peer->disconnectFromHost();
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_FALSE(s.CanEdit());
}

}  // namespace
