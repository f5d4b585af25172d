#include "server/IcsFeed.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <map>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <ctime>
#include <memory>

#include "calendar/DayRules.h"
#include "calendar/HolidayFile.h"
#include "platform/base/Files.h"
#include "schedule/Export.h"

namespace {

using TStatus = QHttpServerResponder::StatusCode;

constexpr const char* kSchedulePath = "/schedule.ics";
constexpr const char* kHolidaysPath = "/holidays.ics";
// Addresses remembered as logged: enough for an office's neighbours; past it
// the list starts again, so a scan logs a line now and then, not one a request.
constexpr std::size_t kRefusedLogLimit = 1024;

// What connections can make the server hold: each buffers at most a little
// more than a request needs (a request that does not fit never completes: Qt
// reads a request whole before it parses it), is closed after a minute
// without traffic, and only so many are open at once. A calendar keeps one
// at most.
constexpr qint64 kReadBufferSize = 16 * 1024;
constexpr int kIdleMs = 60000;
// A request must be whole within this long of its first byte, however
// slowly it comes: a head sent a few bytes at a time holds no place for long.
constexpr int kRequestMs = 10000;
constexpr const char* kRequestDeadline = "request deadline";
constexpr int kMaxConnections = 128;
// So that one machine cannot take every place.
constexpr int kMaxPerAddress = 16;

// A timer that closes the connection when it runs out.
QTimer* Closer(QTcpSocket* socket, const char* name) {
    auto* timer = new QTimer(socket);
    timer->setObjectName(name);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    return timer;
}

// The feed's listening socket: sets those bounds on each connection before
// the HTTP server takes it.
class TFeedListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        const bool made = socket->setSocketDescriptor(descriptor);
        const uint32_t address = made ? socket->peerAddress().toIPv4Address() : 0;
        if (!made || Open >= kMaxConnections || PerAddress[address] >= kMaxPerAddress) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        socket->setReadBufferSize(kReadBufferSize);
        // Counted by a child, which goes with the socket whatever else is
        // connected to the socket's signals or taken off them.
        ++Open;
        ++PerAddress[address];
        auto* count = new QObject(socket);
        connect(count, &QObject::destroyed, this, [this, address] {
            --Open;
            if (--PerAddress[address] == 0) PerAddress.erase(address);
        });
        QTimer* idle = Closer(socket, "idle");
        idle->start(kIdleMs);
        QTimer* deadline = Closer(socket, kRequestDeadline);
        // Connected before the HTTP server's own reader, so the deadline runs
        // from the first byte of a request; its answer stops it (Answered).
        connect(socket, &QTcpSocket::readyRead, deadline, [deadline] {
            if (!deadline->isActive()) deadline->start(kRequestMs);
        });
        connect(socket, &QTcpSocket::readyRead, idle, [idle] { idle->start(kIdleMs); });
        connect(socket, &QTcpSocket::bytesWritten, idle, [idle] { idle->start(kIdleMs); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        addPendingConnection(socket);
    }

private:
    int Open = 0;
    std::map<uint32_t, int> PerAddress;
};

// A request came whole: the next one's time starts with its first byte.
void Answered(QTcpSocket* socket) {
    if (auto* deadline = socket->findChild<QTimer*>(kRequestDeadline, Qt::FindDirectChildrenOnly)) deadline->stop();
}

int ThisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// An answer: its head, and its body unless the request was HEAD (the head
// then ends with the empty line alone).
void Answer(QHttpServerResponder& responder, const QHttpServerRequest& request, TStatus status,
            const QByteArray& type, const QByteArray& body) {
    responder.writeStatusLine(status);
    if (status == TStatus::MethodNotAllowed) responder.writeHeader("Allow", "GET, HEAD");
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    // Subscribed calendars should come back for the schedule as it is now.
    if (status == TStatus::Ok) responder.writeHeader("Cache-Control", "no-cache");
    if (request.method() == QHttpServerRequest::Method::Head) responder.writeBody("", 0);
    else responder.writeBody(body);
}

// An answer that is only its status, in words for a person who opens the
// address in a browser.
void Refusal(QHttpServerResponder& responder, const QHttpServerRequest& request, TStatus status,
             const char* text) {
    Answer(responder, request, status, "text/plain; charset=utf-8", QByteArray(text) + "\n");
}

}  // namespace

TIcsFeed::TIcsFeed(const TServerOptions& options, const TOfficeSchedule& office,
                   std::function<void(const std::string&)> log, QObject* parent)
    : QAbstractHttpServer(parent), Options(options), Office(office), Log(std::move(log)),
      ScheduleFeed(TCalendarHead{"くらろん！ 予定", "kuralo"}) {}

bool TIcsFeed::Start(const std::string& program) {
    if (Options.IcsHolidays) {
        if (Options.HolidayFile.empty()) {
            HolidayLines = DefaultHolidayLines();
        } else {
            // Named on purpose: a file that is not there is a mistake, not the built-in list.
            if (!FileExists(Options.HolidayFile)) {
                Error = "cannot read the holiday list " + Options.HolidayFile + ": no such file";
                return false;
            }
            const THolidayLines loaded = LoadHolidayLines(Options.HolidayFile);
            if (!loaded.Error.empty()) Log(Options.HolidayFile + ": " + loaded.Error);
            HolidayLines = loaded.Lines;
        }
    }
    Listener = new TFeedListener(this);
    if (!Listener->listen(QHostAddress(Options.IcsAddress), Options.IcsPort)) {
        TBindFailure failure = TBindFailure::Other;
        switch (Listener->serverError()) {
        case QAbstractSocket::SocketAccessError: failure = TBindFailure::AccessDenied; break;
        case QAbstractSocket::AddressInUseError: failure = TBindFailure::AddressInUse; break;
        case QAbstractSocket::SocketAddressNotAvailableError: failure = TBindFailure::AddressNotAvailable; break;
        default: break;
        }
        Error = "calendar feed: " + BindFailureMessage(failure, Options.IcsAddress, Options.IcsPort, program,
                                                       Listener->errorString().toStdString());
        // The advice names the schedule server's option; this port is the feed's.
        for (std::size_t at; (at = Error.find("--listen ")) != std::string::npos;)
            Error.replace(at, 9, "--ics-listen ");
        return false;
    }
    bind(Listener);
    // The first build reads and writes every entry: done now, before anyone
    // waits for it, so that a request builds only what changed since.
    ScheduleText();
    return true;
}

uint16_t TIcsFeed::Port() const { return Listener ? Listener->serverPort() : 0; }

const QByteArray& TIcsFeed::ScheduleText() {
    if (!Schedule.Built || Schedule.Key != Office.Generation()) {
        const std::string text = ScheduleFeed.Build(Office.Store(), std::time(nullptr));
        Schedule = {true, Office.Generation(), QByteArray(text.data(), static_cast<qsizetype>(text.size()))};
    }
    return Schedule.Text;
}

const QByteArray& TIcsFeed::HolidayText() {
    const int year = ThisYear();
    if (!Holidays.Built || Holidays.Key != static_cast<uint64_t>(year)) {
        const std::string text = ScheduleICalendar(HolidayEntries(HolidayLines, year - 1, year + 3),
                                                   std::time(nullptr), {"祝日", "holidays.kuralo"});
        Holidays = {true, static_cast<uint64_t>(year), QByteArray(text.data(), static_cast<qsizetype>(text.size()))};
    }
    return Holidays.Text;
}

void TIcsFeed::Refuse(uint32_t address, const QString& peer) {
    if (RefusedLogged.size() >= kRefusedLogLimit) RefusedLogged.clear();
    if (RefusedLogged.insert(address).second)
        Log("calendar feed: refused " + peer.toStdString() +
            ": not in the allowed networks (logged once per address)");
}

bool TIcsFeed::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    Answered(socket);
    QHttpServerResponder responder = makeResponder(request, socket);
    bool ok = false;
    const uint32_t address = request.remoteAddress().toIPv4Address(&ok);
    if (!ok || !AddressAllowed(Options.Allow, address)) {
        Refuse(address, request.remoteAddress().toString());
        Refusal(responder, request, TStatus::Forbidden, "Forbidden");
        return true;
    }
    const QString path = request.url().path();
    const bool schedule = path == QLatin1String(kSchedulePath);
    const bool holidays = Options.IcsHolidays && path == QLatin1String(kHolidaysPath);
    if (!schedule && !holidays) {
        Refusal(responder, request, TStatus::NotFound, "Not Found");
        return true;
    }
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        Refusal(responder, request, TStatus::MethodNotAllowed, "Method Not Allowed");
        return true;
    }
    Answer(responder, request, TStatus::Ok, "text/calendar; charset=utf-8",
           schedule ? ScheduleText() : HolidayText());
    return true;
}

void TIcsFeed::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    Answered(socket);
    QHttpServerResponder responder = makeResponder(request, socket);
    Refusal(responder, request, TStatus::NotFound, "Not Found");
}
