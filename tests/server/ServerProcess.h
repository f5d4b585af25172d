#pragma once
// The real kuralo-server, started on 127.0.0.1 and a free port, its log
// collected; killed at the end of the test if it still runs. And a plain
// client of it that keeps each read of its socket, to watch the wire.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Files.h"
#include "tests/NetTestUtil.h"
#include "tests/server/Await.h"
#include "tests/TestUtil.h"

inline const char* const kServer = KURALO_PROGRAM_DIR "/kuralo-server";

class ServerProcess {
public:
    // Starts the server on 127.0.0.1 and a free port; extra options follow.
    // Every client of a test shares one address and sends as fast as the test
    // runs, so the limits per address and per sender are lifted unless the
    // options set them again (a later option wins).
    bool Start(const QStringList& options) {
        QObject::connect(&Process, &QProcess::readyReadStandardError,
                         [this] { Log += Process.readAllStandardError(); });
        const QStringList office = {"--max-per-address", "256",        "--sender-burst",  "1000000",
                                    "--address-burst",   "1000000",    "--data",
                                    QString::fromStdString(Folder.File("schedule.dat"))};
        Process.start(kServer, QStringList{"--listen", "127.0.0.1:0"} + office + options);
        if (!WaitForLog("listening on 127.0.0.1:")) return false;
        const int at = Log.indexOf("listening on 127.0.0.1:") + 23;
        Port = static_cast<quint16>(Log.mid(at, Log.indexOf(' ', at) - at).toUInt());
        // With --http-listen (or --ics-listen) 127.0.0.1:0 the calendar feed names its port too.
        if (options.contains("--ics-listen") || options.contains("--http-listen")) {
            // http:// or, with TLS, https://
            if (!WaitForLog("calendar feed on http")) return false;
            const QString feed = "://127.0.0.1:";
            const int from = Log.indexOf(feed, Log.indexOf("calendar feed on http")) + static_cast<int>(feed.size());
            IcsPort = static_cast<quint16>(Log.mid(from, Log.indexOf('/', from) - from).toUInt());
            if (IcsPort == 0) return false;
        }
        return Port != 0;
    }
    // Starts it keeping a schedule that holds these lines (code page 932, CR LF).
    bool StartWith(const std::string& schedule, const QStringList& options = {}) {
        WriteFileAtomic(Folder.File("seed.dat"), schedule);
        return Start(QStringList{"--import", QString::fromStdString(Folder.File("seed.dat"))} + options);
    }
    std::string DataFile() const { return Folder.File("schedule.dat"); }
    bool WaitForLog(const QString& text, int ms = 5000) {
        return Await([&] { return Log.contains(text); }, ms);
    }
    ~ServerProcess() {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(2000);
        }
    }
    QProcess Process;
    QString Log;
    quint16 Port = 0;
    quint16 IcsPort = 0;  // the HTTP listener's (page and feed), when started with one
    TempFolder Folder;  // where the schedule is kept, unless the options say elsewhere
};

// A client that keeps each read of its socket as one chunk.
class Client {
public:
    // From: another loopback address to connect from (127.0.0.2 …), as a
    // second machine would.
    explicit Client(quint16 port, const char* from = nullptr) {
        QObject::connect(&Socket, &QTcpSocket::readyRead, [this] {
            Reads.push_back(Socket.readAll().toStdString());
            if (OnRead) OnRead(Reads.back());
        });
        if (from) Socket.bind(QHostAddress(QString::fromLatin1(from)));
        Socket.connectToHost(QHostAddress::LocalHost, port);
        Socket.waitForConnected(2000);
    }
    void Send(const std::string& message) {
        Socket.write(message.data(), static_cast<qint64>(message.size()));
        Socket.flush();
    }
    bool WaitForReads(std::size_t n, int ms = 5000) {
        return Await([&] { return Reads.size() >= n; }, ms);
    }
    bool WaitForClose(int ms = 3000) {
        return Await([&] { return Socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
    QTcpSocket Socket;
    std::vector<std::string> Reads;
    std::function<void(const std::string&)> OnRead;
};
