#include "server/IcsFeed.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <map>
#include <QtHttpServer/QHttpServerRequest>
#include <ctime>
#include <deque>
#include <memory>
#include <random>

#include "calendar/DayRules.h"
#include "calendar/HolidayFile.h"
#include "platform/base/Files.h"
#include "server/OfficeAccess.h"
#include "server/PageApi.h"
#include "server/PageLive.h"
#include "server/Tls.h"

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
    if (!ApiBodyTooLarge(std::string_view(head.constData(), static_cast<std::size_t>(head.size())), kMostBody)) return;
    const TFeedAnswer answer = PageJsonError(413, "送られた内容が大きすぎます。");
    std::string bytes = answer.Head();
    for (const auto& part : answer.Body) bytes += *part;
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket->disconnectFromHost();
}

// The feed's listening socket: sets those bounds on each connection before
// the HTTP server takes it (with TLS, before its handshake).
class TFeedListener : public TSocketListener {
public:
    TFeedListener(const TServerTls* tls, QObject* parent) : TSocketListener(tls, true, parent) {}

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

// Writes answers to one connection as its peer takes them: a little ahead
// of what the peer has read, never the whole of a large text at once, and
// answers to requests sent one after another in their order.
class TAnswerSender : public QObject {
public:
    explicit TAnswerSender(QTcpSocket* socket) : QObject(socket), FSocket(socket) {
        connect(socket, &QTcpSocket::bytesWritten, this, &TAnswerSender::Pump);
    }
    static TAnswerSender* Of(QTcpSocket* socket) {
        for (QObject* child : socket->children())
            if (auto* sender = dynamic_cast<TAnswerSender*>(child)) return sender;
        return new TAnswerSender(socket);
    }
    void Queue(const TFeedAnswer& answer) {
        // A peer that asks again and again without reading gets no more.
        if (FAnswers >= kMostAnswers) {
            FSocket->abort();
            return;
        }
        ++FAnswers;
        FParts.push_back(std::make_shared<const std::string>(answer.Head()));
        FParts.insert(FParts.end(), answer.Body.begin(), answer.Body.end());
        FParts.push_back(nullptr);  // the end of one answer
        Pump();
    }

private:
    // Bytes handed to the socket and not yet taken by the peer.
    static constexpr qint64 kAhead = 256 * 1024;
    static constexpr int kMostAnswers = 16;

    void Pump() {
        while (!FParts.empty() && FSocket->bytesToWrite() < kAhead) {
            if (!FParts.front()) {
                --FAnswers;
                FParts.pop_front();
                continue;
            }
            const std::string& part = *FParts.front();
            const auto length = std::min<qint64>(kAhead, static_cast<qint64>(part.size() - FOffset));
            const qint64 written = FSocket->write(part.data() + FOffset, length);
            if (written < 0) return;
            FOffset += static_cast<std::size_t>(written);
            if (FOffset >= part.size()) {
                FParts.pop_front();
                FOffset = 0;
            }
        }
    }

    QTcpSocket* FSocket;
    std::deque<std::shared_ptr<const std::string>> FParts;
    std::size_t FOffset = 0;  // of the first part, written already
    int FAnswers = 0;
};

QByteArray HeaderOf(const QHttpServerRequest& request, const char* name) {
    QByteArray value;
    for (const auto& [key, v] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) value += (value.isEmpty() ? "" : ", ") + v;
    return value;
}

bool HasHeader(const QHttpServerRequest& request, const char* name) {
    for (const auto& header : request.headers())
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

TIcsFeed::TIcsFeed(const TServerOptions& options, const TOfficeSchedule& office,
                   std::function<void(const std::string&)> log, QObject* parent)
    : QAbstractHttpServer(parent), Options(options), Office(office), Log(std::move(log)) {}

void TIcsFeed::Use(TOfficeAccess* access, const TServerTls* tls) {
    Access = access;
    Tls = tls;
}

void TIcsFeed::UseServer(TScheduleServer* server) {
    Server = server;
    if (PageLive) PageLive->UseServer(server);
}

bool TIcsFeed::Start(const std::string& program) {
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
    Service = std::make_unique<TFeedService>(std::move(feed));
    Page = std::make_unique<TWebPage>(Options.PageRokuyo, std::move(holidayLines));
    PageLive = new TPageLive(Office, Access, Tls != nullptr, Log,
                             [this](QTcpSocket* socket, const TFeedAnswer& answer) { Send(socket, answer); }, this);
    PageLive->UseServer(Server);
    Listener = new TFeedListener(Tls, this);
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
    Service->Prepare(Office.Store(), Office.Generation(), std::time(nullptr));
    return true;
}

uint16_t TIcsFeed::Port() const { return Listener ? Listener->serverPort() : 0; }

std::vector<std::string> TIcsFeed::Hosts() const {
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

std::string TIcsFeed::PageAddresses() const {
    std::string text;
    const std::string http = Tls ? "https://" : "http://";
    for (const std::string& host : Hosts())
        text += (text.empty() ? "" : " and ") + http + host + ":" + std::to_string(Port()) + "/";
    return text;
}

std::string TIcsFeed::Addresses() const {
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

void TIcsFeed::Refuse(uint32_t address, const QString& peer) {
    if (RefusedLogged.size() >= kRefusedLogLimit) RefusedLogged.clear();
    if (RefusedLogged.insert(address).second)
        Log("calendar feed: refused " + peer.toStdString() +
            ": not in the allowed networks (logged once per address)");
}

void TIcsFeed::Send(QTcpSocket* socket, const TFeedAnswer& answer) { TAnswerSender::Of(socket)->Queue(answer); }

bool TIcsFeed::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    Answered(socket);
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    bool ok = false;
    const uint32_t address = request.remoteAddress().toIPv4Address(&ok);
    if (!ok || !AddressAllowed(Options.Allow, address)) {
        Refuse(address, request.remoteAddress().toString());
        Send(socket, PlainAnswer(403, head));
        return true;
    }
    if (TPageLive::Serves(request.url().path().toStdString())) {
        PageLive->Handle(request, PageRequestOf(request), socket);
        return true;
    }
    if (Page->Serves(request)) {
        // With accounts the schedule is for those logged in (the page's files are not: they ask for a log-in).
        if (std::optional<TFeedAnswer> refusal = PageLive->MayRead(request, PageRequestOf(request))) {
            Send(socket, *refusal);
            return true;
        }
        Send(socket, Page->Answer(request, Office.Store()));
        return true;
    }
    TFeedRequest r;
    r.Method = request.method() == QHttpServerRequest::Method::Get ? TFeedRequest::Get
               : head                                              ? TFeedRequest::Head
                                                                   : TFeedRequest::Other;
    r.Path = request.url().path().toStdString();
    if (Access && Access->HasAccounts()) {
        // A private schedule: only at an account's secret address.
        if (r.Path == kSchedulePath) {
            Send(socket, PrivateFeedAnswer(head));
            return true;
        }
        if (const std::optional<std::string> token = FeedTokenOf(r.Path)) {
            if (!Access->FeedAccount(*token)) {
                Send(socket, PlainAnswer(404, head));
                return true;
            }
            r.Path = kSchedulePath;
        }
    }
    r.Person = QUrlQuery(request.url()).queryItemValue(QStringLiteral("person"), QUrl::FullyDecoded).toStdString();
    r.AcceptEncoding = HeaderOf(request, "Accept-Encoding").toStdString();
    if (HasHeader(request, "If-None-Match")) r.IfNoneMatch = HeaderOf(request, "If-None-Match").toStdString();
    if (HasHeader(request, "If-Modified-Since"))
        r.IfModifiedSince = HeaderOf(request, "If-Modified-Since").toStdString();
    r.Now = std::time(nullptr);
    Send(socket, Service->Answer(r, Office.Store(), Office.Generation()));
    return true;
}

void TIcsFeed::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    Answered(socket);
    Send(socket, PlainAnswer(404, request.method() == QHttpServerRequest::Method::Head));
}
