// Load on the schedule server over loopback: N clients each send M adds, each
// add once the echo of its previous one has come back. Reports messages per
// second delivered to all clients, the longest time from a send to the last
// client's copy of its echo, and whether any echo was lost, split or merged
// (each read must hold exactly one whole echo).
//
//   kuralo_server_load [--clients 10,100,500] [--adds 2] [--gap-ms 5] [--timeout-s 60] [--synced] [--tls]
//
// --synced: the clients speak the synced protocol (a hello, then numbered
// records, no gap): the same adds, and the 99th percentile of the time from
// a send to the last client's copy besides the longest.
// --tls: the synced protocol over TLS (the server gets a certificate made
// for the run; every client starts TLS after its hello, as the program does).
//
//   kuralo_server_load --logins N [--tls]
//
// What a connection of a program costs until it may change the schedule, in
// an office with an account: N connections one after another, each until its
// schedule is in (hello, TLS), then N that also log in with the password, then
// N with the session token the first log-in gave; the median and the 90th
// percentile of each, in milliseconds.
//
// The clients all live in this one process: when it cannot read every socket
// within the gap (a busy machine), echoes merge in its sockets and the run
// says so; a larger --gap-ms shows what the server does with time to spare.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <string>
#include <vector>

#include "net/Messages.h"
#include "net/SyncProtocol.h"
#include "platform/base/Files.h"
#include "server/office/Certificate.h"
#include "tests/server/Await.h"

namespace {

struct TRun {
    int Clients = 0, Adds = 0, GapMs = 0;
    qint64 ElapsedMs = 0;
    long long Deliveries = 0, Expected = 0, Merged = 0, Wrong = 0, OutOfOrder = 0;
    double MaxDelayMs = 0;
    std::vector<double> DelaysMs;  // each add: from its send to the last client's copy
    bool TimedOut = false;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * double(values.size())))];
}

std::string Add(int client, int n) {
    return "1,,2001,2001,04,05,,,[c" + std::to_string(client) + "m" + std::to_string(n) + "]";
}

// "1," + Add(client, n) -> client and n; false when the read is anything else.
bool ParseEcho(const QByteArray& read, int& client, int& n) {
    const QByteArray head = "1,1,,2001,2001,04,05,,,[c";
    if (!read.startsWith(head) || !read.endsWith(']') || read.count('[') != 1) return false;
    const QList<QByteArray> parts = read.mid(head.size(), read.size() - head.size() - 1).split('m');
    bool ok1 = false, ok2 = false;
    if (parts.size() != 2) return false;
    client = parts[0].toInt(&ok1);
    n = parts[1].toInt(&ok2);
    return ok1 && ok2;
}

// One record line of the synced protocol: a change of this load's (an add of
// Add(client, n) with its sequence number) read into client and n, cheaply,
// so that the load program's own reading weighs little in the delays.
enum class TRecordLine { Change, InStep, StartTls, Other, Wrong };
TRecordLine ReadRecordLine(std::string_view line, int& client, int& n) {
    if (line.starts_with("Y ")) return TRecordLine::InStep;
    if (line == kStartTlsRecord) return TRecordLine::StartTls;
    if (line.starts_with("HELLO ") || line.starts_with("W ") || line.starts_with("L ")) return TRecordLine::Other;
    if (!line.starts_with("A ")) return TRecordLine::Wrong;
    const std::size_t space = line.find(' ', 2);
    if (space == std::string_view::npos || space == 2 ||
        line.substr(2, space - 2).find_first_not_of("0123456789") != std::string_view::npos)
        return TRecordLine::Wrong;
    constexpr std::string_view head = "2001,2001,04,05,,,[c";
    const std::string_view entry = line.substr(space + 1);
    if (!entry.starts_with(head) || !entry.ends_with(']')) return TRecordLine::Wrong;
    const char* at = entry.data() + head.size();
    const char* end = entry.data() + entry.size() - 1;
    const auto [m, e1] = std::from_chars(at, end, client);
    if (e1 != std::errc() || m == end || *m != 'm') return TRecordLine::Wrong;
    const auto [last, e2] = std::from_chars(m + 1, end, n);
    return e2 == std::errc() && last == end ? TRecordLine::Change : TRecordLine::Wrong;
}

QStringList TlsFor(const QTemporaryDir& data) {
    const TCertificate made = MakeSelfSignedCertificate({"127.0.0.1"}, 1);
    WriteFileAtomic(data.filePath(QStringLiteral("load.key")).toStdString(), made.KeyPem, 0600);
    WriteFileAtomic(data.filePath(QStringLiteral("load.pem")).toStdString(), made.CertificatePem, 0644);
    return {"--tls-cert", data.filePath(QStringLiteral("load.pem")), "--tls-key", data.filePath(QStringLiteral("load.key"))};
}

TRun RunLoad(const QString& server, int clients, int adds, int gapMs, int timeoutS, bool synced, bool tls) {
    TRun run;
    run.Clients = clients;
    run.Adds = adds;
    run.GapMs = gapMs;
    run.Expected = static_cast<long long>(clients) * clients * adds;

    QProcess process;
    QString log;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { log += process.readAllStandardError(); });
    const QString limit = QString::number(clients + 10);
    QTemporaryDir data;
    QStringList options{"--listen", "127.0.0.1:0", "--data", data.filePath(QStringLiteral("schedule.dat")),
                        "--gap-ms", QString::number(gapMs), "--max-clients", limit,
                        "--max-per-address", limit, "--queue-limit", "1000000",
                        "--sender-burst", "1000000", "--address-burst", "1000000"};
    if (tls) options << TlsFor(data);
    process.start(server, options);
    if (!Await([&] { return log.contains("listening on 127.0.0.1:"); }, 5000)) {
        std::fprintf(stderr, "server did not start:\n%s\n", qPrintable(log));
        std::exit(1);
    }
    const int at = log.indexOf("listening on 127.0.0.1:") + 23;
    const quint16 port = static_cast<quint16>(log.mid(at, log.indexOf(' ', at) - at).toUInt());

    QElapsedTimer clock;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    int secured = 0;
    std::vector<int> sent(clients, 0);
    std::vector<std::vector<qint64>> sentAt(clients, std::vector<qint64>(adds, 0));
    std::vector<std::vector<int>> copies(clients, std::vector<int>(adds, 0));  // clients that got each echo
    std::vector<std::vector<int>> lastSeen(clients, std::vector<int>(clients, -1));  // [receiver][sender]
    std::vector<std::string> held(clients);  // the start of a record line, until its rest comes
    int inStep = 0;
    auto send = [&](int i) {
        const std::string add = synced ? RequestRecord({TSyncChange::Add, Add(i, sent[i]).substr(3), {}}) : Add(i, sent[i]);
        sentAt[i][sent[i]++] = clock.elapsed();
        sockets[i]->write(add.data(), static_cast<qint64>(add.size()));
        sockets[i]->flush();
    };
    for (int i = 0; i < clients; ++i) {
        if (tls) {
            auto ssl = std::make_unique<QSslSocket>();
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            QObject::connect(ssl.get(), &QSslSocket::encrypted, [&] { ++secured; });
            sockets.push_back(std::move(ssl));
        } else {
            sockets.push_back(std::make_unique<QTcpSocket>());
        }
        QTcpSocket* socket = sockets.back().get();
        QObject::connect(socket, &QTcpSocket::readyRead, [&, i, socket] {
            const QByteArray read = socket->readAll();  // one read of the socket
            const int on = 1;  // as the program's client does: acknowledge at once
            ::setsockopt(static_cast<int>(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
            // A read holding more than one echo is counted as merged, and its
            // echoes still count, so that the run goes on.
            std::vector<std::pair<int, int>> changes;  // client and number of each add received
            if (synced) {
                std::string_view bytes(read.constData(), static_cast<std::size_t>(read.size()));
                if (!held[i].empty()) bytes = held[i].append(bytes);
                std::size_t from = 0;
                for (std::size_t end; (end = bytes.find('\n', from)) != std::string_view::npos; from = end + 1) {
                    int client = 0, n = 0;
                    switch (ReadRecordLine(bytes.substr(from, end - from), client, n)) {
                    case TRecordLine::Change: changes.emplace_back(client, n); break;
                    case TRecordLine::InStep: ++inStep; break;
                    case TRecordLine::StartTls: static_cast<QSslSocket*>(socket)->startClientEncryption(); break;
                    case TRecordLine::Other: break;
                    case TRecordLine::Wrong: ++run.Wrong; break;
                    }
                }
                held[i] = std::string(bytes.substr(from));
            }
            int echoes = 0;
            for (qsizetype at = 0; !synced && at < read.size(); ++echoes) {
                qsizetype next = read.indexOf("1,1,,", at + 1);
                if (next < 0) next = read.size();
                int client = 0, n = 0;
                if (ParseEcho(read.mid(at, next - at), client, n)) changes.emplace_back(client, n);
                else ++run.Wrong;
                at = next;
            }
            if (echoes > 1) ++run.Merged;
            bool ownCame = false;
            for (const auto& [from, n] : changes) {
                if (from < 0 || from >= clients || n < 0 || n >= adds) {
                    ++run.Wrong;
                    continue;
                }
                ++run.Deliveries;
                if (n != lastSeen[i][from] + 1) ++run.OutOfOrder;
                lastSeen[i][from] = n;
                if (++copies[from][n] == clients) {
                    run.DelaysMs.push_back(double(clock.elapsed() - sentAt[from][n]));
                    run.MaxDelayMs = std::max(run.MaxDelayMs, run.DelaysMs.back());
                }
                ownCame = ownCame || from == i;
            }
            // The next add once this read is counted: a TLS socket's flush may
            // read on and call this handler again, which must not count newer
            // records before the older ones of this read.
            if (ownCame && sent[i] < adds) send(i);
        });
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (synced) {
            const std::string hello = HelloMessage("", 0);
            socket->write(hello.data(), static_cast<qint64>(hello.size()));
        }
    }
    const QString all = "(" + QString::number(clients) + " clients)";
    if (!Await([&] { return log.contains(all); }, 20000)) {
        std::fprintf(stderr, "not all clients connected:\n%s\n", qPrintable(log.right(2000)));
        std::exit(1);
    }
    if (synced && !Await([&] { return inStep == clients; }, 20000)) {
        std::fprintf(stderr, "not all clients in step (%d of them secured)\n", secured);
        std::exit(1);
    }
    clock.start();
    for (int i = 0; i < clients; ++i) send(i);
    run.TimedOut = !Await([&] { return run.Deliveries >= run.Expected; }, timeoutS * 1000);
    run.ElapsedMs = clock.elapsed();
    Await([&] { return false; }, 200);  // anything arriving late counts as wrong
    process.terminate();
    process.waitForFinished(5000);
    return run;
}

// A server of the run's own, in data: its port once it listens.
quint16 StartServer(QProcess& process, QString& log, const QStringList& options) {
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { log += process.readAllStandardError(); });
    process.start(KURALO_PROGRAM_DIR "/kuralo-server", options);
    if (!Await([&] { return log.contains("listening on 127.0.0.1:"); }, 5000)) {
        std::fprintf(stderr, "server did not start:\n%s\n", qPrintable(log));
        std::exit(1);
    }
    const int at = log.indexOf("listening on 127.0.0.1:") + 23;
    return static_cast<quint16>(log.mid(at, log.indexOf(' ', at) - at).toUInt());
}

// One connection as a program makes it: connected, hello, TLS when told,
// the log-in when given, until its schedule is in and the log-in answered.
// Its time in ms; the token an OK gave, in token.
double OneConnection(quint16 port, const std::string& auth, std::string& token) {
    QElapsedTimer clock;
    clock.start();
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    std::string held;
    bool inStep = false, answered = auth.empty();
    QObject::connect(&socket, &QSslSocket::readyRead, [&] {
        held += socket.readAll().toStdString();
        for (std::size_t end; (end = held.find('\n')) != std::string::npos; held.erase(0, end + 1)) {
            const std::string line = held.substr(0, end);
            if (line == kStartTlsRecord) socket.startClientEncryption();
            if (line.starts_with("LOGIN ") && !auth.empty()) socket.write(QByteArray::fromStdString(auth));
            if (line.starts_with("Y ")) inStep = true;
            if (line.starts_with("OK ") || line.starts_with("NO ")) {
                answered = true;
                if (const auto a = ParseAuthAnswer(line); a && a->Ok && !a->Token.empty()) token = a->Token;
            }
        }
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(QByteArray::fromStdString(HelloMessage("", 0)));
    if (!Await([&] { return inStep && answered; }, 10000)) {
        std::fprintf(stderr, "a connection did not come in step\n");
        std::exit(1);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

int RunLogins(int count, bool tls) {
    QTemporaryDir data;
    const QString file = data.filePath(QStringLiteral("schedule.dat"));
    QProcess add;
    add.start(KURALO_PROGRAM_DIR "/kuralo-server", {"--data", file, "--add-user", "load"});
    add.write("load-password-1\n");
    add.closeWriteChannel();
    add.waitForFinished(30000);
    QProcess process;
    QString log;
    const quint16 port = StartServer(process, log, QStringList{"--listen", "127.0.0.1:0", "--data", file,
                                                               "--sender-burst", "1000000", "--address-burst", "1000000"} +
                                                       (tls ? TlsFor(data) : QStringList{}));
    std::printf("one connection until it may change%s, %d of each (ms)\n", tls ? ", over TLS" : "", count);
    std::printf("%-34s %8s %8s\n", "", "median", "p90");
    std::string token;
    const std::string password = AuthRecord({TAuthRequest::Password, "load", "load-password-1"});
    for (const auto& [what, auth] : {std::pair<const char*, std::string>{"hello and the schedule", ""},
                                     std::pair<const char*, std::string>{"and a log-in with the password", password},
                                     std::pair<const char*, std::string>{"and a log-in with the session", ""}}) {
        const std::string use = std::string(what).find("session") != std::string::npos
                                    ? AuthRecord({TAuthRequest::Token, {}, token})
                                    : auth;
        std::vector<double> times;
        for (int i = 0; i < count; ++i) times.push_back(OneConnection(port, use, token));
        std::printf("%-34s %8.1f %8.1f\n", what, Percentile(times, 0.5), Percentile(times, 0.9));
    }
    process.terminate();
    process.waitForFinished(5000);
    return 0;
}

std::vector<int> ParseList(const char* text) {
    std::vector<int> values;
    for (const QByteArray& part : QByteArray(text).split(',')) values.push_back(part.toInt());
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> clientCounts{10, 100, 500};
    int adds = 2, gapMs = 5, timeoutS = 60;
    bool synced = false, tls = false;
    int logins = 0;
    QString server = KURALO_PROGRAM_DIR "/kuralo-server";
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--synced" || name == "--tls") {
            synced = true;
            tls = tls || name == "--tls";
            --i;
            continue;
        }
        if (i + 1 >= argc) break;
        if (name == "--clients") clientCounts = ParseList(argv[i + 1]);
        else if (name == "--adds") adds = std::atoi(argv[i + 1]);
        else if (name == "--gap-ms") gapMs = std::atoi(argv[i + 1]);
        else if (name == "--timeout-s") timeoutS = std::atoi(argv[i + 1]);
        else if (name == "--server") server = argv[i + 1];
        else if (name == "--logins") logins = std::atoi(argv[i + 1]);
    }
    if (logins > 0) return RunLogins(std::clamp(logins, 1, 1000), tls);
    adds = std::clamp(adds, 1, 1000);
    timeoutS = std::clamp(timeoutS, 1, 600);
    std::printf("%s protocol%s\n", synced ? "synced" : "older", tls ? " over TLS" : "");
    std::printf("%8s %6s %7s %10s %12s %14s %14s %14s %s\n", "clients", "adds", "gap ms", "time s", "messages/s",
                "deliveries/s", "p99 delay ms", "max delay ms", "result");
    bool clean = true;
    for (int clients : clientCounts) {
        clients = std::clamp(clients, 1, 1000);
        const TRun r = RunLoad(server, clients, adds, gapMs, timeoutS, synced, tls);
        const double seconds = r.ElapsedMs / 1000.0;
        const long long lost = r.Expected - r.Deliveries;
        const bool ok = lost == 0 && r.Merged == 0 && r.Wrong == 0 && r.OutOfOrder == 0;
        std::string result = ok ? "all delivered, none merged"
                                : "lost " + std::to_string(lost) + ", reads merged " + std::to_string(r.Merged) +
                                      ", unreadable " + std::to_string(r.Wrong) + ", out of order " +
                                      std::to_string(r.OutOfOrder);
        if (r.TimedOut) result += " (timed out)";
        clean = clean && ok;
        std::printf("%8d %6d %7d %10.2f %12.1f %14.0f %14.0f %14.0f %s\n", r.Clients, r.Adds, r.GapMs, seconds,
                    r.Clients * r.Adds / seconds, r.Deliveries / seconds, Percentile(r.DelaysMs, 0.99), r.MaxDelayMs,
                    result.c_str());
        std::fflush(stdout);
    }
    return clean ? 0 : 1;
}
