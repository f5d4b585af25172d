/*
 * Turns Qt HTTP requests into TPageRequest and builds the JSON answers the page's API sends.
 * Header names are compared without regard to case: HeaderOf takes the first match trimmed, and
 * JoinedHeader joins every match.
 */
#include "server/web/PageHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtHttpServer/QHttpServerRequest>

namespace {

// Any method other than GET and HEAD, POST included, maps to Other.
TFeedRequest::TMethod MethodOf(const QHttpServerRequest& request) {
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: return TFeedRequest::Get;
    case QHttpServerRequest::Method::Head: return TFeedRequest::Head;
    default: return TFeedRequest::Other;
    }
}

}  // namespace

TPageRequest PageRequestOf(const QHttpServerRequest& request) {
    TPageRequest r;
    r.Method = MethodOf(request);
    r.Path = request.url().path().toStdString();
    // The query is kept percent-encoded, as sent, for ParseMonthQuery to read.
    r.Query = request.url().query(QUrl::FullyEncoded).toStdString();
    r.Host = HeaderOf(request, "Host");
    r.Origin = HeaderOf(request, "Origin");
    r.SecFetchSite = HeaderOf(request, "Sec-Fetch-Site");
    return r;
}

// Returns the first matching header, trimmed. A missing header and an empty one both give an empty
// string.
std::string HeaderOf(const QHttpServerRequest& request, const char* name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value.trimmed().toStdString();
    return {};
}

// Two headers "a" and "b" give "a, b". Values are not trimmed.
QByteArray JoinedHeader(const QHttpServerRequest& request, const char* name) {
    QByteArray joined;
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) joined += (joined.isEmpty() ? "" : ", ") + value;
    return joined;
}

bool HasHeader(const QHttpServerRequest& request, const char* name) {
    for (const auto& header : request.headers())
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

TFeedAnswer JsonAnswer(int status, const QJsonObject& object, bool head) {
    return PageJsonAnswer(status, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(), head);
}

// Replaces the value of the first header with exactly this name (case counts); otherwise appends
// the header.
TFeedAnswer WithHeader(TFeedAnswer answer, std::string name, std::string value) {
    for (auto& header : answer.Headers)
        if (header.first == name) {
            header.second = std::move(value);
            return answer;
        }
    answer.Headers.emplace_back(std::move(name), std::move(value));
    return answer;
}

// A 204 carries no body, so Content-Length and Content-Type are removed. The extra headers come
// after the security headers.
TFeedAnswer NoContent(std::vector<std::pair<std::string, std::string>> extra) {
    TFeedAnswer answer = PageJsonAnswer(204, "");
    for (auto it = answer.Headers.begin(); it != answer.Headers.end();)
        it = it->first == "Content-Length" || it->first == "Content-Type" ? answer.Headers.erase(it) : std::next(it);
    answer.Body.clear();
    answer.BodySize = 0;
    for (auto& header : extra) answer.Headers.push_back(std::move(header));
    return answer;
}

TFeedAnswer NotThisWay(const char* allow) {
    return WithHeader(PageJsonError(405, "この方法では問い合わせできません。"), "Allow", allow);
}

// ended is added only when the text for the session's end is not empty.
TFeedAnswer LogInFirst(bool head, TSessionEnd ended) {
    QJsonObject body{{"error", QString::fromUtf8("ログインしてください。")}};
    if (*SessionEndText(ended)) body["ended"] = QString::fromLatin1(SessionEndText(ended));
    return JsonAnswer(401, body, head);
}
