/*
 * Builds the page's files from resources compiled into the library, and turns a Qt HTTP request
 * into the plain TPageRequest that TPageService reads. PageFiles runs once, when a TWebPage is
 * made, and reads each resource whole into memory, so the service answers from those copies.
 * Serves passes only the request's path to the service. Answer also passes the method, the
 * still-encoded query, the Host, Origin and Sec-Fetch-Site headers, and the server's local date.
 */
#include "server/WebPage.h"

#include <QDate>
#include <QFile>
#include <QtHttpServer/QHttpServerRequest>
#include <algorithm>

// The page's files are compiled into the server's library; a static
// library's resources are registered by hand.
static void RegisterPageResources() { Q_INIT_RESOURCE(web); }

namespace {

// Each listed resource is read whole into a string, so every page file stays in memory for as long
// as the service lives.
std::vector<TPageFile> PageFiles() {
    // Registers the resources before the first open; without it, opening the ":/web/..." paths
    // would fail and every file would be skipped.
    RegisterPageResources();
    struct TSource {
        const char* Path;
        const char* Resource;
        const char* Type;
    };
    static const TSource sources[] = {
        {"/", ":/web/index.html", "text/html; charset=utf-8"},
        {"/page.css", ":/web/page.css", "text/css; charset=utf-8"},
        {"/phone.css", ":/web/phone.css", "text/css; charset=utf-8"},
        // The script's modules: a browser runs a module only with a
        // JavaScript type.
        {"/main.js", ":/web/main.js", "text/javascript; charset=utf-8"},
        {"/api.js", ":/web/api.js", "text/javascript; charset=utf-8"},
        {"/render.js", ":/web/render.js", "text/javascript; charset=utf-8"},
        {"/live.js", ":/web/live.js", "text/javascript; charset=utf-8"},
        {"/icon.svg", ":/web/icon.svg", "image/svg+xml"},
    };
    std::vector<TPageFile> files;
    for (const TSource& source : sources) {
        QFile file(QString::fromLatin1(source.Resource));
        if (!file.open(QIODevice::ReadOnly)) continue;  // not built in: answered 404
        files.push_back({source.Path, source.Type, file.readAll().toStdString()});
    }
    return files;
}

// Returns the first header whose name matches ignoring case, with its value trimmed. A header that
// is missing gives an empty string, so a request without Origin has Origin "".
std::string HeaderValue(const QHttpServerRequest& request, const char* name) {
    const auto headers = request.headers();
    const auto found = std::find_if(headers.begin(), headers.end(),
                                    [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    return found == headers.end() ? std::string() : found->second.trimmed().toStdString();
}

// Only GET and HEAD are told apart; every other method maps to Other, for the service to decide
// on.
TFeedRequest::TMethod MethodOf(const QHttpServerRequest& request) {
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: return TFeedRequest::Get;
    case QHttpServerRequest::Method::Head: return TFeedRequest::Head;
    default: return TFeedRequest::Other;
    }
}

}  // namespace

TWebPage::TWebPage(bool rokuyo, std::vector<std::string> holidayLines)
    : Service({rokuyo, std::move(holidayLines), PageFiles()}) {}

bool TWebPage::Serves(const QHttpServerRequest& request) const {
    return Service.Serves(request.url().path().toStdString());
}

TPageRequest PageRequestOf(const QHttpServerRequest& request) {
    TPageRequest r;
    r.Method = MethodOf(request);
    r.Path = request.url().path().toStdString();
    // The query is kept percent-encoded, so decoding it is left to the service.
    r.Query = request.url().query(QUrl::FullyEncoded).toStdString();
    r.Host = HeaderValue(request, "Host");
    r.Origin = HeaderValue(request, "Origin");
    r.SecFetchSite = HeaderValue(request, "Sec-Fetch-Site");
    return r;
}

TFeedAnswer TWebPage::Answer(const QHttpServerRequest& request, const TScheduleStore& store) const {
    const TPageRequest r = PageRequestOf(request);
    // The local date at the moment of the request, so the same request can get a different answer
    // after midnight.
    const QDate today = QDate::currentDate();
    return Service.Answer(r, store, {today.year(), today.month(), today.day()});
}
