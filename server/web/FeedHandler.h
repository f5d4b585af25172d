#pragma once
// The calendar feed's route: GET (or HEAD) /schedule.ics, the office's
// schedule as an iCalendar file, /schedule.ics?person=NAME one person's, and
// with holidays on /holidays.ics. Once the office has accounts the schedule
// is private: only at each account's secret address, /feed/TOKEN/schedule.ics
// (kuralo-server --feed-address), and the plain address answers 401.
// What a request gets is decided by TFeedService.
#include <memory>
#include <string_view>

#include "server/web/FeedService.h"
#include "server/web/Route.h"

class TOfficeAccess;
class TOfficeSchedule;

class TFeedHandler : public TRoute {
public:
    // access: the accounts, once there are (not owned; may be null).
    TFeedHandler(TFeedService::TOptions options, const TOfficeSchedule& office, TOfficeAccess* access);

    bool Serves(std::string_view path) const override;
    void Handle(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder&& responder) override;
    // Builds the schedule's text now, before anyone waits for it.
    void Prepare();

private:
    std::unique_ptr<TFeedService> FService;
    const TOfficeSchedule& FOffice;
    TOfficeAccess* FAccess;
};
