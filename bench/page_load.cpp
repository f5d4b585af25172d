// The page's live updates on the real kuralo-server, over loopback: a
// schedule of N entries, P open pages (event streams, ten from each of
// several loopback addresses, as the listener's per-address limit allows),
// and C changes sent one after another as a page sends them (POST
// /api/entries). Reports the time from a change's send to its event at each
// page (median, 99th percentile, worst), and what the server's memory
// (VmRSS) grew by per open page.
//
//   kuralo_page_load [--entries 100000] [--pages 100] [--changes 50] [--server PATH]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/SampleSchedule.h"
#include "tests/NetTestUtil.h"

namespace {

// Current resident memory in kB, read from Linux's /proc; -1 when the file or the line is missing.
long RssKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Takes index p times the count, capped at the last: 0.5 of 4 values gives v[2], and 1.0 gives the
// largest.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Text gathers everything the stream has sent, the response header included, and only grows.
struct TPage {
    QTcpSocket Socket;
    QByteArray Text;
};

// The page lives on the heap because the readyRead handler keeps a raw pointer to it. Binding to
// from before connecting gives each page its own source address.
std::unique_ptr<TPage> OpenPage(quint16 port, const QString& from) {
    auto page = std::make_unique<TPage>();
    TPage* p = page.get();
    QObject::connect(&p->Socket, &QTcpSocket::readyRead, [p] { p->Text += p->Socket.readAll(); });
    p->Socket.bind(QHostAddress(from));
    p->Socket.connectToHost(QHostAddress::LocalHost, port);
    const QByteArray request = "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nAccept: text/event-stream\r\nSec-Fetch-Site: same-origin\r\n\r\n";
    p->Socket.write(request);
    return page;
}

// One change as the page sends it, on a connection of its own.
void Post(quint16 port, int n) {
    // The socket frees itself through deleteLater once a read holds the end of the reply header.
    auto* connection = new QTcpSocket;
    QTcpSocket& socket = *connection;
    // The answer (a few hundred bytes, once journalled) ends it: the
    // listener keeps a connection open for more, and limits them per address.
    QObject::connect(connection, &QTcpSocket::readyRead, connection, [connection] {
        if (connection->readAll().contains("\r\n\r\n")) {
            connection->close();
            connection->deleteLater();
        }
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Days are padded as in the feed load: n = 3 gives 2031-01-04, and n = 9 gives 2031-01-10.
    const QByteArray body = "{\"action\":\"add\",\"person\":\"load\",\"text\":\"" + QByteArray::number(n) +
                            "\",\"from\":\"2031-01-" + (n % 28 < 9 ? "0" : "") + QByteArray::number(1 + n % 28) + "\"}";
    // The Origin names the same host and port the request goes to.
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(port);
    socket.write("POST /api/entries HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nOrigin: " + origin +
                 "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
}

void Run(const QString& server, int entries, int pages, int changes) {
    QTemporaryDir folder;
    {
        TScheduleStore store;
        FillStore(store, entries);
        QFile data(folder.filePath(QStringLiteral("schedule.dat")));
        data.open(QIODevice::WriteOnly);
        for (int i = 0; i < store.Count(); ++i) data.write(QByteArray::fromStdString(store.Strings(i)) + "\r\n");
    }
    QProcess process;
    QString log;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { log += process.readAllStandardError(); });
    process.start(server, {"--listen", "127.0.0.1:0", "--http-listen", "127.0.0.1:0", "--data",
                           folder.filePath(QStringLiteral("schedule.dat")), "--sender-burst", "1000000",
                           "--address-burst", "1000000", "--gap-ms", "0"});
    if (!WaitUntil([&] { return log.contains("listening on 127.0.0.1:"); }, 60000)) {
        std::fprintf(stderr, "server did not start:\n%s\n", qPrintable(log));
        std::exit(1);
    }
    const QString mark = "web page on http://127.0.0.1:";
    const qsizetype at = log.indexOf(mark) + mark.size();
    const quint16 port = static_cast<quint16>(log.mid(at, log.indexOf('/', at) - at).toUInt());

    // Warmed up: one page and one change before anything is measured.
    {
        std::unique_ptr<TPage> warm = OpenPage(port, QStringLiteral("127.0.0.1"));
        WaitUntil([&] { return warm->Text.contains("event: hello"); }, 10000);
        // The warm-up change carries seq 1, so the measured changes carry seq 2 onward (c + 2
        // below). The warm page closes at the end of the block, before memory is read.
        Post(port, 9999);
        WaitUntil([&] { return warm->Text.contains("\"seq\":1,"); }, 10000);
    }
    // Runs the event loop for 300 ms with nothing to wait for, so the server settles before memory
    // is read.
    WaitUntil([] { return false; }, 300);
    const long before = RssKb(process.processId());
    std::vector<std::unique_ptr<TPage>> open;
    for (int i = 0; i < pages; ++i)
        open.push_back(OpenPage(port, QStringLiteral("127.1.%1.%2").arg(i / 10).arg(1 + i % 10)));
    if (!WaitUntil([&] { return std::all_of(open.begin(), open.end(), [](const auto& p) {
                            return p->Text.contains("event: hello");
                        }); }, 30000)) {
        std::fprintf(stderr, "not every page got its stream:\n%s\n", qPrintable(log.right(2000)));
        std::exit(1);
    }
    WaitUntil([] { return false; }, 300);
    const long after = RssKb(process.processId());

    std::vector<double> latencies;
    QElapsedTimer clock;
    for (int c = 0; c < changes; ++c) {
        // The trailing comma keeps seq 2 from matching seq 20.
        const QByteArray seq = "\"seq\":" + QByteArray::number(c + 2) + ",";
        // got marks the pages already counted, because Text keeps every earlier event and
        // contains() would match again.
        std::vector<bool> got(open.size(), false);
        std::size_t arrived = 0;
        std::vector<QMetaObject::Connection> watches;
        // The clock restarts just before the post, so each latency includes connecting and sending
        // it.
        clock.start();
        for (std::size_t i = 0; i < open.size(); ++i)
            watches.push_back(QObject::connect(&open[i]->Socket, &QTcpSocket::readyRead, [&, i] {
                if (!got[i] && open[i]->Text.contains(seq)) {
                    got[i] = true;
                    ++arrived;
                    latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
                }
            }));
        Post(port, c);
        // Pages still missing after 10 s are reported below and add no latency.
        WaitUntil([&] { return arrived == open.size(); }, 10000);
        // Disconnected because the handlers refer to this change's locals.
        for (const auto& w : watches) QObject::disconnect(w);
        if (arrived != open.size()) std::fprintf(stderr, "change %d reached %zu of %zu pages\n", c, arrived, open.size());
    }
    std::printf("%7d entries, %d open pages, %d changes: a change at every page: median %.1f ms, p99 %.1f ms, "
                "worst %.1f ms; memory %ld KiB with no page, %ld KiB with %d (%.1f KiB a page)\n",
                entries, pages, changes, Percentile(latencies, 0.5), Percentile(latencies, 0.99),
                Percentile(latencies, 1.0), before, after, pages, double(after - before) / pages);
    std::fflush(stdout);
    // The pages close before the server stops.
    open.clear();
    process.terminate();
    process.waitForFinished(10000);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int entries = 100000, pages = 100, changes = 50;
    QString server = KURALO_PROGRAM_DIR "/kuralo-server";
    // Options come in name and value pairs; unknown names are skipped together with their value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--entries") entries = std::atoi(argv[i + 1]);
        else if (name == "--pages") pages = std::atoi(argv[i + 1]);
        else if (name == "--changes") changes = std::atoi(argv[i + 1]);
        else if (name == "--server") server = argv[i + 1];
    }
    Run(server, entries, pages, changes);
    return 0;
}
