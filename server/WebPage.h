#pragma once
// The office's page on the server's HTTP listener: its files, compiled into
// the server from server/web/, and the read API of TPageService, answered
// from the office's schedule as it is at the request, today being the
// server's own date.
#include <string>
#include <vector>

#include "server/PageApi.h"

class QHttpServerRequest;

// A request as the page's services read it.
TPageRequest PageRequestOf(const QHttpServerRequest& request);

class TWebPage {
public:
    TWebPage(bool rokuyo, std::vector<std::string> holidayLines);
    bool Serves(const QHttpServerRequest& request) const;
    TFeedAnswer Answer(const QHttpServerRequest& request, const TScheduleStore& store) const;

private:
    TPageService Service;
};
