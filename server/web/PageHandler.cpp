#include "server/web/PageHandler.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QtHttpServer/QHttpServerRequest>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "server/sync/OfficeSchedule.h"
#include "server/web/AnswerSender.h"
#include "server/web/PageHttp.h"

// The page's files are compiled into the server's library; a static
// library's resources are registered by hand.
static void RegisterPageResources() { Q_INIT_RESOURCE(web); }

namespace {

// Where web.qrc puts the page's files: each is served at its path below.
constexpr const char* kRoot = ":/web";

}  // namespace

std::vector<TPageFile> PageFiles() {
    RegisterPageResources();
    // What a browser is told each file is, by its ending; a file of another
    // kind is not served.
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
    };
    std::vector<TPageFile> files;
    QDirIterator entry(QString::fromLatin1(kRoot), QDir::Files, QDirIterator::Subdirectories);
    while (entry.hasNext()) {
        const QString resource = entry.next();
        std::string path = resource.mid(int(std::strlen(kRoot))).toStdString();  // "/page.js"
        if (path == "/index.html") path = "/";
        const auto type = std::find_if(std::begin(types), std::end(types),
                                       [&](const auto& t) { return path == "/" || path.ends_with(t.first); });
        if (type == std::end(types)) continue;
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly)) continue;  // not built in: answered 404
        files.push_back({path, path == "/" ? types[0].second : type->second, file.readAll().toStdString()});
    }
    std::sort(files.begin(), files.end(), [](const TPageFile& a, const TPageFile& b) { return a.Path < b.Path; });
    return files;
}

bool TPageHandler::Serves(std::string_view path) const {
    // The service serves the API's paths too: those are the API's route.
    return !path.starts_with("/api/") && FService.Serves(path);
}

void TPageHandler::Handle(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder&&) {
    const QDate today = QDate::currentDate();
    SendAnswer(socket,
               FService.Answer(PageRequestOf(request), FOffice.Store(), {today.year(), today.month(), today.day()}));
}
