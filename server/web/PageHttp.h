#pragma once
// What the page's routes share: a request as the page's services read it,
// its headers, and the answers they give (JSON written with QJsonObject,
// with the page's security headers of PageJsonAnswer).
#include <QByteArray>
#include <string>
#include <utility>
#include <vector>

#include "server/office/SessionTokens.h"
#include "server/web/PageApi.h"

class QHttpServerRequest;
class QJsonObject;

// A request as the page's services read it.
TPageRequest PageRequestOf(const QHttpServerRequest& request);
// A header's value, trimmed; "" when it was not sent.
std::string HeaderOf(const QHttpServerRequest& request, const char* name);
// Every value of a header, joined as one (", ").
QByteArray JoinedHeader(const QHttpServerRequest& request, const char* name);
bool HasHeader(const QHttpServerRequest& request, const char* name);

// An answer of the page's API: the object as compact JSON (UTF-8).
TFeedAnswer JsonAnswer(int status, const QJsonObject& object, bool head = false);
// The answer with the header set (replaced when it is there).
TFeedAnswer WithHeader(TFeedAnswer answer, std::string name, std::string value);
// 204 with the page's headers and these.
TFeedAnswer NoContent(std::vector<std::pair<std::string, std::string>> extra = {});
// 405 naming the methods the path takes.
TFeedAnswer NotThisWay(const char* allow);
// 401; a session that ended says why ("ended": expired, password, removed,
// logout), for the page to tell its user.
TFeedAnswer LogInFirst(bool head = false, TSessionEnd ended = TSessionEnd::Unknown);
