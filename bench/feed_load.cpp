// The calendar feed of the real kuralo-server as a subscribed calendar meets
// it, over loopback: a schedule of N entries, the first GET, then one change
// made through a client of the schedule server and the GET that follows it
// (each to its last byte), a poll answered 304, a gzip GET, and the server's
// peak memory (VmHWM) at the end.
//
//   kuralo_feed_load [--entries 10000,100000] [--changes 20] [--server PATH]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/NetTestUtil.h"

namespace {

// `count` distinct entries as an office's schedule grows: forty people, a
// handful of kinds of absence, ten years of days.
std::string Schedule(int count) {
    // Ten names, each joined with the digit who / 10 (0 to 3), make the forty people, and each run
    // of 40 entries is one day. Days fall in 28-day months and 336-day years and wrap after ten
    // years, so lines stay distinct only below 134,400 entries. Example: i = 85 gives day 2 and
    // who 5, so the line is 2020,2020,01,03,,,[Watanabe0nenkyu], with the kind from (85 / 7) % 4 =
    // 0.
    static const char* const people[] = {"Yamada", "Suzuki", "Sato", "Tanaka", "Ito", "Watanabe", "Nakamura",
                                         "Kobayashi", "Kato", "Yoshida"};
    static const char* const kinds[] = {"nenkyu", "shutcho", "gozen-hankyu", "gogo-hankyu"};
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 40);
    char line[96];
    for (int i = 0; i < count; ++i) {
        const int day = i / 40, who = i % 40;
        std::snprintf(line, sizeof line, "%d,%d,%02d,%02d,,,[%s%d%s]\r\n", 2020 + day / 336 % 10,
                      2020 + day / 336 % 10, 1 + day / 28 % 12, 1 + day % 28, people[who % 10], who / 10,
                      kinds[(i / 7) % 4]);
        text += line;
    }
    return text;
}

// Status, Bytes and Ms stay 0 when the connection or a read times out. Bytes counts body bytes
// only, and Ms is set only once the whole body is in.
struct TReply {
    int Status = 0;
    std::map<std::string, std::string> Headers;  // lower-case names
    qint64 Bytes = 0;
    double Ms = 0;
};

// One request on a fresh connection, read to its last byte.
TReply Get(quint16 port, const std::string& path, const std::string& extra = {}) {
    TReply reply;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000)) return reply;
    // The clock starts once the socket is connected, so Ms runs from writing the request to the
    // last body byte and leaves out the connect.
    QElapsedTimer clock;
    clock.start();
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
    socket.write(request.data(), static_cast<qint64>(request.size()));
    QByteArray head;
    qint64 length = -1;
    while (length < 0) {
        if (!socket.waitForReadyRead(30000)) return reply;
        head += socket.readAll();
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) continue;
        const QList<QByteArray> lines = head.left(end).split('\n');
        // The code sits at bytes 9 to 11 of a status line such as HTTP/1.1 200 OK; trimmed()
        // removes the \r that the split on \n leaves at the end of each line.
        reply.Status = lines.value(0).mid(9, 3).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                reply.Headers[lines[i].left(colon).trimmed().toLower().toStdString()] =
                    lines[i].mid(colon + 1).trimmed().toStdString();
        }
        // A 304 has no body. A reply without Content-Length reads as an empty string and so as 0,
        // and its body is not waited for.
        length = reply.Status == 304 ? 0 : QByteArray::fromStdString(reply.Headers["content-length"]).toLongLong();
        reply.Bytes = head.size() - end - 4;
    }
    while (reply.Bytes < length) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(30000)) return reply;
        reply.Bytes += socket.read(1 << 20).size();
    }
    reply.Ms = double(clock.nsecsElapsed()) / 1e6;
    return reply;
}

// VmHWM is the process's peak resident memory in kB, read from Linux's /proc; -1 when the file or
// the line is missing.
long PeakKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// An even count gives the upper of the two middle values: {1, 2, 3, 4} gives v[2] = 3. An empty
// list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Run(const QString& server, int entries, int changes) {
    QTemporaryDir folder;
    {
        QFile data(folder.filePath(QStringLiteral("schedule.dat")));
        data.open(QIODevice::WriteOnly);
        data.write(QByteArray::fromStdString(Schedule(entries)));
    }
    QProcess process;
    QString log;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { log += process.readAllStandardError(); });
    // Port 0 lets the system choose each port, and the ports are read back from the server's log.
    // The burst limits are set high and the gap to zero, so that no limit slows the run's changes.
    process.start(server, {"--listen", "127.0.0.1:0", "--ics-listen", "127.0.0.1:0", "--data",
                           folder.filePath(QStringLiteral("schedule.dat")), "--sender-burst", "1000000",
                           "--address-burst", "1000000", "--gap-ms", "0"});
    if (!WaitUntil([&] { return log.contains("listening on 127.0.0.1:"); }, 60000)) {
        std::fprintf(stderr, "server did not start:\n%s\n", qPrintable(log));
        std::exit(1);
    }
    // The digits right after text in the log: ...127.0.0.1:40123 ... gives 40123.
    const auto portAfter = [&](const QString& text) {
        const qsizetype at = log.indexOf(text) + text.size();
        qsizetype end = at;
        while (end < log.size() && log[end].isDigit()) ++end;
        return static_cast<quint16>(log.mid(at, end - at).toUInt());
    };
    const quint16 port = portAfter("listening on 127.0.0.1:");
    const quint16 feed = portAfter("calendar feed on http://127.0.0.1:");

    const TReply first = Get(feed, "/schedule.ics");
    // A plain connection to the schedule server, which sends add lines and reads their echoes.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    client.waitForConnected(5000);
    std::vector<double> afterChange, afterChangeGzip;
    TReply last;
    for (int i = 0; i < changes; ++i) {
        // Days 1 to 28 of January 2031, padded to two digits: i = 3 gives
        // 1,,2031,2031,01,04,,,[load3], and i = 9 gives day 10.
        const std::string add = "1,,2031,2031,01," + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28) +
                                ",,,[load" + std::to_string(i) + "]";
        client.write(add.data(), static_cast<qint64>(add.size()));
        QByteArray echo;
        // Waits for this add's echo before the GET, so that the feed is asked after the change.
        // Ten seconds with nothing read ends the wait.
        while (!echo.contains("[load" + QByteArray::number(i) + "]"))
            if (client.waitForReadyRead(10000)) echo += client.readAll();
            else break;
        // Odd changes ask for gzip and even ones do not, so each median covers half of the
        // changes.
        last = Get(feed, "/schedule.ics", i % 2 ? "Accept-Encoding: gzip\r\n" : "");
        (i % 2 ? afterChangeGzip : afterChange).push_back(last.Ms);
    }
    const TReply plain = Get(feed, "/schedule.ics");
    std::vector<double> notModified;
    // The 304 polls run only when the feed gave an ETag.
    if (plain.Headers.count("etag"))
        for (int i = 0; i < 20; ++i)
            notModified.push_back(Get(feed, "/schedule.ics", "If-None-Match: " + plain.Headers.at("etag") + "\r\n").Ms);
    const TReply gzip = Get(feed, "/schedule.ics", "Accept-Encoding: gzip\r\n");
    const long peak = PeakKb(process.processId());
    // The temporary string behind the 304 text lives until printf returns. substr(0, 5) keeps
    // 0.412 of 0.412300, and peak / 1024 turns kB into MB.
    std::printf("%7d entries: first GET %8.1f ms (%lld bytes); GET after a change: median %7.1f ms, max %7.1f ms "
                "(gzip asked: median %7.1f ms, %s %lld bytes); 304: %s; peak memory %ld MB\n",
                entries, first.Ms, static_cast<long long>(first.Bytes), Median(afterChange),
                afterChange.empty() ? 0 : *std::max_element(afterChange.begin(), afterChange.end()),
                Median(afterChangeGzip), gzip.Headers.count("content-encoding") ? "gzip" : "plain",
                static_cast<long long>(gzip.Bytes),
                notModified.empty() ? "none (no ETag)"
                                    : (std::to_string(Median(notModified)).substr(0, 5) + " ms median").c_str(),
                peak / 1024);
    std::fflush(stdout);
    process.terminate();
    process.waitForFinished(10000);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> counts{10000, 100000};
    int changes = 20;
    QString server = KURALO_PROGRAM_DIR "/kuralo-server";
    // Options come in name and value pairs. Unknown names are skipped together with their value,
    // and a last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--entries") {
            counts.clear();
            for (const QByteArray& part : QByteArray(argv[i + 1]).split(',')) counts.push_back(part.toInt());
        } else if (name == "--changes") {
            changes = std::atoi(argv[i + 1]);
        } else if (name == "--server") {
            server = argv[i + 1];
        }
    }
    for (const int n : counts) Run(server, n, changes);
    return 0;
}
