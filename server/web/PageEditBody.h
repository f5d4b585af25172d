#pragma once
// The page's JSON bodies read into the core's requests: one reader for the
// handler and for the fuzz target that feeds it outside bytes.
#include <QJsonObject>
#include <QJsonValue>
#include <optional>
#include <string>

#include "server/web/PageApi.h"

// A field that must be text when it is given; `wrong` names one that is not.
inline std::string JsonText(const QJsonObject& object, const char* key, bool& wrong) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return {};
    if (!value.isString()) {
        wrong = true;
        return {};
    }
    return value.toString().toStdString();
}

// An edit's body ("action" add, modify or delete and its text fields), or
// nothing when one of them is not what it must be.
inline std::optional<TPageEditRequest> PageEditRequestOf(const QJsonObject& body) {
    bool wrong = false;
    const std::string action = JsonText(body, "action", wrong);
    TPageEditRequest edit;
    if (action == "add") edit.Action = TPageEditRequest::Add;
    else if (action == "modify") edit.Action = TPageEditRequest::Modify;
    else if (action == "delete") edit.Action = TPageEditRequest::Delete;
    else wrong = true;
    edit.Person = JsonText(body, "person", wrong);
    edit.Text = JsonText(body, "text", wrong);
    edit.From = JsonText(body, "from", wrong);
    edit.To = JsonText(body, "to", wrong);
    edit.Date = JsonText(body, "date", wrong);
    edit.Line = JsonText(body, "line", wrong);
    if (wrong) return std::nullopt;
    return edit;
}
