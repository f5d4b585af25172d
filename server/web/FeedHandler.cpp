/*
 * Turns a Qt HTTP request into a TFeedRequest, applies the accounts' privacy rule to its path, and
 * queues the service's answer on the socket through SendAnswer. The responder is not used.
 */
#include "server/web/FeedHandler.h"

#include <QUrlQuery>
#include <QtHttpServer/QHttpServerRequest>
#include <ctime>

#include "server/office/OfficeAccess.h"
#include "server/sync/OfficeSchedule.h"
#include "server/web/AnswerSender.h"
#include "server/web/PageHttp.h"

TFeedHandler::TFeedHandler(TFeedService::TOptions options, const TOfficeSchedule& office, TOfficeAccess* access)
    : FService(std::make_unique<TFeedService>(std::move(options))), FOffice(office), FAccess(access) {}

// Any /feed/TOKEN path is claimed even with no accounts; the service then answers it as not found,
// since it is neither feed path.
bool TFeedHandler::Serves(std::string_view path) const {
    // The service answers the paths it does not serve (holidays off) as not found.
    return path == kSchedulePath || path == kHolidaysPath || FeedTokenOf(path);
}

void TFeedHandler::Prepare() { FService->Prepare(FOffice.Store(), FOffice.Generation(), std::time(nullptr)); }

void TFeedHandler::Handle(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder&&) {
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    TFeedRequest r;
    r.Method = request.method() == QHttpServerRequest::Method::Get ? TFeedRequest::Get
               : head                                              ? TFeedRequest::Head
                                                                   : TFeedRequest::Other;
    r.Path = request.url().path().toStdString();
    if (FAccess && FAccess->HasAccounts()) {
        // A private schedule: only at an account's secret address.
        if (r.Path == kSchedulePath) {
            SendAnswer(socket, PrivateFeedAnswer(head));
            return;
        }
        if (const std::optional<std::string> token = FeedTokenOf(r.Path)) {
            // An unknown token gets 404. A known one is rewritten to the schedule path, so the
            // person query and caching headers below apply to it as they do to the plain address.
            if (!FAccess->FeedAccount(*token)) {
                SendAnswer(socket, PlainAnswer(404, head));
                return;
            }
            r.Path = kSchedulePath;
        }
    }
    r.Person = QUrlQuery(request.url()).queryItemValue(QStringLiteral("person"), QUrl::FullyDecoded).toStdString();
    r.AcceptEncoding = JoinedHeader(request, "Accept-Encoding").toStdString();
    // IfNoneMatch stays unset when the header is absent, so an empty header still counts as given.
    if (HasHeader(request, "If-None-Match")) r.IfNoneMatch = JoinedHeader(request, "If-None-Match").toStdString();
    if (HasHeader(request, "If-Modified-Since"))
        r.IfModifiedSince = JoinedHeader(request, "If-Modified-Since").toStdString();
    r.Now = std::time(nullptr);
    SendAnswer(socket, FService->Answer(r, FOffice.Store(), FOffice.Generation()));
}
