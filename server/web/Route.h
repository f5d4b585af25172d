#pragma once
// One route of the HTTP listener: the paths it answers and how. The listener
// asks its routes in order; the first that serves a path gets the request.
// A route answers through SendAnswer (AnswerSender.h), at once or once what
// it waits for is done; one that holds its connection open (the live events)
// writes its head through the responder.
#include <string_view>

class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;

class TRoute {
public:
    virtual ~TRoute() = default;
    virtual bool Serves(std::string_view path) const = 0;
    virtual void Handle(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder&& responder) = 0;
};
