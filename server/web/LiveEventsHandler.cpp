#include "server/web/LiveEventsHandler.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <charconv>
#include <utility>

#include "net/SyncProtocol.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "server/office/OfficeAccess.h"
#include "server/office/Tls.h"
#include "server/sync/ScheduleServer.h"
#include "server/web/AnswerSender.h"
#include "server/web/PageHttp.h"
#include "server/web/PageSession.h"

namespace {

// How soon a page that lost its stream asks again.
constexpr int kRetryMs = 2000;

// The list line of an entry line, for the page (UTF-8); "" where it has none.
QString ListLineText(const std::string& entryLine) {
    const std::optional<std::string> line = ListLineOf(entryLine);
    return line ? QString::fromStdString(SjisToUtf8(*line)) : QString();
}

// "EPOCH-SEQ" as the page sends it back (Last-Event-ID).
std::optional<std::pair<std::string, uint64_t>> EventId(const std::string& text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos || dash == 0 || text.size() - dash > 21) return std::nullopt;
    uint64_t seq = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data() + dash + 1, end, seq);
    if (ec != std::errc() || at != end) return std::nullopt;
    return std::pair(text.substr(0, dash), seq);
}

// One event of the stream: its name (none: a change), id and data, the
// data one line of compact JSON.
std::string Event(const char* name, const std::string& id, const QJsonObject& data) {
    std::string event = name ? std::string("event: ") + name + "\n" : std::string();
    return event + "id: " + id + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() +
           "\n\n";
}

}  // namespace

TLiveEventsHandler::TLiveEventsHandler(const TPageSession& session, std::function<void(const std::string&)> log,
                                       QObject* parent)
    : QObject(parent), FSession(session), FLog(std::move(log)), FHeartbeat(new QTimer(this)),
      FFlush(new QTimer(this)) {
    FHeartbeat->setObjectName("heartbeat");
    FFlush->setObjectName("flush");
    FFlush->setSingleShot(true);
    connect(FFlush, &QTimer::timeout, this, &TLiveEventsHandler::Flush);
    connect(FHeartbeat, &QTimer::timeout, this, [this] {
        // A session that ran out of time ends its streams too.
        AccountsChanged();
        for (TStream& stream : FStreams) Write(stream, ":\n\n");
        if (FStreams.empty()) FHeartbeat->stop();
    });
    if (FSession.Access())
        connect(FSession.Access(), &TOfficeAccess::Changed, this, &TLiveEventsHandler::AccountsChanged);
}

void TLiveEventsHandler::UseServer(TScheduleServer* server) {
    FServer = server;
    if (FServer) FServer->OnChange([this](uint64_t seq, const TSyncChange& change) { Publish(seq, change); });
}

std::string TLiveEventsHandler::Epoch() const { return FServer ? FServer->RunEpoch() : std::string("0"); }

void TLiveEventsHandler::Handle(const QHttpServerRequest& request, QTcpSocket* socket,
                                QHttpServerResponder&& responder) {
    const TPageRequest page = PageRequestOf(request);
    if (std::optional<TFeedAnswer> refusal = FSession.Refusal(request, page, false)) {
        SendAnswer(socket, *refusal);
        return;
    }
    const TWhoAsks who = FSession.WhoAsks(request);
    if (!who.Open && !who.Account) {
        SendAnswer(socket, LogInFirst(false, who.Ended));
        return;
    }
    if (request.method() == QHttpServerRequest::Method::Head) {
        SendAnswer(socket, NoContent());
        return;
    }
    // The stream is written straight to the socket: only once the answers
    // before it on the connection are (a page never sends a request behind
    // one it has not read; whoever does is asked to come back).
    if (!AnswersSent(socket)) {
        SendAnswer(socket, WithHeader(PageJsonError(503, "少し待ってからもう一度お試しください。"), "Retry-After", "1"));
        return;
    }
    const std::string epoch = Epoch();
    const uint64_t last = FServer ? FServer->LastSeq() : 0;
    std::string out = "retry: " + std::to_string(kRetryMs) + "\n\n";
    // A page that comes back gets what it missed, or is told to read its month again.
    const std::optional<std::pair<std::string, uint64_t>> since = EventId(HeaderOf(request, "Last-Event-ID"));
    if (since) {
        const bool caughtUp = since->first == epoch && since->second <= last &&
                              (since->second == last || (!FEvents.empty() && since->second + 1 >= FEvents.front().first));
        std::string missed;
        if (caughtUp)
            for (const auto& [seq, event] : FEvents)
                if (seq > since->second) missed += event;
        out += caughtUp && missed.size() <= kMostBurst ? missed : Reset(last);
    }
    out += Event("hello", epoch + "-" + std::to_string(last), {});
    FStreams.push_back({socket, who.Account, who.Token});
    // A stream is read, not idle: the listener never gives its place to a newcomer.
    socket->setProperty(kStreamProperty, true);
    connect(socket, &QObject::destroyed, this, [this] {
        std::erase_if(FStreams, [](const TStream& s) { return !s.Socket; });
    });
    if (!FHeartbeat->isActive()) FHeartbeat->start(kHeartbeatMs);
    // The stream has no length: it ends when the connection does.
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    TFeedAnswer head;
    head.Headers = {{"Content-Type", "text/event-stream; charset=utf-8"}, {"Cache-Control", "no-store"}};
    AddSecurityHeaders(head, Encrypted(socket));
    head.Headers.emplace_back("Connection", "close");
    for (const auto& [name, value] : head.Headers)
        responder.writeHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    responder.writeBody(QByteArray::fromStdString(out));
}

void TLiveEventsHandler::EndSession(const std::string& token) {
    for (TStream& stream : FStreams)
        if (stream.Token == token) Close(stream.Socket);
}

void TLiveEventsHandler::Publish(uint64_t seq, const TSyncChange& change) {
    const char* kind = change.Kind == TSyncChange::Add      ? "add"
                       : change.Kind == TSyncChange::Delete ? "delete"
                                                            : "modify";
    QJsonObject data{{"seq", static_cast<qint64>(seq)},
                     {"kind", kind},
                     {"line", ListLineText(change.Line)},
                     {"old", change.Kind == TSyncChange::Replace ? QJsonValue(ListLineText(change.Old))
                                                                 : QJsonValue(QJsonValue::Null)}};
    const std::string event = Event(nullptr, Epoch() + "-" + std::to_string(seq), data);
    FEvents.emplace_back(seq, event);
    while (FEvents.size() > kKeptEvents) FEvents.pop_front();
    FPending += event;
    FPendingSeq = seq;
    if (!FFlush->isActive()) FFlush->start(0);
}

std::string TLiveEventsHandler::Reset(uint64_t seq) const {
    return Event("reset", Epoch() + "-" + std::to_string(seq), {});
}

void TLiveEventsHandler::Flush() {
    const std::string events = std::exchange(FPending, {});
    const std::string& out = events.size() <= kMostBurst ? events : Reset(FPendingSeq);
    for (TStream& stream : FStreams) Write(stream, out);
}

void TLiveEventsHandler::Write(TStream& stream, const std::string& bytes) {
    QTcpSocket* socket = stream.Socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    if (socket->bytesToWrite() > kMostUnsent) {
        // As a program that does not take its changes: it catches up when it comes back.
        FLog("closed the page's live updates to " + socket->peerAddress().toString().toStdString() +
             ": it does not take them (" + std::to_string(socket->bytesToWrite()) + " bytes waiting)");
        Close(socket);
        return;
    }
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void TLiveEventsHandler::Close(QTcpSocket* socket) {
    if (!socket) return;
    socket->abort();
    socket->deleteLater();
}

void TLiveEventsHandler::AccountsChanged() {
    // Whoever may no longer read: a stream opened while anyone could (the
    // office has its first account now), one whose account changed or went,
    // and one whose session ended (logged out, or out of time).
    TOfficeAccess* access = FSession.Access();
    if (!access) return;  // no accounts to be had: whoever is served reads
    for (TStream& stream : FStreams) {
        const bool holds = stream.Account ? access->StillHolds(*stream.Account) && access->SessionHolds(stream.Token)
                                          : !access->HasAccounts();
        if (!holds) Close(stream.Socket);
    }
}
