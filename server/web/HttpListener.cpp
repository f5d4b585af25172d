#include "server/web/HttpListener.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <ctime>
#include <map>
#include <random>

#include "calendar/HolidayFile.h"
#include "platform/base/Files.h"
#include "server/office/OfficeAccess.h"
#include "server/office/Tls.h"
#include "server/sync/OfficeSchedule.h"
#include "server/web/AnswerSender.h"
#include "server/web/FeedHandler.h"
#include "server/web/LiveEventsHandler.h"
#include "server/web/PageApiHandler.h"
#include "server/web/PageHandler.h"
#include "server/web/PageSession.h"

namespace {

// Addresses remembered as logged: enough for an office's neighbours; past it
// the list starts again, so a scan logs a line now and then, not one a request.
constexpr std::size_t kRefusedLogLimit = 1024;

// What connections can make the server hold: each buffers at most a little
// more than a request needs (a request that does not fit never completes: Qt
// reads a request whole before it parses it), is closed after a minute
// without traffic, and only so many are open at once. A calendar keeps one
// at most.
constexpr qint64 kReadBufferSize = 16 * 1024;
// A body the page's API takes: a change or a log-in is a few hundred bytes.
// One announced larger is refused with its status at once (it could never
// be read whole).
constexpr qint64 kMostBody = 8 * 1024;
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

// A request to the page's API whose head announces a body larger than the
// API takes: its answer now, and the connection closed (the rest is never
// read). Elsewhere a body is simply not read on.
void RefuseOversized(QTcpSocket* socket) {
    const QByteArray head = socket->peek(kReadBufferSize);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 || !head.startsWith("POST /api/")) return;
    for (const QByteArray& line : head.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "content-length") continue;
        bool ok = false;
        const qlonglong length = line.mid(colon + 1).trimmed().toLongLong(&ok);
        if (ok && length <= kMostBody) return;
        SendAnswer(socket, PageJsonError(413, "送られた内容が大きすぎます。"));
        socket->disconnectFromHost();
        return;
    }
}

// The feed's listening socket: sets those bounds on each connection before
// the HTTP server takes it (with TLS, before its handshake).
class TBoundedListener : public TSocketListener {
public:
    TBoundedListener(const TServerTls* tls, QObject* parent) : TSocketListener(tls, true, parent) {}

protected:
    bool Admit(QTcpSocket* socket) override {
        const uint32_t address = socket->peerAddress().toIPv4Address();
        if (Open >= kMaxConnections || PerAddress[address] >= kMaxPerAddress) return false;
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
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { RefuseOversized(socket); });
        connect(socket, &QTcpSocket::bytesWritten, idle, [idle] { idle->start(kIdleMs); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return true;
    }

private:
    int Open = 0;
    std::map<uint32_t, int> PerAddress;
};

// A request came whole: the next one's time starts with its first byte.
void Answered(QTcpSocket* socket) {
    if (auto* deadline = socket->findChild<QTimer*>(kRequestDeadline, Qt::FindDirectChildrenOnly)) deadline->stop();
}

}  // namespace

THttpListener::THttpListener(const TServerOptions& options, const TOfficeSchedule& office,
                             std::function<void(const std::string&)> log, QObject* parent)
    : QAbstractHttpServer(parent), Options(options), Office(office), Log(std::move(log)) {}

THttpListener::~THttpListener() = default;

void THttpListener::Use(TOfficeAccess* access, const TServerTls* tls) {
    Access = access;
    Tls = tls;
}

void THttpListener::UseServer(TScheduleServer* server) {
    Server = server;
    if (LiveEvents) LiveEvents->UseServer(server);
    if (PageApi) PageApi->UseServer(server);
}

bool THttpListener::Start(const std::string& program) {
    TFeedService::TOptions feed;
    feed.Holidays = Options.IcsHolidays;
    // Ids of this run's versions differ from any other run's.
    feed.RunId = (uint64_t(std::random_device()()) << 32) ^ std::random_device()() ^ uint64_t(std::time(nullptr));
    // The page marks the holidays whether or not they are a feed of their own.
    std::vector<std::string> holidayLines = DefaultHolidayLines();
    if (!Options.HolidayFile.empty()) {
        // Named on purpose: a file that is not there is a mistake, not the built-in list.
        if (!FileExists(Options.HolidayFile)) {
            Error = "cannot read the holiday list " + Options.HolidayFile + ": no such file";
            return false;
        }
        const THolidayLines loaded = LoadHolidayLines(Options.HolidayFile);
        if (!loaded.Error.empty()) Log(Options.HolidayFile + ": " + loaded.Error);
        holidayLines = loaded.Lines;
    }
    if (Options.IcsHolidays) feed.HolidayLines = holidayLines;
    PageService = std::make_unique<TPageService>(
        TPageService::TOptions{Options.PageRokuyo, std::move(holidayLines), PageFiles()});
    PageSession = std::make_unique<TPageSession>(Access, Tls != nullptr);
    LiveEvents = new TLiveEventsHandler(*PageSession, Log, this);
    PageApi = new TPageApiHandler(Office, *PageService, *PageSession, *LiveEvents, Log, this);
    auto page = std::make_unique<TPageHandler>(Office, *PageService);
    auto feedHandler = std::make_unique<TFeedHandler>(std::move(feed), Office, Access);
    Feed = feedHandler.get();
    Routes = {LiveEvents, PageApi, page.get(), Feed};
    RoutesOwned.push_back(std::move(page));
    RoutesOwned.push_back(std::move(feedHandler));
    UseServer(Server);
    Listener = new TBoundedListener(Tls, this);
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
            Error.replace(at, 9, Options.HttpListenOption + " ");
        return false;
    }
    bind(Listener);
    // The first build reads and writes every entry: done now, before anyone
    // waits for it, so that a request builds only what changed since.
    Feed->Prepare();
    return true;
}

uint16_t THttpListener::Port() const { return Listener ? Listener->serverPort() : 0; }

std::vector<std::string> THttpListener::Hosts() const {
    std::vector<std::string> hosts;
    if (Options.IcsAddress != 0) {
        hosts.push_back(FormatIPv4(Options.IcsAddress));
    } else {
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                hosts.push_back(a.toString().toStdString());
        if (hosts.empty()) hosts.push_back("127.0.0.1");
    }
    return hosts;
}

std::string THttpListener::PageAddresses() const {
    std::string text;
    const std::string http = Tls ? "https://" : "http://";
    for (const std::string& host : Hosts())
        text += (text.empty() ? "" : " and ") + http + host + ":" + std::to_string(Port()) + "/";
    return text;
}

std::string THttpListener::Addresses() const {
    const std::string port = std::to_string(Port());
    std::string text;
    const std::string http = Tls ? "https:" : "http:";
    const bool secret = Access && Access->HasAccounts();
    for (const std::string& host : Hosts()) {
        const std::string base = "//" + host + ":" + port;
        if (secret) {
            // Each account's own address; the admin shows it with --feed-address.
            text += (text.empty() ? "" : "; ") + http + base + "/feed/TOKEN" + kSchedulePath +
                    " (each account's own address: kuralo-server --feed-address NAME)";
            if (Options.IcsHolidays) text += " and " + http + base + kHolidaysPath;
            continue;
        }
        text += (text.empty() ? "" : "; ") + http + base + kSchedulePath;
        if (Options.IcsHolidays) text += " and " + http + base + kHolidaysPath;
        // webcal:// names plain HTTP: phones take the https:// address as it is.
        if (Tls) continue;
        text += " (subscribe: webcal:" + base + kSchedulePath + ", one person's: webcal:" + base + kSchedulePath +
                "?person=NAME" + (Options.IcsHolidays ? ", holidays: webcal:" + base + kHolidaysPath : "") + ")";
    }
    return text;
}

void THttpListener::Refuse(uint32_t address, const QString& peer) {
    if (RefusedLogged.size() >= kRefusedLogLimit) RefusedLogged.clear();
    if (RefusedLogged.insert(address).second)
        Log("calendar feed: refused " + peer.toStdString() +
            ": not in the allowed networks (logged once per address)");
}


bool THttpListener::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    Answered(socket);
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    bool ok = false;
    const uint32_t address = request.remoteAddress().toIPv4Address(&ok);
    if (!ok || !AddressAllowed(Options.Allow, address)) {
        Refuse(address, request.remoteAddress().toString());
        SendAnswer(socket, PlainAnswer(403, head));
        return true;
    }
    const std::string path = request.url().path().toStdString();
    for (TRoute* route : Routes)
        if (route->Serves(path)) {
            route->Handle(request, socket, makeResponder(request, socket));
            return true;
        }
    SendAnswer(socket, PlainAnswer(404, head));
    return true;
}

void THttpListener::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    Answered(socket);
    SendAnswer(socket, PlainAnswer(404, request.method() == QHttpServerRequest::Method::Head));
}
