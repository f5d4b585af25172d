// Programs linked through the real kuralo-server (or a server played in
// process): what each client's store, list, file and status text become.
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QDir>
#include <algorithm>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "net/Messages.h"
#include "net/ServerLink.h"
#include "net/SyncProtocol.h"
#include "platform/base/DateTime.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Files.h"
#include "platform/widgets/ProListBox.h"
#include "platform/base/SysUtils.h"
#include "net/TCPClient.h"
#include "schedule/EntryLine.h"
#include "schedule/EntryDialog.h"
#include "schedule/ScheduleEdit.h"
#include "session/Backups.h"
#include "session/ScheduleSession.h"
#include "settings/SettingsDialog.h"
#include "settings/IniFile.h"
#include "tests/NetTestUtil.h"
#include "tests/ProgramHarness.h"
#include "tests/TestUtil.h"
#include "tests/server/ServerProcess.h"
#include "tests/FindControl.h"

namespace {

// A program folder in memory where the system has such a file system: the
// file syncs of every save then take no time, and each echo is handled well
// within the server's gap between two messages.
class MemoryFolder {
public:
    MemoryFolder()
        : dir_(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/kuralo-XXXXXX")
                                         : QDir::tempPath() + QStringLiteral("/kuralo-XXXXXX")) {}
    std::string Path() const { return dir_.path().toStdString(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }

private:
    QTemporaryDir dir_;
};

// One program in its own folder, its settings pointing at the server.
struct ClientProgram {
    explicit ClientProgram(quint16 port, const std::string& yotei = {}) {
        if (!yotei.empty()) WriteFileAtomic(tmp.File("yotei.dat"), yotei);
        WriteFileAtomic(tmp.File("Kuralo.ini"),
                        "[NetWork]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\n");
        program = std::make_unique<TProgram>(tmp.Path());
        form = &program->MainWindow();
        QObject::connect(form, &TMainWindow::Closed, [this] { ++closed; });
        // Counts the messages the program has been handed.
        auto handle = Client().OnData;
        Client().OnData = [this, handle](TTCPClient* sender, const std::string& data) {
            ++received;
            handle(sender, data);
        };
        form->Activate();
    }
    bool WaitLoggedIn() {
        return WaitUntil([&] { return Status().endsWith(QStringLiteral("に接続済み")); });
    }
    QString Status() const { return StatusBar(*form)->PanelText(0); }
    TScheduleSession& Session() const { return program->Session(); }
    TTCPClient& Client() const { return program->Session().Sync().Client(); }
    std::string File() const { return ReadWholeFile(tmp.File("yotei.dat")); }
    std::string Store() const { return program->Session().Store().Text(); }
    int Count() const { return ScheduleList(*form)->Count(); }
    // An add ("1,,entry") or a delete ("2,position,entry") as the program's
    // commands send it: one edit through its session, in the protocol the
    // link speaks (a delete names its entry by its line).
    void Send(const std::string& message) {
        const std::size_t comma = message.find(',', 2);
        if (message.rfind("1,,", 0) == 0)
            Session().Submit(TScheduleEdit::Add(message.substr(3)));
        else
            Session().Submit(TScheduleEdit::Remove(message.substr(comma + 1)));
    }

    MemoryFolder tmp;
    std::unique_ptr<TProgram> program;
    TMainWindow* form = nullptr;
    int closed = 0;
    int received = 0;
};

// The harness's clock and dialog script; its programs are two clients, each
// in a folder of its own.
// A server played in process, for what kuralo-server never sends: it takes
// the one program's connection and writes what the test gives it.
struct PlayedServer {
    PlayedServer() { EXPECT_TRUE(Listener.listen(QHostAddress::LocalHost, 0)); }
    quint16 Port() const { return Listener.serverPort(); }
    // Waits for the program to connect and log in; its hello is echoed, as a
    // server of the older kind echoes every message.
    bool Accept(ClientProgram& c) {
        if (!TakeHello()) return false;
        Send("1," + Peer->readLine().toStdString());
        return c.WaitLoggedIn();
    }
    // Waits for the program to connect and say hello; answers nothing.
    bool TakeHello() {
        if (!WaitUntil([&] { return Listener.hasPendingConnections(); })) return false;
        Peer = Listener.nextPendingConnection();
        return WaitUntil([&] { return Peer->canReadLine(); });
    }
    void Send(const std::string& bytes) {
        Peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
        Peer->flush();
    }
    QTcpServer Listener;
    QTcpSocket* Peer = nullptr;
};

struct LinkFixture : ProgramHarness {
    ~LinkFixture() override { ExpectNoUnscriptedTexts(); }
    // The server and two programs logged in to it.
    void StartBoth(const std::string& yoteiB = {}) {
        ASSERT_TRUE(server.Start({"--gap-ms", "20"}));
        a = std::make_unique<ClientProgram>(server.Port);
        b = std::make_unique<ClientProgram>(server.Port, yoteiB);
        ASSERT_TRUE(a->WaitLoggedIn());
        ASSERT_TRUE(b->WaitLoggedIn());
    }
    // Sends from `from` and waits until both programs have handled the echo.
    void SendAndWait(ClientProgram& from, const std::string& message) {
        const int before[] = {a->received, b->received};
        from.Send(message);
        // Handled: received, and nothing more waiting (the save comes with the last read).
        ASSERT_TRUE(WaitUntil([&] {
            return a->received > before[0] && b->received > before[1] && !a->Client().DataWaiting() &&
                   !b->Client().DataWaiting();
        }));
    }

    ServerProcess server;
    std::unique_ptr<ClientProgram> a, b;
};

// The texts of the dated backups of a program's yotei.dat, oldest first.
std::vector<std::string> Backups(const ClientProgram& c) {
    std::vector<std::string> names, texts;
    for (const auto& e : std::filesystem::directory_iterator(c.tmp.Path())) names.push_back(e.path().filename());
    for (const TBackupCopy& b : BackupsOf("yotei.dat", names)) texts.push_back(ReadWholeFile(c.tmp.File(b.Name)));
    return texts;
}

// What an echoed add of this entry line says in the status bar.
QString Added(const std::string& entry) {
    return QString::fromStdString("予定データが更新されました（追加: " + SjisToUtf8(*ListLineOf(entry)) + "）");
}

TEST_F(LinkFixture, AnAddAppearsOnBothClientsByteExact) {
    StartBoth();
    // The server's name and port, not this program's own address.
    EXPECT_EQ(a->Status(), QStringLiteral("サーバー 127.0.0.1:%1 に接続済み").arg(server.Port));
    // Trail bytes 0x5C (表, ソ, 能), an NEC row character and a half-width kana.
    const std::string entry = MakeEntryLine(2001, 4, 5, S(u8"表ソ能①ｱ年休"));
    a->Send(AddMessage(entry));
    // Nothing changes before the server's echo arrives.
    EXPECT_EQ(a->Count(), 0);
    ASSERT_TRUE(WaitUntil([&] { return a->Count() == 1 && b->Count() == 1; }));
    for (ClientProgram* c : {a.get(), b.get()}) {
        EXPECT_EQ(c->File(), entry + "\r\n");
        EXPECT_EQ(c->Store(), entry + "\r\n");
        EXPECT_EQ(ScheduleList(*c->form)->Strings(0), S(u8"2001年04月05日[表ソ能①ｱ年休]"));
        EXPECT_TRUE(WeekView(*c->form)->GetDayKinds(2001, 4, 5) & dkSpecialDay);
    }
    // The sender hears what it did and how to take it back; the other, who changed the schedule.
    EXPECT_EQ(a->Status(), QStringLiteral("2001年04月05日[表ソ能①ｱ年休] を追加しました。Ctrl+Z で元に戻せます。"));
    EXPECT_EQ(b->Status(), Added(entry));
}

TEST_F(LinkFixture, ADeleteByPositionRemovesTheSameEntryEverywhere) {
    StartBoth();
    const std::string entries[] = {MakeEntryLine(2001, 4, 12, S(u8"佐藤出張")),
                                   MakeEntryLine(2001, 4, 5, S(u8"山田年休")),
                                   MakeEntryLine(2001, 4, 20, S(u8"鈴木午前半休"))};
    for (const std::string& e : entries) SendAndWait(*a, AddMessage(e));
    ASSERT_EQ(b->Count(), 3);
    // B deletes its second list line: 04-12, the first line of the file.
    const std::string line = ScheduleList(*b->form)->Strings(1);
    SendAndWait(*b, DeleteMessage(1, EntryLineOfListLine(line)));
    const std::string expected = entries[1] + "\r\n" + entries[2] + "\r\n";
    for (ClientProgram* c : {a.get(), b.get()}) {
        EXPECT_EQ(c->File(), expected);
        EXPECT_EQ(c->Store(), expected);
        EXPECT_EQ(DayView(*c->form)->SpecialDayIndex(), &c->program->Session().Store().Rules());
        EXPECT_EQ(ScheduleList(*c->form)->Lines(),
                  (std::vector<std::string>{S(u8"2001年04月05日[山田年休]"), S(u8"2001年04月20日[鈴木午前半休]")}));
    }
}

// A program takes the server's schedule when it connects, whatever its own
// file held; that file is kept beside it, dated.
TEST_F(LinkFixture, AProgramTakesTheServersScheduleAndKeepsItsOldFile) {
    const std::string x = MakeEntryLine(2001, 4, 5, S(u8"X"));
    const std::string y = MakeEntryLine(2001, 4, 6, S(u8"Y"));
    const std::string own = MakeEntryLine(2001, 4, 1, S(u8"自分"));
    ASSERT_TRUE(server.StartWith(x + "\r\n" + y + "\r\n"));
    a = std::make_unique<ClientProgram>(server.Port);
    b = std::make_unique<ClientProgram>(server.Port, own + "\r\n");
    ASSERT_TRUE(a->WaitLoggedIn());
    ASSERT_TRUE(b->WaitLoggedIn());
    for (ClientProgram* c : {a.get(), b.get()}) {
        EXPECT_EQ(c->File(), x + "\r\n" + y + "\r\n");
        EXPECT_EQ(c->Count(), 2);
        EXPECT_TRUE(WeekView(*c->form)->GetDayKinds(2001, 4, 6) & dkSpecialDay);
    }
    EXPECT_TRUE(Backups(*a).empty());
    EXPECT_EQ(Backups(*b), std::vector<std::string>{own + "\r\n"});
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(b->tmp.Path())) names.push_back(e.path().filename());
    const std::vector<TBackupCopy> dated = BackupsOf("yotei.dat", names);
    ASSERT_EQ(dated.size(), 1u);
    EXPECT_EQ(dated[0].Day, "20010411") << "dated by the program's clock";
    // A delete names its entry by its line: the same entry goes everywhere,
    // whatever list position the sender gives.
    SendAndWait(*b, DeleteMessage(0, y));
    for (ClientProgram* c : {a.get(), b.get()}) EXPECT_EQ(c->File(), x + "\r\n");
    // A delete of a line no copy holds changes nothing and tells nobody
    // (the add after it, on the same connection, is the next thing heard).
    const int heard = a->received;
    b->Send(DeleteMessage(0, y));
    SendAndWait(*b, AddMessage(y));
    EXPECT_EQ(a->received, heard + 1);
    for (ClientProgram* c : {a.get(), b.get()}) EXPECT_EQ(c->File(), x + "\r\n" + y + "\r\n");
}

TEST_F(LinkFixture, ConcurrentAddsArriveCompleteAndInOneOrder) {
    StartBoth();
    const int perClient = 50;
    auto add = [](const std::string& who, int n) { return MakeEntryLine(2001, 1 + n % 12, 1 + n % 28, who + IntToStr(n)); };
    // Each client sends its next add once its previous one is in its own store.
    int sent[2] = {0, 0};
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int i = 0; i < 2; ++i) {
                ClientProgram& c = i ? *b : *a;
                const std::string who = i ? "B" : "A";
                if (sent[i] < perClient && (sent[i] == 0 || c.program->Session().Store().IndexOf(add(who, sent[i] - 1)) >= 0))
                    c.Send(AddMessage(add(who, sent[i]++)));
            }
            return a->Count() == 2 * perClient && b->Count() == 2 * perClient;
        },
        20000))
        << a->Count() << " " << b->Count();
    EXPECT_EQ(a->Store(), b->Store());
    EXPECT_EQ(a->File(), b->File());
    EXPECT_EQ(a->File(), a->Store());
    // Each sender's adds kept their order.
    const auto lines = a->program->Session().Store().Lines();
    int next[2] = {0, 0};
    for (const std::string& line : lines) {
        const int who = line.find("[A") != std::string::npos ? 0 : 1;
        EXPECT_NE(line.find(std::string(who ? "[B" : "[A") + IntToStr(next[who]++) + "]"), std::string::npos) << line;
    }
    EXPECT_EQ(next[0], perClient);
    EXPECT_EQ(next[1], perClient);
}

// Plain clients that send without waiting for their echoes, as people at
// their desks do: every add reaches every program whole, in one order.
TEST_F(LinkFixture, ABurstFromTwoSendersLeavesEveryEntryWhole) {
    StartBoth();
    Client x(server.Port), y(server.Port);
    ASSERT_TRUE(server.WaitForLog("(4 clients)"));
    std::vector<std::string> sent;
    for (int i = 0; i < 20; ++i) {
        for (auto [client, who] : {std::pair{&x, S(u8"高橋")}, std::pair{&y, S(u8"佐藤")}}) {
            sent.push_back(MakeEntryLine(2027, 2, 1 + i, who + IntToStr(i) + S(u8"年休")));
            client->Send(AddMessage(sent.back()));
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return a->Count() == 40 && b->Count() == 40; }, 20000))
        << a->Count() << " " << b->Count();
    std::vector<std::string> stored = a->program->Session().Store().Lines();
    EXPECT_EQ(b->File(), a->File());
    EXPECT_EQ(a->File(), a->Store());
    std::sort(stored.begin(), stored.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(stored, sent);
}

// Echoes joined in one read and cut across reads, as the network may hand
// them over: the program applies every message, whole, and no sooner. The
// reads go to the link one by one, so that each cut is a read of its own.
TEST_F(LinkFixture, JoinedAndCutReadsApplyEveryMessage) {
    PlayedServer fake;
    ClientProgram c(fake.Port());
    ASSERT_TRUE(fake.Accept(c));
    TServerLink& link = c.Session().Sync().Link();
    const std::string e1 = MakeEntryLine(2001, 4, 5, S(u8"山田年休"));
    const std::string e2 = MakeEntryLine(2001, 4, 6, S(u8"表ソポ|"));
    const std::string e3 = "2001,2001,04,07,,," + S(u8"高橋3");  // no bracket, a digit last
    const std::string e4 = MakeEntryLine(2001, 4, 8, S(u8"佐藤出張"));
    auto echo = [](const std::string& m) { return DataMessage(m); };

    link.Received(echo(AddMessage(e1)) + echo(AddMessage(e2)) + echo(AddMessage(e3)) + echo(DeleteMessage(0, e1)));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.File(), e2 + "\r\n" + e3 + "\r\n");
    // A message cut after its date waits for its rest; the next one's start
    // waits likewise once the first is whole.
    const std::string cut = echo(AddMessage(e4));
    link.Received(cut.substr(0, 20));
    EXPECT_EQ(c.Count(), 2);
    link.Received(cut.substr(20) + echo(AddMessage(e1)).substr(0, 7));
    EXPECT_EQ(c.Count(), 3);
    link.Received(echo(AddMessage(e1)).substr(7));
    EXPECT_EQ(c.Count(), 4);
    EXPECT_EQ(c.File(), e2 + "\r\n" + e3 + "\r\n" + e4 + "\r\n" + e1 + "\r\n");
    EXPECT_EQ(ScheduleList(*c.form)->Lines(),
              (std::vector<std::string>{S(u8"2001年04月05日[山田年休]"), S(u8"2001年04月06日[表ソポ|]"),
                                        S(u8"2001年04月07日高橋3"), S(u8"2001年04月08日[佐藤出張]")}));
    // Another program's hello, echoed by the server of the older kind and
    // joined with the next change: no change itself, and the change applies.
    const std::string e5 = MakeEntryLine(2001, 4, 9, S(u8"鈴木年休"));
    link.Received("1," + HelloMessage("", 0) + echo(AddMessage(e5)));
    EXPECT_EQ(c.Count(), 5);
    EXPECT_EQ(ScheduleList(*c.form)->Strings(4), S(u8"2001年04月09日[鈴木年休]"));
    // The same bytes over the wire, as they come.
    const std::string e6 = MakeEntryLine(2001, 4, 10, S(u8"伊藤出張"));
    fake.Send(echo(AddMessage(e6)) + echo(DeleteMessage(5, e6)) + echo(AddMessage(e6)));
    ASSERT_TRUE(WaitUntil([&] { return c.Count() == 6 && c.File().ends_with(e6 + "\r\n"); }));
}

// The server is killed in the middle of a stream of adds and deletes and
// started again: both programs come back by themselves, nothing any program
// was told of is lost, and every copy equals the server's file.
TEST_F(LinkFixture, AKilledServerComesBackAndEveryCopyEqualsItsFile) {
    StartBoth();
    auto entry = [](const std::string& who, int n) {
        return MakeEntryLine(2027, 1 + n % 12, 1 + n % 28, who + IntToStr(n));
    };
    // Each adds, and deletes every third entry of its own, without waiting.
    std::set<std::string> deleted;
    auto burst = [&](int from, int to) {
        for (int n = from; n < to; ++n)
            for (ClientProgram* c : {a.get(), b.get()}) {
                const std::string who = c == a.get() ? "A" : "B";
                c->Send(AddMessage(entry(who, n)));
                if (n % 3 == 2) {
                    c->Send(DeleteMessage(0, entry(who, n - 1)));
                    deleted.insert(entry(who, n - 1));
                }
            }
    };
    burst(0, 200);
    ASSERT_TRUE(WaitUntil([&] { return a->Count() >= 20; }));
    server.Process.kill();
    server.Process.waitForFinished(2000);
    ASSERT_TRUE(WaitUntil([&] {
        return a->Status().contains(QStringLiteral("との接続が切れました。再接続まで")) &&
               b->Status().contains(QStringLiteral("との接続が切れました。再接続まで"));
    }));
    const std::vector<std::string> told[] = {a->program->Session().Store().Lines(), b->program->Session().Store().Lines()};
    // Meanwhile the programs run on, and a change is refused with the reason.
    EXPECT_EQ(a->closed + b->closed, 0);
    EXPECT_FALSE(a->program->Session().Sync().Link().CanChange());
    script.Press();
    ScheduleList(*a->form)->SetItemIndex(0);
    DeleteEntryAction(*a->form)->trigger();
    EXPECT_EQ(script.Texts(), QStringList({"サーバーに接続していないため、予定の入力・修正・削除はできません。"
                                           "再接続するまでお待ちください。"}));
    EXPECT_EQ(a->program->Session().Store().Lines(), told[0]);

    ServerProcess again;
    ASSERT_TRUE(again.Start({"--listen", "127.0.0.1:" + QString::number(server.Port), "--data",
                             QString::fromStdString(server.DataFile())}));
    ASSERT_TRUE(a->WaitLoggedIn());
    ASSERT_TRUE(b->WaitLoggedIn());
    // (A delete may have been kept and not yet told when the server died.)
    for (int i = 0; i < 2; ++i)
        for (const std::string& line : told[i])
            if (!deleted.count(line)) {
                EXPECT_GE((i ? b : a)->program->Session().Store().IndexOf(line), 0) << "lost: " << line;
            }
    // And on: more changes, then one last entry from each as a marker.
    burst(200, 230);
    a->Send(AddMessage(entry("A", 999)));
    b->Send(AddMessage(entry("B", 999)));
    ASSERT_TRUE(WaitUntil([&] {
        for (ClientProgram* c : {a.get(), b.get()})
            for (const char* who : {"A", "B"})
                if (c->program->Session().Store().IndexOf(entry(who, 999)) < 0) return false;
        return true;
    }));
    again.Process.terminate();
    ASSERT_TRUE(again.Process.waitForFinished(5000));
    EXPECT_EQ(a->File(), a->Store());
    EXPECT_EQ(b->File(), a->File());
    EXPECT_EQ(ReadWholeFile(server.DataFile()), a->File());
}

// The server is killed (SIGKILL) again and again while three programs add,
// delete and modify entries without waiting for one another, and started
// again on its files: every change a program saw come back from the server
// is in every copy afterwards (the server's file and each program's
// yotei.dat), nothing it saw go comes back, and every copy is the same.
TEST_F(LinkFixture, KilledAgainAndAgainWhileProgramsChangeNothingAcknowledgedIsLost) {
    constexpr int kPrograms = 3, kKills = 20, kSeedsEach = 400;
    auto seed = [](int p, int k) { return MakeEntryLine(2030, 1 + k % 12, 1 + k % 28, "S" + IntToStr(p) + "-" + IntToStr(k)); };
    std::string seeds;
    for (int p = 0; p < kPrograms; ++p)
        for (int k = 0; k < kSeedsEach; ++k) seeds += seed(p, k) + "\r\n";
    ASSERT_TRUE(server.StartWith(seeds));
    const QString port = QString::number(server.Port);
    std::vector<std::unique_ptr<ClientProgram>> programs;
    for (int p = 0; p < kPrograms; ++p) programs.push_back(std::make_unique<ClientProgram>(server.Port));
    for (auto& c : programs) ASSERT_TRUE(c->WaitLoggedIn());

    // What each program asked for: a line to come (add), to go (delete),
    // or both (modify); acknowledged once its own copy shows it done.
    struct Request {
        std::string Gone, Came;
        bool Acked = false;
    };
    std::vector<std::vector<Request>> requests(kPrograms);
    std::vector<int> seedsUsed(kPrograms, 0), sent(kPrograms, 0);
    bool sending = true;
    // Notes what has come back, then each program sends its next change.
    auto step = [&] {
        int acked = 0;
        for (int p = 0; p < kPrograms; ++p) {
            const TScheduleStore& store = programs[p]->Session().Store();
            for (Request& r : requests[p])
                if (!r.Acked && (r.Came.empty() ? store.IndexOf(r.Gone) < 0 : store.IndexOf(r.Came) >= 0)) {
                    r.Acked = true;
                    ++acked;
                }
            if (!sending || !programs[p]->Session().CanEdit()) continue;
            const int n = sent[p];
            Request r;
            if (n % 3 == 0 || seedsUsed[p] == kSeedsEach) {
                r.Came = MakeEntryLine(2031, 1 + n % 12, 1 + n % 28, "P" + IntToStr(p) + "-" + IntToStr(n));
            } else {
                r.Gone = seed(p, seedsUsed[p]);
                if (n % 3 == 2) r.Came = r.Gone.substr(0, r.Gone.size() - 1) + S(u8"変更]");
            }
            const TScheduleEdit edit = r.Gone.empty()   ? TScheduleEdit::Add(r.Came)
                                       : r.Came.empty() ? TScheduleEdit::Remove(r.Gone)
                                                        : TScheduleEdit::Replace(r.Gone, r.Came);
            if (programs[p]->Session().Submit(edit) != TScheduleEditor::TOutcome::Sent) continue;
            if (!r.Gone.empty()) ++seedsUsed[p];
            ++sent[p];
            requests[p].push_back(std::move(r));
        }
        return acked;
    };
    auto all = [&](auto&& holds) {
        return std::all_of(programs.begin(), programs.end(), [&](const auto& c) { return holds(*c); });
    };

    std::mt19937 random(22);
    std::unique_ptr<ServerProcess> running;  // the server after its first restart
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        // Changes flow; the server dies after a random number came back.
        const int until = 20 + static_cast<int>(random() % 60);
        int acked = 0;
        ASSERT_TRUE(WaitUntil([&] { return (acked += step()) >= until; }, 20000)) << acked;
        QProcess& process = running ? running->Process : server.Process;
        process.kill();
        ASSERT_TRUE(process.waitForFinished(5000));
        ASSERT_TRUE(WaitUntil([&] {
            step();
            return all([](ClientProgram& c) { return !c.Session().Sync().Link().CanChange(); });
        }));
        running = std::make_unique<ServerProcess>();
        ASSERT_TRUE(running->Start({"--listen", "127.0.0.1:" + port, "--data", QString::fromStdString(server.DataFile())}));
        // Back by themselves; the pauses, grown by the kills, are cut short.
        ASSERT_TRUE(WaitUntil(
            [&] {
                step();
                for (auto& c : programs) {
                    auto* reconnect = c->Client().findChild<QTimer*>(QStringLiteral("Reconnect"));
                    if (reconnect->isActive() && c->Client().State() == TTCPClient::TState::Idle)
                        QMetaObject::invokeMethod(reconnect, "timeout");
                }
                return all([](ClientProgram& c) { return c.Session().CanEdit(); });
            },
            20000));
    }
    // The last changes are answered; then one marker from each program,
    // which every program has once all that came before it is in.
    sending = false;
    std::vector<std::string> markers;
    for (int p = 0; p < kPrograms; ++p) {
        markers.push_back(MakeEntryLine(2032, 1, 1, "M" + IntToStr(p)));
        ASSERT_EQ(programs[p]->Session().Submit(TScheduleEdit::Add(markers.back())), TScheduleEditor::TOutcome::Sent);
    }
    ASSERT_TRUE(WaitUntil([&] {
        step();
        return all([&](ClientProgram& c) {
            return std::all_of(markers.begin(), markers.end(),
                               [&](const std::string& m) { return c.Session().Store().IndexOf(m) >= 0; });
        });
    }, 20000));
    step();
    running->Process.terminate();
    ASSERT_TRUE(running->Process.waitForFinished(5000));

    const std::string kept = ReadWholeFile(server.DataFile());
    for (auto& c : programs) {
        EXPECT_EQ(c->File(), kept);
        EXPECT_EQ(c->Store(), kept);
    }
    const std::vector<std::string> lines = SplitLines(kept);
    const std::set<std::string> held(lines.begin(), lines.end());
    for (int p = 0; p < kPrograms; ++p) {
        for (const Request& r : requests[p]) {
            if (!r.Acked) continue;
            EXPECT_TRUE(r.Came.empty() || held.count(r.Came)) << "lost: " << r.Came;
            EXPECT_TRUE(r.Gone.empty() || !held.count(r.Gone)) << "came back: " << r.Gone;
        }
        for (int k = seedsUsed[p]; k < kSeedsEach; ++k) EXPECT_TRUE(held.count(seed(p, k))) << "lost: " << seed(p, k);
    }
}

// A program that was closed while a colleague added a hundred entries has
// them all once it starts again.
TEST_F(LinkFixture, AProgramClosedWhileAnotherAddsCatchesUpWhenItStarts) {
    StartBoth();
    SendAndWait(*a, AddMessage(MakeEntryLine(2026, 12, 1, S(u8"山田年休"))));
    const std::string before = b->File();
    b.reset();
    for (int i = 0; i < 100; ++i) a->Send(AddMessage(MakeEntryLine(2026, 12, 1 + i % 28, S(u8"佐藤") + IntToStr(i))));
    ASSERT_TRUE(WaitUntil([&] { return a->Count() == 101; }));
    b = std::make_unique<ClientProgram>(server.Port, before);
    ASSERT_TRUE(b->WaitLoggedIn());
    EXPECT_EQ(b->Count(), 101);
    EXPECT_EQ(b->File(), a->File());
    EXPECT_EQ(Backups(*b), std::vector<std::string>{before});
}

// A modify is one change: the old entry gives way to the new one in every
// copy, and programs of the older kind hear it as a delete and an add.
TEST_F(LinkFixture, AModifyReachesEveryCopyAsOneChange) {
    StartBoth();
    const std::string x = MakeEntryLine(2001, 4, 5, S(u8"山田年休"));
    const std::string y = MakeEntryLine(2001, 4, 6, S(u8"佐藤出張"));
    const std::string x2 = MakeEntryLine(2001, 4, 9, S(u8"山田午後半休"));
    SendAndWait(*a, AddMessage(x));
    SendAndWait(*a, AddMessage(y));
    Client older(server.Port);
    older.Send(AddMessage(MakeEntryLine(2001, 4, 1, "o")));
    ASSERT_TRUE(WaitUntil([&] { return a->Count() == 3 && b->Count() == 3 && older.Reads.size() == 1; }));
    const int received = b->received;
    a->Session().Submit(TScheduleEdit::Replace(x, x2));
    ASSERT_TRUE(WaitUntil([&] { return b->program->Session().Store().IndexOf(x2) >= 0 && older.Reads.size() == 3; }));
    EXPECT_EQ(b->received, received + 1);
    EXPECT_EQ(b->Status(), QStringLiteral("予定データが更新されました（修正: 2001年04月05日[山田年休] → 2001年04月09日[山田午後半休]）"));
    for (ClientProgram* c : {a.get(), b.get()}) {
        EXPECT_EQ(c->File(), y + "\r\n" + MakeEntryLine(2001, 4, 1, "o") + "\r\n" + x2 + "\r\n");
        EXPECT_EQ(ScheduleList(*c->form)->Strings(2), S(u8"2001年04月09日[山田午後半休]"));
    }
    EXPECT_EQ(older.Reads[1], DataMessage(DeleteMessage(1, x)));
    EXPECT_EQ(older.Reads[2], DataMessage(AddMessage(x2)));
}

// A program of the older kind and one of ours, on one server: each sees
// the other's changes, and both hold one schedule.
TEST_F(LinkFixture, AProgramOfTheOlderKindAndOneOfOursSeeOneSchedule) {
    ASSERT_TRUE(server.Start({"--gap-ms", "20"}));
    a = std::make_unique<ClientProgram>(server.Port);
    ASSERT_TRUE(a->WaitLoggedIn());
    Client older(server.Port);
    const std::string x = MakeEntryLine(2001, 4, 5, "x"), y = MakeEntryLine(2001, 4, 6, "y");
    const std::string z = MakeEntryLine(2001, 4, 7, "z"), y2 = MakeEntryLine(2001, 4, 8, "y2");
    older.Send(AddMessage(x));
    older.Send(AddMessage(y));
    ASSERT_TRUE(WaitUntil([&] { return a->Count() == 2; }));
    older.Send(DeleteMessage(0, x));  // its own list's position
    ASSERT_TRUE(WaitUntil([&] { return a->Count() == 1; }));
    a->Send(AddMessage(z));
    ASSERT_TRUE(WaitUntil([&] { return a->Count() == 2; }));
    a->Session().Submit(TScheduleEdit::Replace(y, y2));
    a->Send(DeleteMessage(0, z));
    const std::string heard = DataMessage(AddMessage(x)) + DataMessage(AddMessage(y)) +
                              DataMessage(DeleteMessage(0, x)) + DataMessage(AddMessage(z)) +
                              DataMessage(DeleteMessage(0, y)) + DataMessage(AddMessage(y2)) +
                              DataMessage(DeleteMessage(0, z));
    std::string got;
    ASSERT_TRUE(WaitUntil([&] {
        got.clear();
        for (const std::string& r : older.Reads) got += r;
        return got.size() >= heard.size();
    }));
    EXPECT_EQ(got, heard);
    EXPECT_EQ(a->File(), y2 + "\r\n");
}

// A start that reaches no server says which server and what to do, and
// opens the settings; what they then apply is tried at once, and the
// program never ends for it.
TEST_F(LinkFixture, NoServerListeningSaysWhatToDoAndAppliedSettingsConnectAtOnce) {
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    ASSERT_TRUE(server.Start({}));
    // Closed without applying: the program stays, and its status line says what to do.
    script.Press().Act([&](QDialog& d) { QTest::mouseClick(Control<TLabel>(d, "CloseCaption"), Qt::LeftButton); });
    ClientProgram c(port);
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0; }));
    ASSERT_EQ(script.Texts().size(), 2);
    const QString told = script.Texts()[0];
    for (const QString& part : {QStringLiteral("サーバー 127.0.0.1:%1 に接続できませんでした（接続を拒否されました").arg(port),
                                QStringLiteral("ローカルで使用する"), QStringLiteral("すぐに接続し直します")})
        EXPECT_TRUE(told.contains(part)) << told.toStdString();
    EXPECT_EQ(script.Texts()[1], "設定");
    EXPECT_EQ(c.closed, 0);
    EXPECT_EQ(c.Status(), QStringLiteral("サーバー 127.0.0.1:%1 に接続できません。"
                                         "ツールバーの「設定」でサーバーの場所とポート番号を確かめてください。")
                              .arg(port));
    // Another port where nothing listens, applied: tried at once, and the
    // same help once the dialog has closed.
    quint16 other = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        other = probe.serverPort();
    }
    script.Act([&](QDialog& d) {
        auto& settings = static_cast<TSettingsDialog&>(d);
        Control<QLineEdit>(settings, "PortEdit")->setText(QString::number(other));
        QTest::mouseClick(Control<TLabel>(settings, "ApplyCaption"), Qt::LeftButton);
    });
    script.Press().Act([&](QDialog& d) { QTest::mouseClick(Control<TLabel>(d, "CloseCaption"), Qt::LeftButton); });
    c.form->OpenSettingsDialog();
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0; }));
    EXPECT_TRUE(script.Texts()[3].contains(QStringLiteral("サーバー 127.0.0.1:%1 に接続できませんでした").arg(other)))
        << script.Texts()[3].toStdString();
    // The right port, applied: connected at once, and kept in the settings file.
    script.Act([&](QDialog& d) {
        auto& settings = static_cast<TSettingsDialog&>(d);
        Control<QLineEdit>(settings, "PortEdit")->setText(QString::number(server.Port));
        QTest::mouseClick(Control<TLabel>(settings, "ApplyCaption"), Qt::LeftButton);
    });
    c.form->OpenSettingsDialog();
    ASSERT_TRUE(c.WaitLoggedIn());
    EXPECT_EQ(c.Status(), QStringLiteral("サーバー 127.0.0.1:%1 に接続済み").arg(server.Port));
    EXPECT_NE(ReadWholeFile(c.tmp.File("Kuralo.ini")).find("Port=" + std::to_string(server.Port)), std::string::npos);
    EXPECT_EQ(c.closed, 0);
    ExpectNoUnscriptedTexts();
}

// Played: our server echoes a change before it has read the hello. The
// program leaves it to the schedule that follows, applies the numbered
// changes in order, and asks again from the last one when one is missing.
TEST_F(LinkFixture, TheProgramFollowsTheNumberedChangesAndAsksAgainWhenOneIsMissing) {
    PlayedServer fake;
    ClientProgram c(fake.Port());
    const std::string x = MakeEntryLine(2001, 4, 5, "x"), y = MakeEntryLine(2001, 4, 6, "y");
    ASSERT_TRUE(WaitUntil([&] { return fake.Listener.hasPendingConnections(); }));
    fake.Peer = fake.Listener.nextPendingConnection();
    fake.Send(DataMessage(AddMessage(x)));
    ASSERT_TRUE(WaitUntil([&] { return fake.Peer->canReadLine(); }));
    EXPECT_EQ(fake.Peer->readLine().toStdString(), HelloMessage("", 0));
    fake.Send("HELLO 1 e1\nW 5 1\nL " + x + "\nY 5\n");
    ASSERT_TRUE(c.WaitLoggedIn());
    EXPECT_EQ(c.File(), x + "\r\n");
    fake.Send(ChangeRecord(6, {TSyncChange::Add, y, {}}));
    ASSERT_TRUE(WaitUntil([&] { return c.Count() == 2; }));
    EXPECT_EQ(c.File(), x + "\r\n" + y + "\r\n");
    // Number 8 after 6: the program connects again and says what it has;
    // nothing after it on that connection is applied.
    fake.Send(ChangeRecord(8, {TSyncChange::Delete, x, {}}) + ChangeRecord(7, {TSyncChange::Delete, y, {}}));
    ASSERT_TRUE(WaitUntil([&] { return c.Session().Sync().Link().State() == TServerLink::TState::Down; }));
    auto* reconnect = c.Client().findChild<QTimer*>(QStringLiteral("Reconnect"));
    ASSERT_NE(reconnect, nullptr);
    EXPECT_EQ(reconnect->interval(), 1000);
    QMetaObject::invokeMethod(reconnect, "timeout");
    ASSERT_TRUE(WaitUntil([&] { return fake.Listener.hasPendingConnections(); }));
    QTcpSocket* again = fake.Listener.nextPendingConnection();
    ASSERT_TRUE(WaitUntil([&] { return again->canReadLine(); }));
    EXPECT_EQ(again->readLine().toStdString(), HelloMessage("e1", 6));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.closed, 0);
}

// Played: the server goes away while the entry dialog is open. Applying
// sends nothing and says why; the dialog comes back with what was typed.
TEST_F(LinkFixture, AnEntryAppliedWhileTheServerIsAwayStaysInTheDialog) {
    PlayedServer fake;
    ClientProgram c(fake.Port());
    ASSERT_TRUE(WaitUntil([&] { return fake.Listener.hasPendingConnections(); }));
    fake.Peer = fake.Listener.nextPendingConnection();
    fake.Send("HELLO 1 e1\nW 1 0\nY 1\n");
    ASSERT_TRUE(WaitUntil([&] { return c.Session().CanEdit(); }));
    TEntryDialog& entry = c.program->EntryDialog();
    script.Act([&](QDialog&) {
        Control<QComboBox>(entry, "PersonBox")->setEditText(QStringLiteral("山田"));
        Control<QLineEdit>(entry, "ContentEdit")->setText(QStringLiteral("年休"));
        fake.Peer->abort();
        ASSERT_TRUE(WaitUntil([&] { return !c.Session().CanEdit(); }));
        QTest::mouseClick(Control<TRgnBtn>(entry, "ApplyButton"), Qt::LeftButton, {}, QPoint(30, 10));
    });
    script.Press();
    QString person, content;
    script.Act([&](QDialog&) {
        person = Control<QComboBox>(entry, "PersonBox")->currentText();
        content = Control<QLineEdit>(entry, "ContentEdit")->text();
        QTest::mouseClick(Control<TRgnBtn>(entry, "CloseButton"), Qt::LeftButton, {}, QPoint(30, 10));  // 終了
    });
    c.form->AddEntry();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(script.Texts().filter(QStringLiteral("サーバーに接続していないため")).size(), 1) << script.Texts().join('|').toStdString();
    EXPECT_EQ(person, QStringLiteral("山田"));
    EXPECT_EQ(content, QStringLiteral("年休"));
    EXPECT_EQ(c.Count(), 0);
}

// Played: a server that says nothing to the hello is taken for the older
// kind after a while; one of ours that answers only then is still followed.
TEST_F(LinkFixture, AnAnswerAfterTheWaitIsStillTheSyncedProtocol) {
    PlayedServer fake;
    ClientProgram c(fake.Port());
    ASSERT_TRUE(WaitUntil([&] { return fake.Listener.hasPendingConnections(); }));
    fake.Peer = fake.Listener.nextPendingConnection();
    ASSERT_TRUE(WaitUntil([&] { return fake.Peer->canReadLine(); }));
    // No answer while the link waits for one: the older protocol.
    auto* wait = c.Client().findChild<QTimer*>(QStringLiteral("HelloWait"));
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(wait->isActive());
    EXPECT_FALSE(c.Session().Sync().Link().CanChange());
    QMetaObject::invokeMethod(wait, "timeout");
    EXPECT_TRUE(c.Status().endsWith(QStringLiteral("に接続済み")));
    EXPECT_TRUE(c.program->Session().Sync().Link().CanChange());
    EXPECT_FALSE(c.program->Session().Sync().Link().ServerKeepsSchedule());
    const std::string x = MakeEntryLine(2001, 4, 5, "x");
    fake.Send("HELLO 1 e1\nW 1 1\nL " + x + "\nY 1\n");
    ASSERT_TRUE(WaitUntil([&] { return c.Count() == 1; }));
    EXPECT_TRUE(c.program->Session().Sync().Link().ServerKeepsSchedule());
    EXPECT_EQ(c.File(), x + "\r\n");
}

// Played: a server that sends only the start of an answer, or much more than
// an echo or two and no answer, is taken for the older kind in time; should
// the rest of the answer still come, it is our kind after all.
TEST_F(LinkFixture, AnAnswerThatNeverComesWholeDoesNotKeepTheProgramWaiting) {
    PlayedServer fake;
    ClientProgram c(fake.Port());
    ASSERT_TRUE(fake.TakeHello());
    fake.Send("H");
    ASSERT_TRUE(WaitUntil([&] { return c.received == 1; }));
    auto* wait = c.Client().findChild<QTimer*>(QStringLiteral("HelloWait"));
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(wait->isActive());
    QMetaObject::invokeMethod(wait, "timeout");
    EXPECT_FALSE(wait->isActive());
    EXPECT_TRUE(c.Status().endsWith(QStringLiteral("に接続済み"))) << c.Status().toStdString();
    EXPECT_TRUE(c.Session().Sync().Link().CanChange());
    EXPECT_FALSE(c.Session().Sync().Link().ServerKeepsSchedule());
    const std::string x = MakeEntryLine(2001, 4, 5, "x");
    fake.Send("EL");
    ASSERT_TRUE(WaitUntil([&] { return c.received == 2; }));
    fake.Send("LO 1 e1\nW 1 1\nL " + x + "\nY 1\n");
    ASSERT_TRUE(WaitUntil([&] { return c.Count() == 1; }));
    EXPECT_TRUE(c.Session().Sync().Link().ServerKeepsSchedule());

    // Bytes that are neither an answer nor an echo of the hello, more than
    // an echo or two could be: no waiting for the time to pass.
    PlayedServer flood;
    ClientProgram d(flood.Port());
    ASSERT_TRUE(flood.TakeHello());
    std::size_t handed = 0;
    auto handle = d.Client().OnData;
    d.Client().OnData = [&](TTCPClient* sender, const std::string& data) {
        handed += data.size();
        handle(sender, data);
    };
    const std::string bytes(TServerLink::kMaxFirstBytes + 1, 'x');
    flood.Send(bytes);
    ASSERT_TRUE(WaitUntil([&] { return handed == bytes.size(); }));
    EXPECT_TRUE(d.Status().endsWith(QStringLiteral("に接続済み"))) << d.Status().toStdString();
    EXPECT_TRUE(d.Session().Sync().Link().CanChange());
    EXPECT_EQ(d.Count(), 0);
}

// A host whose store fails on one entry line as a failed allocation would.
struct FailingHost : TLinkHost {
    const TScheduleStore& Schedule() const override { return Store; }
    void ApplyReceived(const TScheduleEdit& edit) override {
        for (const std::string& line : edit.Added)
            if (line == FailOn) throw std::bad_alloc();
        ApplyEdit(Store, edit);
    }
    void ApplyReceivedBatch(const std::vector<TScheduleEdit>& edits) override {
        for (const TScheduleEdit& edit : edits) ApplyReceived(edit);
    }
    void ReplaceWithReceived(std::vector<std::string> lines) override {
        for (const std::string& line : lines)
            if (line == FailOn) throw std::length_error("vector::reserve");
        Store.Assign(std::move(lines));
    }
    void SaveSchedule() override { ++Saves; }
    void ShowStatus(const std::string& text) override { Status = text; }
    void ReceiveFailed(const std::string& message) override { Failures.push_back(message); }
    void KeepBackup() override {}

    TScheduleStore Store;
    std::string FailOn;
    int Saves = 0;
    std::string Status;
    std::vector<std::string> Failures;
};

// An error out of a received record that is not the store's or the file's
// (memory, a length) ends that connection cleanly: no bare box, and a new
// connection after the pause asks for the whole schedule.
TEST(ServerLinkErrors, AnErrorOutOfAReceivedRecordEndsTheConnectionAndAnotherFollows) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    FailingHost host;
    TTCPClient client;
    TServerLink link(host, client);
    client.OnConnect = [&](TTCPClient*) { link.Connected(); };
    client.OnData = [&](TTCPClient*, const std::string& data) { link.Received(data); };
    client.OnClose = [&](TTCPClient*) { link.Closed(); };
    client.OnError = [&](TTCPClient*, int, const std::string&) { link.ConnectFailed(); };
    client.Port = std::to_string(listener.serverPort());
    client.Open();
    auto accept = [&] {
        QTcpSocket* peer = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return listener.hasPendingConnections(); }));
        if (listener.hasPendingConnections()) peer = listener.nextPendingConnection();
        EXPECT_TRUE(peer && WaitUntil([&] { return peer->canReadLine(); }));
        return std::pair{peer, peer ? peer->readLine().toStdString() : std::string()};
    };
    auto [peer, hello] = accept();
    ASSERT_NE(peer, nullptr);
    peer->write("HELLO 1 e1\nW 3 0\nY 3\n");
    ASSERT_TRUE(WaitUntil([&] { return link.CanChange(); }));

    const std::string good = MakeEntryLine(2001, 4, 5, "good"), bad = MakeEntryLine(2001, 4, 6, "bad");
    host.FailOn = bad;
    EXPECT_NO_THROW(link.Received(ChangeRecord(4, {TSyncChange::Add, good, {}}) + ChangeRecord(5, {TSyncChange::Add, bad, {}})));
    EXPECT_EQ(link.State(), TServerLink::TState::Down);
    EXPECT_FALSE(link.CanChange());
    EXPECT_TRUE(host.Failures.empty());
    EXPECT_TRUE(host.Status.starts_with("サーバーから受け取ったデータを処理できませんでした")) << host.Status;
    auto* reconnect = client.findChild<QTimer*>(QStringLiteral("Reconnect"));
    ASSERT_NE(reconnect, nullptr);
    EXPECT_EQ(reconnect->interval(), 1000);
    QMetaObject::invokeMethod(reconnect, "timeout");
    auto [again, helloAgain] = accept();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(helloAgain, HelloMessage("", 0));

    // The same from the event loop, in the whole schedule: the connection
    // ends and the next pause is longer.
    const std::string whole = "HELLO 1 e1\nW 6 1\nL " + bad + "\nY 6\n";
    again->write(whole.data(), static_cast<qint64>(whole.size()));
    ASSERT_TRUE(WaitUntil([&] { return link.State() == TServerLink::TState::Down; }));
    EXPECT_TRUE(WaitUntil([&] { return again->state() != QAbstractSocket::ConnectedState; }));
    EXPECT_EQ(reconnect->interval(), 2000);
    EXPECT_TRUE(host.Failures.empty());
}

// A server played in process, for what kuralo-server never sends.
TEST_F(LinkFixture, NoticesShortMessagesAndUnreadableEntries) {
    PlayedServer fake;
    ClientProgram c(fake.Port());
    ASSERT_TRUE(fake.Accept(c));
    const QString login = c.Status();
    auto send = [&](const std::string& m) { fake.Send(m); };

    // Too few fields: not applied, not saved, no status text. The start of a
    // message waits a moment for its rest; the moment is over at once here.
    c.Session().Sync().Link().Received("1,1,,2001,2001,04,05");
    auto* quiet = c.Client().findChild<QTimer*>(QStringLiteral("ReceiveQuiet"));
    ASSERT_NE(quiet, nullptr);
    ASSERT_TRUE(quiet->isActive());
    QMetaObject::invokeMethod(quiet, "timeout");
    EXPECT_EQ(c.Status(), login);
    EXPECT_FALSE(FileExists(c.tmp.File("yotei.dat")));

    // A notice names who changed the schedule; the store stays, the file is saved.
    send(S(u8"0,佐藤"));
    ASSERT_TRUE(WaitUntil([&] { return c.Status() != login; }));
    EXPECT_EQ(c.Status(), "予定データが佐藤により更新されました。");
    EXPECT_EQ(c.File(), "");

    // An entry the calendars cannot read is kept and saved, and reported.
    script.Press();
    send("1,1,,2001,2001,04,xx,,,[bad]");
    ASSERT_TRUE(WaitUntil([&] { return c.Count() == 1 && !script.Texts().isEmpty(); }));
    EXPECT_EQ(c.File(), "2001,2001,04,xx,,,[bad]\r\n");
    EXPECT_EQ(c.Status(), Added("2001,2001,04,xx,,,[bad]"));
    ASSERT_EQ(script.Texts().size(), 1);
    EXPECT_TRUE(script.Texts()[0].contains("'xx' は整数ではありません")) << script.Texts()[0].toStdString();
}

// Received data that cannot be saved (a read-only yotei.dat) opens one box;
// what fails while it is open is counted, and the socket is still read.
TEST_F(LinkFixture, FailuresOfReceivedDataShowOneBoxAtATime) {
    PlayedServer fake;
    ClientProgram c(fake.Port(), MakeEntryLine(2001, 4, 1, "old") + "\r\n");
    ::chmod(c.tmp.File("yotei.dat").c_str(), 0444);
    ASSERT_TRUE(fake.Accept(c));
    const int adds = 50;
    int countWhileOpen = -1;
    script.Then(TDialogKind::Message, [&](TDialogRequest&) {
        // The box stays open until every add has come in.
        WaitUntil([&] { return c.Count() == 1 + adds; });
        countWhileOpen = c.Count();
        return mrOk;
    });
    for (int i = 0; i < adds; ++i) {
        fake.Send(DataMessage(AddMessage(MakeEntryLine(2001, 5, 1 + i % 28, "n" + IntToStr(i)))));
    }
    ASSERT_TRUE(WaitUntil([&] { return !script.Texts().isEmpty() && c.Count() == 1 + adds; }));
    QCoreApplication::processEvents();  // a second box, were there one, is on its way
    ASSERT_EQ(script.Texts().size(), 1) << script.Texts().join('|').toStdString();
    EXPECT_TRUE(script.Texts()[0].contains(QStringLiteral("を作成できません"))) << script.Texts()[0].toStdString();
    EXPECT_EQ(countWhileOpen, 1 + adds) << "read on while the box was open";
    EXPECT_EQ(c.Status(), QStringLiteral("受信した予定のうち、ほかに %1 件も処理できませんでした。").arg(adds - 1));
    EXPECT_EQ(c.File(), MakeEntryLine(2001, 4, 1, "old") + "\r\n") << "the read-only file is left as it was";
}

// An office's ten years: a program that starts with nothing shows the
// server's 100,000 lines at once, and then takes every add that comes in.
TEST_F(LinkFixture, AProgramStartingEmptyTakesAHundredThousandLinesAndEveryAdd) {
    std::string yotei;
    yotei.reserve(100000 * 34);
    for (int i = 0; i < 100000; ++i)
        yotei += MakeEntryLine(2016 + i % 10, 1 + i % 12, 1 + i % 28, "p" + IntToStr(i % 20) + "x" + IntToStr(i)) + "\r\n";
    ASSERT_TRUE(server.StartWith(yotei));  // the default pacing for the older kind
    ClientProgram big(server.Port);
    ASSERT_TRUE(WaitUntil([&] { return big.Status().endsWith(QStringLiteral("に接続済み")); }, 30000));
    ASSERT_EQ(big.Count(), 100000);
    EXPECT_EQ(big.File(), yotei);
    Client sender(server.Port);
    std::string expected = yotei;
    for (int i = 0; i < 10; ++i) {
        const std::string entry = MakeEntryLine(2026, 12, 1 + i, S(u8"山田年休") + IntToStr(i));
        expected += entry + "\r\n";
        sender.Send(AddMessage(entry));
    }
    ASSERT_TRUE(WaitUntil([&] { return big.Count() == 100010; }, 20000)) << big.Count();
    EXPECT_EQ(big.File(), expected);
}

}  // namespace
