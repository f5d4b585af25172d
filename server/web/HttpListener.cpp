#include "server/web/HttpListener.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <ctime>
#include <map>
#include <optional>
#include <set>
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
#include "server/web/PageHttp.h"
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

// What the listener knows of one connection: a child of its socket, so it
// goes with the socket whatever else is connected to the socket's signals.
constexpr const char* kConnectionState = "connection state";
class TConnectionState : public QObject {
public:
    TConnectionState(QTcpSocket* socket, uint32_t address) : QObject(socket), Address(address) {
        setObjectName(kConnectionState);
        Quiet.start();
    }
    QTcpSocket* Socket() const { return static_cast<QTcpSocket*>(parent()); }
    const uint32_t Address;
    QElapsedTimer Quiet;       // since its last byte either way
    bool SentAny = false;      // a byte of a request came
    bool HeadChecked = false;  // the head of the request on its way was looked at
    bool Refused = false;      // answered and closing: nothing more of it is read
};

TConnectionState* StateOf(QTcpSocket* socket) {
    return socket->findChild<TConnectionState*>(kConnectionState, Qt::FindDirectChildrenOnly);
}

// Answers a request the listener refuses before any route sees it, and
// closes the connection once the answer is out; nothing more of it is read.
void RefuseAndClose(QTcpSocket* socket, TFeedAnswer answer) {
    if (TConnectionState* state = StateOf(socket)) {
        if (state->Refused) return;
        state->Refused = true;
    }
    socket->readAll();
    answer.Headers.emplace_back("Connection", "close");
    SendAnswer(socket, answer);
    socket->disconnectFromHost();
}

// The head of a request, looked at before the HTTP server reads it: a body
// whose length two headers tell differently (Content-Length beside
// Transfer-Encoding, or two lengths) is no request (a proxy in front may
// read it the other way), and one larger than the page's API takes could
// never be read whole. Either is answered once, and the connection closed.
void CheckHead(QTcpSocket* socket, TConnectionState& state) {
    if (state.Refused) {
        socket->readAll();  // none of it reaches the parser
        return;
    }
    if (state.HeadChecked) return;
    const QByteArray peeked = socket->peek(kReadBufferSize);
    const qsizetype end = peeked.indexOf("\r\n\r\n");
    if (end < 0) return;
    state.HeadChecked = true;
    std::set<qlonglong> lengths;
    bool chunked = false, unreadable = false;
    const QList<QByteArray> lines = peeked.left(end).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        if (name == "transfer-encoding") chunked = true;
        if (name != "content-length") continue;
        for (const QByteArray& item : lines[i].mid(colon + 1).split(',')) {
            bool ok = false;
            const qlonglong length = item.trimmed().toLongLong(&ok);
            if (!ok || length < 0) unreadable = true;
            else lengths.insert(length);
        }
    }
    if (unreadable || lengths.size() > 1 || (chunked && !lengths.empty()))
        RefuseAndClose(socket, PlainAnswer(400, false));
    else if (ApiBodyTooLarge(std::string_view(peeked.constData(), static_cast<std::size_t>(peeked.size())), kMostBody))
        RefuseAndClose(socket, PageJsonError(413, "送られた内容が大きすぎます。"));
}

// The feed's listening socket: sets those bounds on each connection before
// the HTTP server takes it (with TLS, before its handshake). When it or an
// address is full, a connection that has sent nothing for a while, or been
// quiet for the yield time (the shorter of --idle-timeout-ms and 10 s),
// gives its place up to the newcomer, one that never sent anything first;
// a live stream, or one with an answer on its way, keeps it.
class TBoundedListener : public TSocketListener {
public:
    TBoundedListener(const TServerTls* tls, int yieldMs, QObject* parent)
        : TSocketListener(tls, true, parent), YieldMs(yieldMs) {}

protected:
    bool Admit(QTcpSocket* socket) override {
        const uint32_t address = socket->peerAddress().toIPv4Address();
        const auto own = PerAddress.find(address);
        if (own != PerAddress.end() && own->second >= kMaxPerAddress && !MakeRoom(address)) return false;
        if (Open >= kMaxConnections && !MakeRoom(std::nullopt)) return false;
        socket->setReadBufferSize(kReadBufferSize);
        ++Open;
        ++PerAddress[address];
        auto* state = new TConnectionState(socket, address);
        States.insert(state);
        connect(state, &QObject::destroyed, this, [this, state, address] { Forget(state, address); });
        // Connected before the HTTP server's own reader: what it refuses never reaches it.
        connect(socket, &QTcpSocket::readyRead, state, [state] {
            state->SentAny = true;
            state->Quiet.restart();
        });
        connect(socket, &QTcpSocket::bytesWritten, state, [state] { state->Quiet.restart(); });
        QTimer* idle = Closer(socket, "idle");
        idle->start(kIdleMs);
        QTimer* deadline = Closer(socket, kRequestDeadline);
        // Connected before the HTTP server's own reader, so the deadline runs
        // from the first byte of a request; its answer stops it (Answered).
        connect(socket, &QTcpSocket::readyRead, deadline, [deadline] {
            if (!deadline->isActive()) deadline->start(kRequestMs);
        });
        connect(socket, &QTcpSocket::readyRead, idle, [idle] { idle->start(kIdleMs); });
        connect(socket, &QTcpSocket::readyRead, state, [socket, state] { CheckHead(socket, *state); });
        connect(socket, &QTcpSocket::bytesWritten, idle, [idle] { idle->start(kIdleMs); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return true;
    }

private:
    void Forget(TConnectionState* state, uint32_t address) {
        if (States.erase(state) == 0) return;
        --Open;
        if (--PerAddress[address] == 0) PerAddress.erase(address);
    }
    // Closes the connection that yields its place (of this address, or of
    // any); false when none may.
    bool MakeRoom(std::optional<uint32_t> address) {
        TConnectionState* yielding = nullptr;
        qint64 longest = 0;
        for (TConnectionState* c : States) {
            QTcpSocket* socket = c->Socket();
            if ((address && c->Address != *address) || socket->property(kStreamProperty).toBool() ||
                socket->bytesToWrite() > 0 || !AnswersSent(socket))
                continue;
            const qint64 quiet = c->Quiet.elapsed();
            if (quiet < (c->SentAny ? YieldMs : YieldMs / 5)) continue;
            if (!yielding || std::pair(c->SentAny, -quiet) < std::pair(yielding->SentAny, -longest)) {
                yielding = c;
                longest = quiet;
            }
        }
        if (!yielding) return false;
        QTcpSocket* socket = yielding->Socket();
        Forget(yielding, yielding->Address);  // its place is the newcomer's now
        socket->abort();
        socket->deleteLater();
        return true;
    }

    const int YieldMs;
    int Open = 0;
    std::map<uint32_t, int> PerAddress;
    std::set<TConnectionState*> States;
};

// A request came whole: the next one's time starts with its first byte.
void Answered(QTcpSocket* socket) {
    if (auto* deadline = socket->findChild<QTimer*>(kRequestDeadline, Qt::FindDirectChildrenOnly)) deadline->stop();
    if (TConnectionState* state = StateOf(socket)) state->HeadChecked = false;
}

// Connections yield their place after this long quiet at most.
constexpr int kMostYieldMs = 10000;
// The machine's own names and addresses are asked again at most this often.
constexpr int64_t kNamesMs = 60000;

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
    Listener = new TBoundedListener(Tls, std::min(Options.IdleTimeoutMs, kMostYieldMs), this);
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
    LearnNames();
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


void THttpListener::LearnNames() {
    Names = {"localhost", "127.0.0.1", "::1"};
    if (Options.IcsAddress != 0) Names.insert(FormatIPv4(Options.IcsAddress));
    Names.insert(QHostInfo::localHostName().toLower().toStdString());
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        QHostAddress plain = address;
        plain.setScopeId({});
        Names.insert(plain.toString().toLower().toStdString());
    }
    if (Tls) Names.insert(Tls->Names().begin(), Tls->Names().end());
    Names.insert(Options.HttpNames.begin(), Options.HttpNames.end());
    NamesLearnt.start();
}

bool THttpListener::NamesThisServer(const QHttpServerRequest& request) {
    // No browser leaves Host out: what does is no page of another site.
    if (!HasHeader(request, "Host")) return true;
    const std::optional<std::string> host = HostOfHeader(HeaderOf(request, "Host"));
    if (!host) return false;
    if (Names.contains(*host)) return true;
    // The machine may have a new address since.
    if (NamesLearnt.isValid() && NamesLearnt.elapsed() < kNamesMs) return false;
    LearnNames();
    return Names.contains(*host);
}

bool THttpListener::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    Answered(socket);
    if (TConnectionState* state = StateOf(socket); state && state->Refused) return true;
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    bool ok = false;
    const uint32_t address = request.remoteAddress().toIPv4Address(&ok);
    if (!ok || !AddressAllowed(Options.Allow, address)) {
        Refuse(address, request.remoteAddress().toString());
        SendAnswer(socket, PlainAnswer(403, head));
        return true;
    }
    // A page of another site whose name was made to point here (DNS
    // rebinding) names its own host: it gets nothing of this server.
    if (!NamesThisServer(request)) {
        RefuseAndClose(socket, PlainAnswer(421, head));
        return true;
    }
    // Requests sent one behind another pass the head check unseen.
    if (HasHeader(request, "Transfer-Encoding") && HasHeader(request, "Content-Length")) {
        RefuseAndClose(socket, PlainAnswer(400, head));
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
    if (TConnectionState* state = StateOf(socket); state && state->Refused) return;
    SendAnswer(socket, PlainAnswer(404, request.method() == QHttpServerRequest::Method::Head));
}
