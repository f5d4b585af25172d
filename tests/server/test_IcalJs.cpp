// What the program writes for calendars, read by a parser nobody here wrote:
// ical.js (Thunderbird's), run with Node.js, reads the export and every form
// of the real server's feed as libical reads them, event for event.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <map>
#include <string>
#include <vector>

#include "platform/base/Files.h"
#include "schedule/Export.h"
#include "tests/NetTestUtil.h"
#include "tests/TestUtil.h"
#include "tests/server/Gunzip.h"
#include "tests/server/ServerProcess.h"

namespace {

// One event as each parser reports it; the defaulted == compares every field, so both readers must
// agree on the very text of start and end (a date such as "00010101"), not only on the moment they
// name.
struct TReadEvent {
    std::string Uid, Start, End, Summary, Transp;
    bool AllDay = false;
    bool operator==(const TReadEvent&) const = default;
};

// Lets gtest print an event when a comparison fails, showing uid, span, summary, transparency and
// whether it is all day.
std::ostream& operator<<(std::ostream& out, const TReadEvent& e) {
    return out << e.Uid << " " << e.Start << "-" << e.End << " " << e.Summary << " " << e.Transp << (e.AllDay ? " all day" : "");
}

// Parses the whole text at once and walks its VEVENTs in file order, which the comparison with
// ical.js depends on; an X-LIC-ERROR property on an event marks a line libical could not read, so
// its presence fails the test even though parsing went on.
std::vector<TReadEvent> ReadWithLibical(const std::string& text) {
    std::vector<TReadEvent> events;
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    EXPECT_NE(calendar, nullptr);
    // A text libical cannot parse at all gives no events, after the check above has already
    // failed.
    if (!calendar) return events;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        EXPECT_EQ(icalcomponent_get_first_property(e, ICAL_XLICERROR_PROPERTY), nullptr)
            << icalcomponent_as_ical_string(e);
        const icaltimetype start = icalcomponent_get_dtstart(e);
        icaltimetype end = icalcomponent_get_dtend(e);  // one day when there is none
        icalproperty* transp = icalcomponent_get_first_property(e, ICAL_TRANSP_PROPERTY);
        // Transp is left empty when the event has no TRANSP property; AllDay is taken from the
        // start alone, never from the end.
        events.push_back({icalcomponent_get_uid(e), icaltime_as_ical_string(start), icaltime_as_ical_string(end),
                          icalcomponent_get_summary(e),
                          transp ? icalproperty_get_value_as_string(transp) : "", start.is_date == 1});
    }
    // Each string was copied into the vector's std::string fields before this point, so freeing
    // the calendar leaves the collected events intact.
    icalcomponent_free(calendar);
    return events;
}

// Every file read by ical.js: its events, file by file.
std::map<std::string, std::vector<TReadEvent>> ReadWithIcalJs(const std::vector<std::string>& files) {
    // The script gets the ical.js folder and then every path, and prints one JSON line per file
    // with its path and its events (uid, start, end, summary, transp, allDay); a single run reads
    // all the files.
    QProcess node;
    QStringList args{QString(KURALO_SOURCE_DIR "/tests/icaljs/parse.mjs"), QString(KURALO_ICALJS_DIR)};
    for (const std::string& f : files) args << QString::fromStdString(f);
    node.start(QString(KURALO_NODE), args);
    EXPECT_TRUE(node.waitForFinished(60000)) << "node did not end";
    const QByteArray output = node.readAllStandardOutput();
    // On a non-zero exit both standard output and standard error appear in the failure message.
    EXPECT_EQ(node.exitCode(), 0) << output.toStdString() << node.readAllStandardError().toStdString();
    std::map<std::string, std::vector<TReadEvent>> read;
    // Splitting on newlines leaves an empty last piece after the final newline; it is skipped.
    for (const QByteArray& line : output.split('\n')) {
        if (line.isEmpty()) continue;
        const QJsonObject file = QJsonDocument::fromJson(line).object();
        // Indexing with [] creates the file's entry even when it has no events, so the caller's
        // find still succeeds and the empty list is what gets compared.
        auto& events = read[file["file"].toString().toStdString()];
        for (const QJsonValue& v : file["events"].toArray()) {
            const QJsonObject e = v.toObject();
            events.push_back({e["uid"].toString().toStdString(), e["start"].toString().toStdString(),
                              e["end"].toString().toStdString(), e["summary"].toString().toStdString(),
                              e["transp"].toString().toStdString(), e["allDay"].toBool()});
        }
    }
    return read;
}

// One GET on its own connection, the body whole (by Content-Length).
std::string Get(quint16 port, const std::string& path, const std::string& headers = "") {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000)) return {};
    // The caller's extra headers must each end in \r\n; the blank line that ends the head is added
    // here.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    socket.write(request.data(), static_cast<qint64>(request.size()));
    std::string data;
    std::size_t end = std::string::npos, length = 0;
    // Reads until the head is complete and the body holds length bytes; any five-second silence
    // returns an empty string, which the test treats as a failed fetch.
    while (end == std::string::npos || data.size() < end + 4 + length) {
        if (!socket.waitForReadyRead(5000)) return {};
        data += socket.readAll().toStdString();
        if (end == std::string::npos && (end = data.find("\r\n\r\n")) != std::string::npos) {
            // The search is case-sensitive and counts only when it lands before the blank line;
            // npos is always greater than end, so a missing header means a body of 0. Example: a
            // head ending at 100 with the header at 40 reads the number from 56 on.
            const std::size_t at = data.find("Content-Length: ");
            length = at < end ? std::stoul(data.substr(at + 16)) : 0;
        }
    }
    return data.substr(end + 4, length);
}

TEST(IcalJs, ReadsTheExportAndTheFeedAsLibicalDoes) {
    TempFolder tmp;
    std::string schedule = ReadWholeFile(KURALO_TEST_DATA "/ical/own-schedule.dat");
    // Dates at the far ends of the range and one past them, plus a long line full of punctuation
    // that must survive line folding.
    for (const char8_t* line : {u8"1,1,01,01,,,[最初の日]", u8"3000,3000,12,31,,,[最後の日]", u8"3001,3001,01,01,,,[先]",
                                u8"2026,2026,02,01,,,[とても長い予定の説明がここに続きます。折り返しても文字が壊れないこと、句読点も；記号も]"})
        schedule += S(line) + "\r\n";
    WriteFileAtomic(tmp.File("yotei.dat"), schedule);
    std::map<std::string, std::string> files;  // name: text
    ExportScheduleFile(tmp.File("yotei.dat"), tmp.File("export.ics"), TExportFormat::ICalendar, 1000000000);
    files["export.ics"] = ReadWholeFile(tmp.File("export.ics"));

    ServerProcess server;
    ASSERT_TRUE(server.StartWith(schedule, {"--ics-listen", "127.0.0.1:0", "--ics-holidays"}))
        << server.Log.toStdString();
    files["feed.ics"] = Get(server.IcsPort, "/schedule.ics");
    // The gzip answer is unpacked first, so both parsers read the same plain text as for the other
    // files.
    files["feed-gzip.ics"] = Gunzip(Get(server.IcsPort, "/schedule.ics", "Accept-Encoding: gzip\r\n"));
    files["person.ics"] = Get(server.IcsPort, "/schedule.ics?person=%E5%B1%B1%E7%94%B0");
    files["holidays.ics"] = Get(server.IcsPort, "/holidays.ics");

    // Each text is saved under its own name so that one node run reads them all.
    std::vector<std::string> paths;
    for (const auto& [name, text] : files) {
        ASSERT_FALSE(text.empty()) << name;
        WriteFileAtomic(tmp.File(name), text);
        paths.push_back(tmp.File(name));
    }
    const auto read = ReadWithIcalJs(paths);
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        // The lookup uses the full path, since the script reports each file by the path it was
        // given.
        const auto byIcalJs = read.find(tmp.File(name));
        ASSERT_NE(byIcalJs, read.end());
        const auto byLibical = ReadWithLibical(text);
        EXPECT_EQ(byIcalJs->second, byLibical);
        EXPECT_FALSE(byLibical.empty());
        for (const TReadEvent& e : byLibical) EXPECT_TRUE(e.AllDay) << e;
    }
    // The years at both ends are dates to both; the entry beyond 3000 is in no file.
    const auto& exported = read.at(tmp.File("export.ics"));
    EXPECT_EQ(exported.front().Start, "00010101");
    EXPECT_EQ(exported.front().Summary, "[最初の日]");
    EXPECT_EQ(exported.back().Start, "30001231");
    EXPECT_EQ(exported.back().End, "30010101");
    EXPECT_EQ(exported.size(), 16u);
    // The feed holds the export's events, in either form.
    EXPECT_EQ(read.at(tmp.File("feed.ics")), exported);
    EXPECT_EQ(read.at(tmp.File("feed-gzip.ics")), exported);
    EXPECT_EQ(read.at(tmp.File("person.ics")).size(), 2u);  // 山田年休, twice
}

}  // namespace
