// The schedule session without a window: every edit through one way in, in
// local work and against servers played in process (of our kind and of the
// older kind, well-behaved and not).
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "net/Messages.h"
#include "net/ServerLink.h"
#include "net/SyncProtocol.h"
#include "net/TCPClient.h"
#include "platform/base/DateTime.h"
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

// Connects the session to the played server and brings it in step with
// the server's schedule: kX, at number 3.
void ConnectInStep(TScheduleSession& s, PlayedServer& server) {
    s.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(server.Accept());
    server.Send(HelloRecord("e1") + WholeRecord(3, 1) + LineRecord(kX) + InStepRecord(3));
    ASSERT_TRUE(WaitUntil([&] { return s.CanEdit(); }));
}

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
// changes nothing: the session connects again, after a pause, and asks for
// the whole schedule. Nothing of it reaches the user as an error box, and
// nothing is reserved or held for what is only announced.
TEST_F(SessionFixture, AHostileServersRecordsAreNotAppliedAndTheWholeScheduleIsAskedAgain) {
    const std::string longEntry = MakeEntryLine(2001, 4, 8, std::string(3000, 'x'));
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
        {"a whole schedule of a billion lines", "W 3 1000000000\n"},
        {"a schedule line of 15 MB", WholeRecord(3, 1) + "L " + std::string(15 * 1024 * 1024, 'x') + "\n" + InStepRecord(3)},
        {"a change longer than any entry",
         WholeRecord(3, 1) + LineRecord(kX) + InStepRecord(3) + ChangeRecord(4, {TSyncChange::Add, longEntry, {}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScheduleSession& s = Start({kX});
        QSignalSpy failed(&s, &TScheduleSession::receiveFailed);
        PlayedServer server;
        s.Connect("127.0.0.1", server.Port());
        ASSERT_TRUE(server.Accept());
        server.Send(HelloRecord("e1") + c.Bytes);
        ASSERT_TRUE(WaitUntil([&] { return s.Link().State() == TServerLink::TState::Down; }));
        EXPECT_TRUE(s.Status().contains(QStringLiteral("1 秒後に再接続します"))) << s.Status().toStdString();
        auto* reconnect = s.Client().findChild<QTimer*>(QStringLiteral("Reconnect"));
        ASSERT_NE(reconnect, nullptr);
        ASSERT_TRUE(reconnect->isActive());
        EXPECT_EQ(reconnect->interval(), 1000) << "not at once";
        QMetaObject::invokeMethod(reconnect, "timeout");
        ASSERT_TRUE(WaitUntil([&] { return server.Listener.hasPendingConnections(); }));
        QTcpSocket* again = server.Listener.nextPendingConnection();
        ASSERT_TRUE(WaitUntil([&] { return again->canReadLine(); }));
        EXPECT_EQ(again->readLine().toStdString(), HelloMessage("", 0));
        EXPECT_EQ(s.Store().Text(), kX + "\r\n");
        EXPECT_EQ(Saved(), kX + "\r\n");
        EXPECT_EQ(failed.count(), 0);
        session.reset();
    }
}

// A server that keeps sending what cannot be used is not asked again and
// again at once: the pauses grow as after a lost connection, also when each
// connection first comes in step; one that held a minute starts at 1 s again.
TEST_F(SessionFixture, AServerThatKeepsFailingIsReconnectedToAfterGrowingPauses) {
    auto now = std::chrono::system_clock::now();
    SetClock([&] { return now; });
    struct Restore {
        ~Restore() { SetClock({}); }
    } restore;
    TScheduleSession& s = Start({kX});
    PlayedServer server;
    s.Connect("127.0.0.1", server.Port());
    auto* reconnect = s.Client().findChild<QTimer*>(QStringLiteral("Reconnect"));
    ASSERT_NE(reconnect, nullptr);
    const std::string inStep = WholeRecord(3, 1) + LineRecord(kX) + InStepRecord(3);
    const struct {
        std::string Before;  // what comes before the record that cannot be used
        bool Steady;         // in step for a minute before it
        int Pause;           // ms
    } steps[] = {{"", false, 1000}, {"", false, 2000}, {inStep, false, 4000}, {inStep, false, 8000},
                 {inStep, true, 1000}, {"", false, 2000}};
    for (const auto& step : steps) {
        ASSERT_TRUE(server.Accept());
        server.Send(HelloRecord("e1") + step.Before);
        if (!step.Before.empty()) {
            ASSERT_TRUE(WaitUntil([&] { return s.CanEdit(); }));
        }
        if (step.Steady) now += std::chrono::seconds(61);
        server.Send("Z nonsense\n");
        ASSERT_TRUE(WaitUntil([&] { return s.Link().State() == TServerLink::TState::Down; }));
        EXPECT_EQ(reconnect->interval(), step.Pause);
        QMetaObject::invokeMethod(reconnect, "timeout");
    }
    session.reset();
}

// A line of the server's schedule longer than any entry (one written into
// its file by hand) is left out and said; the rest of the schedule is taken.
TEST_F(SessionFixture, AScheduleLineLongerThanAnyEntryIsLeftOutAndSaid) {
    TScheduleSession& s = Start({kZ});
    QSignalSpy failed(&s, &TScheduleSession::receiveFailed);
    PlayedServer server;
    s.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(server.Accept());
    const std::string longLine = MakeEntryLine(2001, 4, 8, std::string(3000, 'x'));
    server.Send(HelloRecord("e1") + WholeRecord(3, 3) + LineRecord(kX) + LineRecord(longLine) + LineRecord(kY) +
                InStepRecord(3));
    ASSERT_TRUE(WaitUntil([&] { return s.CanEdit(); }));
    EXPECT_EQ(s.Store().Text(), kX + "\r\n" + kY + "\r\n");
    EXPECT_EQ(Saved(), kX + "\r\n" + kY + "\r\n");
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("1 行は長すぎるため受け取りませんでした")))
        << failed.at(0).at(0).toString().toStdString();
}

// A burst of changes (a catch-up, a colleague's import) that is here at once
// goes in as one batch: the views are told once, the file saved once.
TEST_F(SessionFixture, ABurstOfChangesIsAppliedAsOneBatch) {
    TScheduleSession& s = Start({kX});
    PlayedServer server;
    ASSERT_NO_FATAL_FAILURE(ConnectInStep(s, server));
    QSignalSpy told(&s, &TScheduleSession::storeChanged);
    std::string burst, expected;
    uint64_t seq = 3;
    for (int i = 0; i < 300; ++i) {
        const std::string line = MakeEntryLine(2001, 5, 1 + i % 28, "b" + std::to_string(i));
        burst += ChangeRecord(++seq, {TSyncChange::Add, line, {}});
        if (i != 7) expected += line + "\r\n";
    }
    const std::string seventh = MakeEntryLine(2001, 5, 8, "b7");
    burst += ChangeRecord(++seq, {TSyncChange::Delete, kX, {}});
    burst += ChangeRecord(++seq, {TSyncChange::Replace, kZ, seventh});
    expected += kZ + "\r\n";
    // One write: all of it is in the system before the program reads.
    server.Send(burst);
    ASSERT_TRUE(WaitUntil([&] { return s.Store().IndexOf(kZ) >= 0; }));
    EXPECT_EQ(s.Store().Text(), expected);
    EXPECT_EQ(Saved(), expected);
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(s.Status(), QStringLiteral("予定データが更新されました（302 件）"));
}

// A long burst is applied and saved at least once a second, while more of
// it still waits to be read.
TEST_F(SessionFixture, ALongBurstIsAppliedAndSavedAtLeastOnceASecond) {
    TScheduleSession& s = Start({kX});
    PlayedServer server;
    ASSERT_NO_FATAL_FAILURE(ConnectInStep(s, server));
    auto* batch = s.Client().findChild<QTimer*>(QStringLiteral("ReceiveBatch"));
    ASSERT_NE(batch, nullptr);
    // The burst's rest is in the system, unread, while the link takes a part.
    server.Send(ChangeRecord(5, {TSyncChange::Add, kZ, {}}));
    for (int i = 0; i < 1000000 && !s.Client().DataWaiting(); ++i) {}
    ASSERT_TRUE(s.Client().DataWaiting());
    QSignalSpy told(&s, &TScheduleSession::storeChanged);
    s.Link().Received(ChangeRecord(4, {TSyncChange::Add, kY, {}}));
    EXPECT_EQ(s.Store().Count(), 1) << "the batch waits for what follows";
    ASSERT_TRUE(batch->isActive());
    EXPECT_EQ(batch->interval(), 1000);
    QMetaObject::invokeMethod(batch, "timeout");  // a second later, more still coming
    EXPECT_EQ(s.Store().Text(), kX + "\r\n" + kY + "\r\n");
    EXPECT_EQ(Saved(), kX + "\r\n" + kY + "\r\n");
    EXPECT_EQ(told.count(), 1);
    ASSERT_TRUE(WaitUntil([&] { return s.Store().Count() == 3; }));
    EXPECT_EQ(Saved(), kX + "\r\n" + kY + "\r\n" + kZ + "\r\n");
    EXPECT_FALSE(batch->isActive());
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
