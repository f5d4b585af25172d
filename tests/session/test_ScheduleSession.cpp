// The schedule session without a window: every edit through one way in, in
// local work and against servers played in process (of our kind and of the
// older kind, well-behaved and not).
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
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
#include "session/StatusPresenter.h"
#include "tests/NetTestUtil.h"
#include "tests/TestUtil.h"
#include "tests/server/FileSizeLimit.h"
#include "tests/server/ServerProcess.h"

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
        Stop();
        session = std::make_unique<TScheduleSession>(File());
        status = std::make_unique<TStatusPresenter>(*session);
        EXPECT_EQ(session->Document().Load(), "");
        return *session;
    }
    // The session and its status line go.
    void Stop() {
        status.reset();
        session.reset();
    }
    std::string File() const { return tmp.File("yotei.dat"); }
    std::string Saved() const { return ReadWholeFile(File()); }

    TempFolder tmp;
    std::unique_ptr<TScheduleSession> session;
    std::unique_ptr<TStatusPresenter> status;  // follows the session
};

// A program's start reads the file on a thread of its own (BeginLoad) while
// its windows are made: Load then answers as a plain load, whatever the
// file holds, and the views hear of it alike. A later Load reads anew.
TEST(SessionEarlyLoad, AnswersAsAPlainLoad) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> files = {
        {"lines", [](const std::string& f) { WriteFileAtomic(f, kX + "\r\n" + kY + "\r\n"); }},
        {"a NUL and a line that does not read",
         [](const std::string& f) {
             WriteFileAtomic(f, kX + "\r\n" + std::string("2001,2001,04,08,,,[a\0b]\r\n", 25) +
                                    "2001,x,04,06,,,[bad]\r\n");
         }},
        {"no file", [](const std::string&) {}},
        {"a folder of its name", [](const std::string& f) { ASSERT_TRUE(ForceDirectories(f)); }},
    };
    for (const auto& [name, make] : files) {
        SCOPED_TRACE(name);
        TempFolder tmp;
        const std::string file = tmp.File("yotei.dat");
        make(file);
        TScheduleSession plain(file), early(file);
        QSignalSpy plainTold(&plain.Document(), &TScheduleDocument::storeChanged),
            earlyTold(&early.Document(), &TScheduleDocument::storeChanged);
        early.Document().BeginLoad();
        const std::string says = plain.Document().Load();
        EXPECT_EQ(early.Document().Load(), says);
        EXPECT_EQ(early.Store().Lines(), plain.Store().Lines());
        EXPECT_EQ(early.Store().ListLines(), plain.Store().ListLines());
        EXPECT_EQ(earlyTold.count(), plainTold.count());
        if (name == std::string("lines")) {
            EXPECT_EQ(says, "");
            WriteFileAtomic(file, kZ + "\r\n");
            EXPECT_EQ(early.Document().Load(), "");
            EXPECT_EQ(early.Store().Lines(), std::vector<std::string>{kZ});
        } else if (name != std::string("no file")) {
            EXPECT_NE(says, "");
        }
    }
}

TEST_F(SessionFixture, LocalEditsAreMadeAndSavedAtOnceAndTheViewsAreTold) {
    TScheduleSession& s = Start({kX});
    QSignalSpy told(&s.Document(), &TScheduleDocument::storeChanged);
    EXPECT_FALSE(s.CanEdit()) << "no mode of work chosen yet";
    s.WorkLocally();
    EXPECT_EQ(status->Text(), QStringLiteral("ローカルで利用します。"));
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
}

// Local work: every kind of edit is one step back and one step again, each
// saved at once, and the status line says what happened.
TEST_F(SessionFixture, LocalUndoAndRedoTakeEachEditBackAndSaySo) {
    TScheduleSession& s = Start({kX, kY});
    s.WorkLocally();
    QSignalSpy history(&s.Document(), &TScheduleDocument::historyChanged);
    EXPECT_FALSE(s.CanUndo());
    ASSERT_EQ(s.Submit(TScheduleEdit::Remove(kX)), TScheduleEditor::TOutcome::Applied);
    EXPECT_EQ(status->Text(), QStringLiteral("2001年04月05日[山田年休] を削除しました。Ctrl+Z で元に戻せます。"));
    ASSERT_EQ(s.Submit(TScheduleEdit::Replace(kY, kZ)), TScheduleEditor::TOutcome::Applied);
    ASSERT_EQ(s.Submit(TScheduleEdit::AddAll({kX, kY, kX})), TScheduleEditor::TOutcome::Applied);
    EXPECT_EQ(s.NextUndoSummary(), "3 件の取り込み");
    EXPECT_EQ(Saved(), kZ + "\r\n" + kX + "\r\n" + kY + "\r\n" + kX + "\r\n");

    // The import is one step, however many entries it brought.
    TScheduleEditor::TUndoOutcome done = s.Undo();
    EXPECT_EQ(done.Outcome, TScheduleEditor::TOutcome::Applied);
    EXPECT_EQ(done.Refusal, "");
    EXPECT_EQ(Saved(), kZ + "\r\n");
    EXPECT_EQ(status->Text(), QStringLiteral("元に戻しました（3 件の取り込み）。Ctrl+Y でやり直せます。"));
    ASSERT_EQ(s.Undo().Outcome, TScheduleEditor::TOutcome::Applied);  // the modify
    EXPECT_EQ(Saved(), kY + "\r\n");
    ASSERT_EQ(s.Undo().Outcome, TScheduleEditor::TOutcome::Applied);  // the delete
    EXPECT_EQ(Saved(), kY + "\r\n" + kX + "\r\n");
    EXPECT_FALSE(s.CanUndo());
    EXPECT_EQ(s.Undo().Outcome, TScheduleEditor::TOutcome::NotNow);

    ASSERT_EQ(s.Redo().Outcome, TScheduleEditor::TOutcome::Applied);
    EXPECT_EQ(Saved(), kY + "\r\n");
    EXPECT_EQ(status->Text(), QStringLiteral("やり直しました（2001年04月05日[山田年休] の削除）。Ctrl+Z で元に戻せます。"));
    EXPECT_EQ(s.NextRedoSummary(), "2001年04月06日[佐藤出張] の修正");
    EXPECT_GE(history.count(), 7);

    // The file changed behind the session's back (a hand edit): the modify
    // finds its entry changed, and nothing is made.
    s.Store().RemoveEntryLine(kY);
    done = s.Redo();
    EXPECT_EQ(done.Outcome, TScheduleEditor::TOutcome::NotNow);
    EXPECT_EQ(done.Refusal, "「2001年04月06日[佐藤出張]」は元に戻した後で変更されているため、やり直せません。");
    EXPECT_EQ(s.Store().Text(), "");
    EXPECT_TRUE(s.CanRedo());
    // A new edit is the next step back; what was undone is gone for good.
    s.Submit(TScheduleEdit::Add(kZ));
    EXPECT_FALSE(s.CanRedo());
}

// A full disk (the file may grow no further) or a read-only file: whatever
// the user did cannot be saved, so it is taken back out of the store, and
// the steps to undo and redo are as they were; the error says which file and
// why, and the status line does not say it was done. The store holds what
// the file holds, as a restart would find it; with room again, the same
// step is made and saved.
TEST_F(SessionFixture, WhatCannotBeSavedIsTakenBackAndTheErrorSaysWhy) {
    using Outcome = TScheduleEditor::TOutcome;
    const struct {
        const char* Name;
        std::vector<std::string> Lines;
        std::function<void(TScheduleSession&)> Before;  // made and saved while there is room
        std::function<Outcome(TScheduleSession&)> Act;
        bool ReadOnly;  // else the disk is full
    } cases[] = {
        {"an add", {kX}, {}, [](TScheduleSession& s) { return s.Submit(TScheduleEdit::Add(kY)); }, false},
        {"an add to a read-only file", {kX}, {}, [](TScheduleSession& s) { return s.Submit(TScheduleEdit::Add(kY)); },
         true},
        {"a modify", {kX, kY}, {}, [](TScheduleSession& s) { return s.Submit(TScheduleEdit::Replace(kX, kZ)); }, false},
        {"a delete", {kX, kY}, {}, [](TScheduleSession& s) { return s.Submit(TScheduleEdit::Remove(kX)); }, false},
        {"an import", {kX}, {}, [](TScheduleSession& s) { return s.Submit(TScheduleEdit::AddAll({kY, kZ, kY})); },
         false},
        {"an add while a step can be made again",
         {kX},
         [](TScheduleSession& s) {
             s.Submit(TScheduleEdit::Add(kY));
             s.Undo();
         },
         [](TScheduleSession& s) { return s.Submit(TScheduleEdit::Add(kZ)); }, false},
        {"an undo of a delete",
         {kX, kY},
         [](TScheduleSession& s) { s.Submit(TScheduleEdit::Remove(kX)); },
         [](TScheduleSession& s) { return s.Undo().Outcome; }, false},
        {"an undo of an add",
         {kX},
         [](TScheduleSession& s) { s.Submit(TScheduleEdit::Add(kY)); },
         [](TScheduleSession& s) { return s.Undo().Outcome; }, false},
        {"a redo of an add",
         {kX},
         [](TScheduleSession& s) {
             s.Submit(TScheduleEdit::Add(kY));
             s.Submit(TScheduleEdit::Add(kZ));
             s.Undo();
         },
         [](TScheduleSession& s) { return s.Redo().Outcome; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScheduleSession& s = Start(c.Lines);
        s.WorkLocally();
        if (c.Before) c.Before(s);
        const std::string saved = Saved();
        ASSERT_EQ(s.Store().Text(), saved);
        const std::string undo = s.NextUndoSummary(), redo = s.NextRedoSummary();
        const QString said = status->Text();
        // What the menus read each time they hear the steps changed.
        std::string menusRead = "(not told)";
        QObject::connect(&s.Document(), &TScheduleDocument::historyChanged, status.get(),
                         [&] { menusRead = s.NextUndoSummary() + "|" + s.NextRedoSummary(); });

        std::string error;
        {
            std::optional<FileSizeLimit> full;
            if (c.ReadOnly)
                EXPECT_EQ(::chmod(File().c_str(), 0444), 0);
            else
                full.emplace(1);
            try {
                c.Act(s);
                ADD_FAILURE() << "no error";
            } catch (const EFCreateError& e) {
                error = e.Message();
            }
            ::chmod(File().c_str(), 0644);
        }
        EXPECT_NE(error.find("取り消しました"), std::string::npos) << error;
        EXPECT_NE(error.find("ファイル " + File() + " を作成できません（"), std::string::npos) << error;
        EXPECT_EQ(Saved(), saved);
        EXPECT_EQ(s.Store().Text(), saved);
        EXPECT_EQ(s.NextUndoSummary(), undo);
        EXPECT_EQ(s.NextRedoSummary(), redo);
        EXPECT_EQ(status->Text(), said);
        // The menus were last told of the steps as they are again.
        EXPECT_EQ(menusRead, undo + "|" + redo);
        // A restart finds what the store shows.
        TScheduleSession restarted(File());
        EXPECT_EQ(restarted.Document().Load(), "");
        EXPECT_EQ(restarted.Store().Lines(), s.Store().Lines());

        // With room again, the same step goes through and is saved.
        EXPECT_EQ(c.Act(s), Outcome::Applied);
        EXPECT_NE(s.Store().Text(), saved);
        EXPECT_EQ(Saved(), s.Store().Text());
        EXPECT_NE(status->Text(), said);
    }
    Stop();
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
    EXPECT_FALSE(s.Sync().Link().ServerKeepsSchedule());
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
        QSignalSpy failed(&s.Sync(), &TSyncClient::receiveFailed);
        PlayedServer server;
        s.Connect("127.0.0.1", server.Port());
        ASSERT_TRUE(server.Accept());
        server.Send(HelloRecord("e1") + c.Bytes);
        ASSERT_TRUE(WaitUntil([&] { return s.Sync().Link().State() == TServerLink::TState::Down; }));
        // The status names the wait (the mode line follows the link's state).
        EXPECT_TRUE(WaitUntil([&] { return status->Text().contains(QStringLiteral("再接続まで 1 秒")); }))
            << status->Text().toStdString();
        auto* reconnect = s.Sync().Client().findChild<QTimer*>(QStringLiteral("Reconnect"));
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
        Stop();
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
    auto* reconnect = s.Sync().Client().findChild<QTimer*>(QStringLiteral("Reconnect"));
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
        ASSERT_TRUE(WaitUntil([&] { return s.Sync().Link().State() == TServerLink::TState::Down; }));
        EXPECT_EQ(reconnect->interval(), step.Pause);
        QMetaObject::invokeMethod(reconnect, "timeout");
    }
    Stop();
}

// A line of the server's schedule longer than any entry (one written into
// its file by hand) is left out and said; the rest of the schedule is taken.
TEST_F(SessionFixture, AScheduleLineLongerThanAnyEntryIsLeftOutAndSaid) {
    TScheduleSession& s = Start({kZ});
    QSignalSpy failed(&s.Sync(), &TSyncClient::receiveFailed);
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
    QSignalSpy told(&s.Document(), &TScheduleDocument::storeChanged);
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
    EXPECT_EQ(status->Text(), QStringLiteral("予定データが更新されました（302 件）"));
}

// A long burst is applied and saved at least once a second, while more of
// it still waits to be read.
TEST_F(SessionFixture, ALongBurstIsAppliedAndSavedAtLeastOnceASecond) {
    TScheduleSession& s = Start({kX});
    PlayedServer server;
    ASSERT_NO_FATAL_FAILURE(ConnectInStep(s, server));
    auto* batch = s.Sync().Client().findChild<QTimer*>(QStringLiteral("ReceiveBatch"));
    ASSERT_NE(batch, nullptr);
    // The burst's rest is in the system, unread, while the link takes a part.
    server.Send(ChangeRecord(5, {TSyncChange::Add, kZ, {}}));
    for (int i = 0; i < 1000000 && !s.Sync().Client().DataWaiting(); ++i) {}
    ASSERT_TRUE(s.Sync().Client().DataWaiting());
    QSignalSpy told(&s.Document(), &TScheduleDocument::storeChanged);
    s.Sync().Link().Received(ChangeRecord(4, {TSyncChange::Add, kY, {}}));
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
    QSignalSpy failed(&s.Sync(), &TSyncClient::connectFailed);
    s.Connect("127.0.0.1", std::to_string(port));
    ASSERT_TRUE(failed.wait(5000));

    PlayedServer server;
    QSignalSpy closed(&s.Sync(), &TSyncClient::serverClosed);
    s.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(server.Accept());
    server.Send("1," + server.Hello);
    ASSERT_TRUE(WaitUntil([&] { return s.CanEdit(); }));
    server.Peer->disconnectFromHost();
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_FALSE(s.CanEdit());
}

// The status line: where the connection stands, in words the user can act
// on, and a notice that gives way to it again after a few seconds.
TEST_F(SessionFixture, TheStatusSaysWhereTheConnectionStandsAndNoticesPass) {
    TScheduleSession& s = Start({kX});
    PlayedServer server;
    s.Connect("127.0.0.1", server.Port());
    const QString name = QString::fromStdString("127.0.0.1:" + server.Port());
    EXPECT_EQ(s.Sync().ServerName(), name);
    EXPECT_EQ(status->Text(), QStringLiteral("サーバー %1 に接続中…").arg(name));
    ASSERT_TRUE(server.Accept());
    server.Send(HelloRecord("e1") + WholeRecord(3, 1) + LineRecord(kX) + InStepRecord(3));
    ASSERT_TRUE(WaitUntil([&] { return s.CanEdit(); }));
    const QString connected = QStringLiteral("サーバー %1 に接続済み").arg(name);
    EXPECT_EQ(status->Text(), connected);

    server.Send(ChangeRecord(4, {TSyncChange::Add, kY, {}}));
    ASSERT_TRUE(WaitUntil([&] { return s.Store().Count() == 2; }));
    EXPECT_EQ(status->Text(), QStringLiteral("予定データが更新されました（追加: 2001年04月06日[佐藤出張]）"));
    auto* back = status->findChild<QTimer*>(QStringLiteral("StatusReturn"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isActive());
    EXPECT_EQ(back->interval(), TStatusPresenter::kNoticeMs);
    QMetaObject::invokeMethod(back, "timeout");
    EXPECT_EQ(status->Text(), connected);

    // Gone: when it is tried again, counted down.
    status->ShowNotice(QStringLiteral("何か"));
    QSignalSpy told(status.get(), &TStatusPresenter::textChanged);
    auto toldAt = [&](const QString& text) {
        for (int i = 0; i < told.count(); ++i)
            if (told.at(i).at(0).toString() == text) return i;
        return -1;
    };
    server.Peer->abort();
    const QString down = QStringLiteral("サーバー %1 との接続が切れました。再接続まで 1 秒"
                                        "（それまで予定の入力・修正・削除はできません）")
                             .arg(name);
    ASSERT_TRUE(WaitUntil([&] { return toldAt(down) >= 0; })) << [&] {
        std::string all;
        for (int i = 0; i < told.count(); ++i) all += told.at(i).at(0).toString().toStdString() + "|";
        return all;
    }();
    auto* tick = status->findChild<QTimer*>(QStringLiteral("StatusTick"));
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(tick->isActive() || s.Sync().Client().State() != TTCPClient::TState::Idle);
    ASSERT_TRUE(server.Accept());  // the reconnect
    const int connecting = toldAt(QStringLiteral("サーバー %1 に接続中…").arg(name));
    EXPECT_GT(connecting, toldAt(down));
    EXPECT_FALSE(tick->isActive());
}

// Network work against the real server: an undo is a new change to the
// server that every program follows, refused when someone else has changed
// the entry since.
struct RealServerSessions : SessionFixture {
    // A second program on the same server, in a folder of its own.
    void StartBoth(const std::vector<std::string>& lines, const QStringList& options = {}) {
        std::string seed;
        for (const std::string& line : lines) seed += line + "\r\n";
        ASSERT_TRUE(server.StartWith(seed, options));
        Start();
        other = std::make_unique<TScheduleSession>(otherFolder.File("yotei.dat"));
        for (TScheduleSession* s : {session.get(), other.get()}) {
            s->Connect("127.0.0.1", std::to_string(server.Port));
            ASSERT_TRUE(WaitUntil([s] { return s->CanEdit(); }));
        }
        ASSERT_EQ(session->Store().Text(), seed);
    }
    // Both programs hold these lines (in any order).
    bool BothHold(std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return WaitUntil([&] {
            for (TScheduleSession* s : {session.get(), other.get()}) {
                std::vector<std::string> held = s->Store().Lines();
                std::sort(held.begin(), held.end());
                if (held != lines) return false;
            }
            return true;
        });
    }
    ~RealServerSessions() override {
        other.reset();
        Stop();
    }

    ServerProcess server;
    TempFolder otherFolder;
    std::unique_ptr<TScheduleSession> other;
};

TEST_F(RealServerSessions, UndoAndRedoAreNewChangesEveryProgramFollows) {
    StartBoth({kX, kY});
    TScheduleSession& a = *session;
    ASSERT_EQ(a.Submit(TScheduleEdit::Remove(kX)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({kY}));
    // Once back, the status line says what was removed and how to bring it back.
    EXPECT_EQ(status->Text(), QStringLiteral("2001年04月05日[山田年休] を削除しました。Ctrl+Z で元に戻せます。"));
    EXPECT_EQ(a.Undo().Outcome, TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({kY, kX}));
    EXPECT_EQ(status->Text(), QStringLiteral("元に戻しました（2001年04月05日[山田年休] の削除）。Ctrl+Y でやり直せます。"));
    EXPECT_EQ(Saved().find(kX) != std::string::npos, true);

    ASSERT_EQ(a.Submit(TScheduleEdit::Replace(kY, kZ)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({kX, kZ}));
    EXPECT_EQ(a.Undo().Outcome, TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({kX, kY}));
    EXPECT_EQ(a.Redo().Outcome, TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({kX, kZ}));
    EXPECT_EQ(ReadWholeFile(otherFolder.File("yotei.dat")).find(kY), std::string::npos);
}

TEST_F(RealServerSessions, AnUndoOfWhatAnotherProgramChangedSinceIsRefusedAndSendsNothing) {
    StartBoth({kX});
    TScheduleSession& a = *session;
    ASSERT_EQ(a.Submit(TScheduleEdit::Replace(kX, kY)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({kY}));
    // A colleague changes the entry again.
    ASSERT_EQ(other->Submit(TScheduleEdit::Replace(kY, kZ)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({kZ}));
    const TScheduleEditor::TUndoOutcome refused = a.Undo();
    EXPECT_EQ(refused.Outcome, TScheduleEditor::TOutcome::NotNow);
    EXPECT_EQ(refused.Refusal, "「2001年04月06日[佐藤出張]」はその後変更されているため、元に戻せません。");
    EXPECT_TRUE(a.CanUndo());
    // Nothing went to the server: what a program sends next is the next change.
    ASSERT_EQ(other->Submit(TScheduleEdit::Add(kX)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({kZ, kX}));
    EXPECT_EQ(ReadWholeFile(server.DataFile() + ".journal").find(RequestRecord({TSyncChange::Replace, kX, kY})),
              std::string::npos);
}

// An import and its undo are one change each for the server's limits: with
// room for two messages, both go through, and every entry of the import goes.
TEST_F(RealServerSessions, AnImportIsTakenBackAsOneChange) {
    StartBoth({kX}, {"--sender-burst", "2", "--sender-rate", "1"});
    std::vector<std::string> imported;
    for (int day = 1; day <= 30; ++day) imported.push_back(MakeEntryLine(2001, 6, day, "import"));
    TScheduleSession& a = *session;
    ASSERT_EQ(a.Submit(TScheduleEdit::AddAll(imported)), TScheduleEditor::TOutcome::Sent);
    std::vector<std::string> all = imported;
    all.push_back(kX);
    ASSERT_TRUE(BothHold(all));
    EXPECT_EQ(status->Text(), QStringLiteral("30 件の予定を取り込みました。Ctrl+Z で元に戻せます。"));
    EXPECT_EQ(a.Undo().Outcome, TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({kX}));
    EXPECT_FALSE(server.Log.contains("refused")) << server.Log.toStdString();
}

// New settings: another server is taken up at once, without what was done
// on the first one to undo.
TEST_F(RealServerSessions, ConnectingElsewhereLeavesTheOldServerAndItsSteps) {
    StartBoth({kX});
    TScheduleSession& a = *session;
    ASSERT_EQ(a.Submit(TScheduleEdit::Remove(kX)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(BothHold({}));
    ServerProcess second;
    ASSERT_TRUE(second.StartWith(kZ + "\r\n"));
    a.Connect("127.0.0.1", std::to_string(second.Port));
    EXPECT_FALSE(a.CanUndo());
    ASSERT_TRUE(WaitUntil([&] { return a.CanEdit() && a.Store().Text() == kZ + "\r\n"; }));
    EXPECT_EQ(status->Text(), QStringLiteral("サーバー 127.0.0.1:%1 に接続済み").arg(second.Port));
    a.WorkLocally();
    EXPECT_EQ(a.Sync().Client().State(), TTCPClient::TState::Idle);
    EXPECT_EQ(status->Text(), QStringLiteral("ローカルで利用します。"));
    EXPECT_EQ(a.Submit(TScheduleEdit::Add(kX)), TScheduleEditor::TOutcome::Applied);
    EXPECT_EQ(Saved(), kZ + "\r\n" + kX + "\r\n");
}

}  // namespace
