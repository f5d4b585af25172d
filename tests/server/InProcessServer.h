#pragma once
// The schedule server in the test's own process, on 127.0.0.1 and a free
// port, its log collected: a test can hand a connection its reads one by one,
// fire its timers, and look at the schedule it keeps.
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "server/sync/Connection.h"
#include "server/sync/OfficeSchedule.h"
#include "server/sync/ScheduleServer.h"
#include "tests/TestUtil.h"
#include "tests/server/Await.h"
#include "tests/server/ServerProcess.h"

class InProcessServer {
public:
    // As ServerProcess: every client of a test shares one address and sends
    // as fast as the test runs, so the limits per address and per sender are
    // lifted unless the test sets them.
    static TServerOptions Lifted() {
        TServerOptions options;
        options.Port = 0;
        options.MaxClientsPerAddress = 256;
        options.SenderBurst = 1000000;
        options.AddressBurst = 1000000;
        return options;
    }
    explicit InProcessServer(TServerOptions options = Lifted()) : Options(std::move(options)) {}
    // Opens the schedule (seeded with these lines, CR LF each) and listens.
    bool Start(const std::string& schedule = {}) {
        if (!schedule.empty()) WriteFileAtomic(DataFile(), schedule);
        Office = std::make_unique<TOfficeSchedule>(DataFile());
        Office->Open();
        Server = std::make_unique<TScheduleServer>(Options, *Office, [this](const std::string& line) {
            Log += line + "\n";
        });
        Server->Use(Services);
        return Server->Start("kuralo-server");
    }
    quint16 Port() const { return Server->Port(); }
    std::string DataFile() const { return Folder.File("schedule.dat"); }
    // The server's side of a client's connection, once accepted.
    TConnection* ConnectionOf(const Client& client) {
        const std::string name = "127.0.0.1:" + std::to_string(client.Socket.localPort());
        TConnection* found = nullptr;
        Await([&] {
            for (TConnection* c : Server->findChildren<TConnection*>())
                if (c->Name() == name && !c->Ended()) found = c;
            return found != nullptr;
        });
        return found;
    }
    bool WaitForLog(const std::string& text, int ms = 5000) {
        return Await([&] { return Log.find(text) != std::string::npos; }, ms);
    }
    // Gone, as by kill -9: no fold at the end.
    void Kill() {
        Server.reset();
        Office.reset();
    }

    TServerOptions Options;
    TServerServices Services;  // none unless the test gives them
    TempFolder Folder;
    std::unique_ptr<TOfficeSchedule> Office;
    std::unique_ptr<TScheduleServer> Server;
    std::string Log;
};

// Makes a timer of the code under test fire now, as if its time had come.
inline bool Fire(QTimer* timer) {
    if (!timer) return false;
    QSignalSpy fired(timer, &QTimer::timeout);
    timer->start(0);
    return fired.wait(2000);
}

// A timer of a connection, by its name.
inline QTimer* TimerOf(QObject* owner, const char* name) {
    return owner ? owner->findChild<QTimer*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}
