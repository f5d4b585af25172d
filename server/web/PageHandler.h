#pragma once
// The office's page itself: its files, compiled into the server from
// server/web/ (web.qrc), each at its own path (index.html at "/") and typed
// by its ending, so a file the page gains needs only its line in web.qrc;
// answered by TPageService with the page's security headers. The page's files are not
// the schedule: they are served without a log-in (the page asks for one).
#include <string_view>
#include <vector>

#include "server/web/PageApi.h"
#include "server/web/Route.h"

// The page's files: a path, its type, its bytes.
std::vector<TPageFile> PageFiles();

class TOfficeSchedule;

class TPageHandler : public TRoute {
public:
    // service: holds the files (PageFiles()).
    TPageHandler(const TOfficeSchedule& office, const TPageService& service) : FOffice(office), FService(service) {}
    bool Serves(std::string_view path) const override;
    void Handle(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder&& responder) override;

private:
    const TOfficeSchedule& FOffice;
    const TPageService& FService;
};
