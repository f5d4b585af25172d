#include "server/web/PageHandler.h"

#include <QDate>
#include <QFile>
#include <QtHttpServer/QHttpServerRequest>

#include "server/sync/OfficeSchedule.h"
#include "server/web/AnswerSender.h"
#include "server/web/PageHttp.h"

// The page's files are compiled into the server's library; a static
// library's resources are registered by hand.
static void RegisterPageResources() { Q_INIT_RESOURCE(web); }

std::vector<TPageFile> PageFiles() {
    RegisterPageResources();
    struct TSource {
        const char* Path;
        const char* Resource;
        const char* Type;
    };
    static const TSource sources[] = {
        {"/", ":/web/index.html", "text/html; charset=utf-8"},
        {"/page.css", ":/web/page.css", "text/css; charset=utf-8"},
        {"/page.js", ":/web/page.js", "text/javascript; charset=utf-8"},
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

bool TPageHandler::Serves(std::string_view path) const {
    // The service serves the API's paths too: those are the API's route.
    return !path.starts_with("/api/") && FService.Serves(path);
}

void TPageHandler::Handle(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder&&) {
    const QDate today = QDate::currentDate();
    SendAnswer(socket,
               FService.Answer(PageRequestOf(request), FOffice.Store(), {today.year(), today.month(), today.day()}));
}
