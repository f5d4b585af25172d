// The page's API bodies: a JSON object read as the server reads it (Qt's
// parser, then our fields) and made into changes; every change is an entry
// line with a list line, an add covers each day from its start to its end
// once; every text the API answers in JSON reads back as that text.
#include "platform/base/DayNumber.h"
#include "fuzz/FuzzTarget.h"
#include "schedule/EntryLine.h"
#include "server/web/PageApi.h"
#include "server/web/PageEditBody.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// What JsonString writes, read by a JSON parser, is the text again.
void JsonStringReadsBack(const std::string& utf8) {
    const QByteArray bytes = QByteArray::fromStdString(utf8);
    if (QString::fromUtf8(bytes).toUtf8() != bytes) return;  // not UTF-8: no text to keep
    const std::string json = "{\"s\":" + JsonString(utf8) + "}";
    FUZZ_CHECK(json.find('<') == std::string::npos && json.find('>') == std::string::npos);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError);
    FUZZ_CHECK(document.object().value(QLatin1String("s")).toString().toStdString() == utf8);
}

int32_t DayNumber(const std::string& iso) {
    return DayNumberFromDate(std::stoi(iso.substr(0, 4)), static_cast<uint8_t>(std::stoi(iso.substr(5, 2))),
                        static_cast<uint8_t>(std::stoi(iso.substr(8, 2))));
}

}  // namespace

KURALO_FUZZ_TARGET(page_api) {
    JsonStringReadsBack(std::string(input));
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(input.data(), static_cast<qsizetype>(input.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return;
    const QJsonObject body = document.object();
    const std::optional<TPageEditRequest> read = PageEditRequestOf(body);
    if (!read) {
        // Refused as a whole, its text fields still read back as JSON.
        bool wrong = false;
        for (const char* key : {"person", "text", "line"}) JsonStringReadsBack(JsonText(body, key, wrong));
        return;
    }
    const TPageEditRequest& request = *read;
    for (const std::string* field : {&request.Person, &request.Text, &request.Line}) JsonStringReadsBack(*field);

    const TPageEdit edit = MakePageEdit(request);
    FUZZ_CHECK(edit.Error.empty() != edit.Changes.empty());
    for (const TSyncChange& change : edit.Changes) {
        FUZZ_CHECK(ListLineOf(change.Line).has_value());
        if (change.Kind == TSyncChange::Replace) FUZZ_CHECK(ListLineOf(change.Old).has_value());
    }
    if (edit.Error.empty() && request.Action == TPageEditRequest::Add) {
        // Dates are yyyy-mm-dd when they read.
        const int32_t first = DayNumber(request.From);
        const int32_t last = request.To.empty() ? first : DayNumber(request.To);
        FUZZ_CHECK(static_cast<int32_t>(edit.Changes.size()) == last - first + 1);
        FUZZ_CHECK(edit.Changes.size() <= static_cast<std::size_t>(kMostPageSpanDays));
        for (std::size_t k = 0; k < edit.Changes.size(); ++k) {
            const TCivilDate date = ListLineDate(*ListLineOf(edit.Changes[k].Line));
            FUZZ_CHECK(DayNumberFromDate(date.Year, static_cast<uint8_t>(date.Month), static_cast<uint8_t>(date.Day)) ==
                       first + static_cast<int32_t>(k));
        }
    }
}
