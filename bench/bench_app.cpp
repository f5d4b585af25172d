// The program with a growing schedule: from creating the program to its
// first painted, activated main window; one add and one remove (store,
// three calendars, list, file); and what the server sends it.
#include <QApplication>
#include <algorithm>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "net/Messages.h"
#include "net/ServerLink.h"
#include "net/SyncProtocol.h"
#include "net/TCPClient.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Files.h"
#include "platform/widgets/ProListBox.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleEdit.h"
#include "schedule/ScheduleStore.h"
#include "session/ScheduleSession.h"

namespace {

// A program folder in local mode with `count` entries in yotei.dat, spread
// over ten years around 2001.
class ProgramFolder {
public:
    explicit ProgramFolder(int count) {
        const std::string people[] = {Sjis(u8"山田年休"), Sjis(u8"鈴木出張"), Sjis(u8"佐藤午前半休")};
        std::string yotei;
        for (int i = 0; i < count; ++i)
            yotei += MakeEntryLine(1996 + i % 10, 1 + (i / 10) % 12, 1 + (i / 120) % 28, people[i % 3]) + "\r\n";
        WriteFileAtomic(File("yotei.dat"), yotei);
        WriteFileAtomic(File("Kuralo.ini"), "[NetWork]\r\nLocal=1\r\n");
    }
    std::string Path() const { return Dir.path().toStdString(); }
    std::string File(const char* name) const { return PathJoin(Path(), name); }

private:
    QTemporaryDir Dir;
};

// Notes the first paint of anything in the window it watches (the window
// itself lies under its panels and may get none).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& window) : Window(window) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool Painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &Window)
            Painted = true;
        return false;
    }

private:
    QWidget& Window;
};

// The schedule file into the store alone: read, split, parse, index, sort.
void BM_StoreLoad(benchmark::State& state) {
    ProgramFolder folder(static_cast<int>(state.range(0)));
    TScheduleStore store;
    for (auto _ : state) store.LoadFromFile(folder.File("yotei.dat"));
}
BENCHMARK(BM_StoreLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StartToFirstPaint(benchmark::State& state) {
    ProgramFolder folder(static_cast<int>(state.range(0)));
    TDialogScript noDialogs;
    for (auto _ : state) {
        auto program = std::make_unique<TProgram>(folder.Path());
        TMainWindow& form = program->MainWindow();
        PaintWatch watch(form);
        form.show();
        while (!form.Activated() || !watch.Painted) QCoreApplication::processEvents();
        QCoreApplication::processEvents();  // the rest of that paint pass
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    if (!noDialogs.Log().empty()) state.SkipWithError("a dialog was shown");
}
BENCHMARK(BM_StartToFirstPaint)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A started program with the schedule, shown, as the user works with it.
struct StartedProgram {
    explicit StartedProgram(int count) : Folder(count), Program(Folder.Path()) {
        Form().show();
        while (!Form().Activated()) QCoreApplication::processEvents();
    }
    TMainWindow& Form() { return Program.MainWindow(); }
    TScheduleSession& Session() { return Program.Session(); }
    ProgramFolder Folder;
    TDialogScript NoDialogs;
    TProgram Program;
};

const std::string& NewEntry() {
    static const std::string entry = MakeEntryLine(2001, 4, 5, Sjis(u8"山田年休"));
    return entry;
}

void BM_AddEntry(benchmark::State& state) {
    StartedProgram p(static_cast<int>(state.range(0)));
    TScheduleSession& session = p.Session();
    for (auto _ : state) {
        session.Submit(TScheduleEdit::Add(NewEntry()));
        state.PauseTiming();
        session.Store().RemoveEntryLine(NewEntry());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddEntry)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveEntry(benchmark::State& state) {
    StartedProgram p(static_cast<int>(state.range(0)));
    TScheduleSession& session = p.Session();
    // The line as the window's list gives it.
    const TProListBox* list = p.Form().findChild<TProListBox*>(QStringLiteral("ScheduleList"));
    for (auto _ : state) {
        state.PauseTiming();
        const int position = session.Store().Add(NewEntry());
        state.ResumeTiming();
        session.Submit(TScheduleEdit::Remove(EntryLineOfListLine(list->Strings(position))));
    }
}
BENCHMARK(BM_RemoveEntry)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One add echoed by the server, as the link hands it over: applied, saved and
// shown in the status text.
void BM_ReceivedMessage(benchmark::State& state) {
    StartedProgram p(static_cast<int>(state.range(0)));
    TServerLink& link = p.Session().Sync().Link();
    const std::string message = DataMessage(AddMessage(NewEntry()));
    link.Received("1," + HelloMessage("", 0));  // a server of the older kind
    for (auto _ : state) {
        link.Received(message);
        state.PauseTiming();
        p.Session().Store().RemoveEntryLine(NewEntry());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReceivedMessage)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The server's whole schedule of `count` lines reaching a program that
// starts with an empty file, in the link's reads of at most 1 KiB: taken
// into the store, shown and saved.
void BM_ReceivedWholeSchedule(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const ProgramFolder lines(count);
    std::string records = HelloRecord("e") + WholeRecord(0, static_cast<std::size_t>(count));
    for (const std::string& line : SplitLines(ReadWholeFile(lines.File("yotei.dat")))) records += LineRecord(line);
    records += InStepRecord(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<StartedProgram>(0);
        TServerLink& link = p->Session().Sync().Link();
        link.Received("");  // nothing yet: the link waits for the answer to its hello
        state.ResumeTiming();
        for (std::size_t at = 0; at < records.size(); at += TTCPClient::kMaxReceive)
            link.Received(std::string_view(records).substr(at, TTCPClient::kMaxReceive));
        state.PauseTiming();
        if (p->Session().Store().Count() != count) state.SkipWithError("the schedule did not arrive whole");
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReceivedWholeSchedule)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One numbered change from a server of our kind: applied, saved and shown.
void BM_ReceivedChange(benchmark::State& state) {
    StartedProgram p(static_cast<int>(state.range(0)));
    TServerLink& link = p.Session().Sync().Link();
    // The server's schedule is the program's own.
    const std::vector<std::string> lines = SplitLines(ReadWholeFile(p.Folder.File("yotei.dat")));
    std::string records = HelloRecord("e") + WholeRecord(0, lines.size());
    for (const std::string& line : lines) records += LineRecord(line);
    link.Received(records + InStepRecord(0));
    uint64_t seq = 0;
    for (auto _ : state) {
        link.Received(ChangeRecord(++seq, {TSyncChange::Add, NewEntry(), {}}));
        state.PauseTiming();
        link.Received(ChangeRecord(++seq, {TSyncChange::Delete, NewEntry(), {}}));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReceivedChange)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A burst of numbered changes from a server of our kind, as a catch-up or a
// colleague's import brings them: `burst` adds reach a program that holds
// `count` lines over a real loopback connection, written at once, and the
// time runs until every one is applied and saved. The counter is how often
// the views were told.
void BM_ReceivedBurst(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int burst = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        ProgramFolder folder(count);
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        WriteFileAtomic(folder.File("Kuralo.ini"),
                        "[NetWork]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(server.serverPort()) + "\r\n");
        TDialogScript noDialogs;
        auto program = std::make_unique<TProgram>(folder.Path());
        program->MainWindow().show();
        TScheduleSession& session = program->Session();
        while (!server.hasPendingConnections()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QTcpSocket* peer = server.nextPendingConnection();
        while (!peer->canReadLine()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        peer->readLine();
        // The server's schedule is the program's own.
        const std::vector<std::string> lines = SplitLines(ReadWholeFile(folder.File("yotei.dat")));
        std::string records = HelloRecord("e") + WholeRecord(0, lines.size());
        for (const std::string& line : lines) records += LineRecord(line);
        records += InStepRecord(0);
        peer->write(records.data(), static_cast<qint64>(records.size()));
        while (!session.CanEdit()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::string changes;
        for (int i = 0; i < burst; ++i)
            changes += ChangeRecord(static_cast<uint64_t>(i) + 1,
                                    {TSyncChange::Add, MakeEntryLine(2030, 1 + i % 12, 1 + i % 28, "b" + std::to_string(i)), {}});
        int told = 0;
        QObject::connect(&session.Document(), &TScheduleDocument::storeChanged, [&] { ++told; });
        state.ResumeTiming();

        peer->write(changes.data(), static_cast<qint64>(changes.size()));
        while (session.Store().Count() != count + burst) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        state.PauseTiming();
        state.counters["view updates"] = told;
        if (!noDialogs.Log().empty()) state.SkipWithError("a dialog was shown");
        if (ReadWholeFile(folder.File("yotei.dat")).size() != session.Store().Text().size())
            state.SkipWithError("the burst was not saved");
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReceivedBurst)
    ->Args({100000, 2000})
    ->Args({100000, 20000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
