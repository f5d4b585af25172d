/*
 * Routes each /api/ request that the live-events handler does not claim. Log-in, session, log-out
 * and entries pass the session's Refusal check first; any other path goes to Month, where
 * TPageService answers it or refuses it. Log-in and changes are answered later: the request goes
 * to the office's access or the schedule server with a callback that holds the socket in a
 * QPointer, so nothing is sent once that connection is gone. The person names are cached and
 * rebuilt only when the office's generation moves. Each refusal sent here is a JSON error with a
 * Japanese message, sent before the handler returns.
 */
#include "server/web/PageApiHandler.h"

#include <QDate>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QtHttpServer/QHttpServerRequest>
#include <algorithm>
#include <utility>

#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "schedule/ShortcutWords.h"
#include "server/office/OfficeAccess.h"
#include "server/office/Secrets.h"
#include "server/sync/OfficeSchedule.h"
#include "server/sync/ScheduleServer.h"
#include "server/sync/ServerRules.h"
#include "server/web/AnswerSender.h"
#include "server/web/LiveEventsHandler.h"
#include "server/web/PageEditBody.h"
#include "server/web/PageHttp.h"
#include "server/web/PageSession.h"

namespace {

// The four paths handled here by name; Handle passes any other /api/ path to Month, and
// TPageService answers or refuses it there.
constexpr const char* kLoginPath = "/api/login";
constexpr const char* kLogoutPath = "/api/logout";
constexpr const char* kSessionPath = "/api/session";
constexpr const char* kEntriesPath = "/api/entries";

// A change or a log-in is a few hundred bytes; far more is no page's (the
// listener refuses a larger one before it is read).
constexpr qsizetype kMostBody = 8 * 1024;
// A longer password gets the same 400 as a missing one, and no log-in is tried.
constexpr std::size_t kMostPasswordBytes = 1024;
// Names offered in the person field.
constexpr std::size_t kMostPeople = 50;

// Copies UTF-8 texts into a JSON array of strings, in the same order.
QJsonArray TextArray(const std::vector<std::string>& utf8) {
    QJsonArray array;
    for (const std::string& text : utf8) array.append(QString::fromStdString(text));
    return array;
}

}  // namespace

TPageApiHandler::TPageApiHandler(const TOfficeSchedule& office, const TPageService& service,
                                 const TPageSession& session, TLiveEventsHandler& events,
                                 std::function<void(const std::string&)> log, QObject* parent)
    : QObject(parent), FOffice(office), FService(service), FSession(session), FEvents(events), FLog(std::move(log)) {}

// Claims everything under /api/ except the paths the live-events handler serves, so the two routes
// never take the same path.
bool TPageApiHandler::Serves(std::string_view path) const {
    return path.starts_with("/api/") && !FEvents.Serves(path);
}

void TPageApiHandler::Handle(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder&&) {
    const TPageRequest page = PageRequestOf(request);
    const std::string& path = page.Path;
    if (path != kLoginPath && path != kSessionPath && path != kLogoutPath && path != kEntriesPath)
        return Month(request, page, socket);
    // Only the session query is passed to Refusal as not writing; log-in, log-out and entries are
    // checked as writes.
    const bool writes = path != kSessionPath;
    if (std::optional<TFeedAnswer> refusal = FSession.Refusal(request, page, writes)) {
        SendAnswer(socket, *refusal);
        return;
    }
    // The peer's IPv4 address as a number. It is used in the logs, in the unencrypted log-in check
    // and in a change's rate key.
    const uint32_t address = request.remoteAddress().toIPv4Address();
    // Log-in is handled before WhoAsks, because it needs no existing session.
    if (path == kLoginPath) return LogIn(request, socket, address);
    const TWhoAsks who = FSession.WhoAsks(request);
    if (path == kSessionPath) return Session(who, page.Method == TFeedRequest::Head, socket);
    if (path == kLogoutPath) return LogOut(who, socket);
    Entries(request, who, socket, address);
}

void TPageApiHandler::Month(const QHttpServerRequest& request, const TPageRequest& page, QTcpSocket* socket) {
    // With accounts the schedule is for those logged in.
    if (FSession.HasAccounts()) {
        const TWhoAsks who = FSession.WhoAsks(request);
        if (!who.Account) {
            SendAnswer(socket, LogInFirst(page.Method == TFeedRequest::Head, who.Ended));
            return;
        }
    }
    // Today is the server's own date.
    const QDate today = QDate::currentDate();
    // The date comes from Qt's local clock and is passed on as year, month and day.
    SendAnswer(socket, FService.Answer(page, FOffice.Store(), {today.year(), today.month(), today.day()}));
}

std::optional<QJsonObject> TPageApiHandler::JsonBody(const QHttpServerRequest& request, QTcpSocket* socket) {
    // The type check ignores case and looks only at the start, so "application/json;
    // charset=utf-8" passes. Type, then size, then parsing are checked in that order. The refusal
    // is sent here, so a caller only returns on nullopt.
    if (!QByteArray::fromStdString(HeaderOf(request, "Content-Type")).toLower().startsWith("application/json")) {
        SendAnswer(socket, PageJsonError(415, "JSON（application/json）で送ってください。"));
        return std::nullopt;
    }
    if (request.body().size() > kMostBody) {
        SendAnswer(socket, PageJsonError(413, "送られた内容が大きすぎます。"));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &error);
    // Only a JSON object is accepted: valid JSON that is an array or a plain value gets the same
    // 400 as bytes that do not parse.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        SendAnswer(socket, PageJsonError(400, "送られた内容が JSON のオブジェクトとして読めません。"));
        return std::nullopt;
    }
    return document.object();
}

void TPageApiHandler::LogIn(const QHttpServerRequest& request, QTcpSocket* socket, uint32_t address) {
    if (!FSession.HasAccounts()) {
        SendAnswer(socket, PageJsonError(400, "この事務所にはアカウントがありません。ログインせずに使えます。"));
        return;
    }
    const std::string peer = FormatIPv4(address);
    if (!FSession.Tls() && (address >> 24) != 127) {
        FLog("refused a log-in from the page at " + peer +
             ": the connection is not encrypted and not from this machine (give the server --tls-cert and "
             "--tls-key)");
        SendAnswer(socket, PageJsonError(403, "暗号化されていない接続ではログインできません。サーバーの管理者に "
                                              "https で使えるように（--tls-cert と --tls-key）頼んでください。"));
        return;
    }
    const std::optional<QJsonObject> body = JsonBody(request, socket);
    if (!body) return;
    // JsonText sets wrong only for a field that is present but not a string. A missing or null
    // name or password comes back empty and is refused by the empty checks.
    bool wrong = false;
    const std::string name = JsonText(*body, "name", wrong);
    std::string password = JsonText(*body, "password", wrong);
    if (wrong || name.empty() || password.empty() || password.size() > kMostPasswordBytes) {
        SendAnswer(socket, PageJsonError(400, "利用者名とパスワードを入力してください。"));
        return;
    }
    // The result arrives later through done. The QPointer becomes null if the socket is destroyed,
    // and the callback then sends nothing.
    QPointer<QTcpSocket> to(socket);
    const auto done = [this, to, peer](const TOfficeAccess::TLogIn& result) {
        if (!to) return;
        switch (result.Result) {
        case TOfficeAccess::TLogIn::LoggedIn: {
            FLog("logged in the page at " + peer + " as '" + Printable(result.Account.Name, 32) + "' (" +
                 RoleText(result.Account.Role) + ")");
            TFeedAnswer answer = JsonAnswer(200, {{"name", QString::fromStdString(result.Account.Name)},
                                                  {"role", QString::fromStdString(RoleText(result.Account.Role))},
                                                  {"member", result.Account.MayChange()}});
            // The session cookie carries the token from the log-in result and goes out with the
            // 200.
            answer.Headers.emplace_back("Set-Cookie", FSession.Cookie(result.Token, false));
            SendAnswer(to, answer);
            return;
        }
        case TOfficeAccess::TLogIn::Wrong:
            SendAnswer(to, PageJsonError(401, "利用者名かパスワードが違います。"));
            return;
        case TOfficeAccess::TLogIn::Wait: {
            // WaitMs is rounded up to whole seconds, at least 1: 1500 ms gives (1500+999)/1000 = 2
            // s, and 0 ms gives 1 s. The same number goes into the message and into Retry-After.
            const int64_t seconds = std::max<int64_t>(1, (result.WaitMs + 999) / 1000);
            SendAnswer(to, WithHeader(PageJsonError(429, "ログインの失敗が続いたため、しばらくログインできません。" +
                                                             std::to_string(seconds) + "秒後にもう一度お試しください。"),
                                      "Retry-After", std::to_string(seconds)));
            return;
        }
        // Busy and Failed get the same 503, with a five-second Retry-After.
        case TOfficeAccess::TLogIn::Busy:
        case TOfficeAccess::TLogIn::Failed:
            SendAnswer(to, WithHeader(PageJsonError(503, "サーバーが混み合っています。少し待ってからもう一度お試しください。"),
                                      "Retry-After", "5"));
            return;
        }
    };
    FSession.Access()->LogIn(peer, name, std::move(password), socket, done);
}

void TPageApiHandler::Session(const TWhoAsks& who, bool head, QTcpSocket* socket) {
    // No session and no open access gives a 401 that also says accounts exist and, in secure,
    // whether the listener uses TLS. ended is added only when its text is not empty.
    if (!who.Open && !who.Account) {
        QJsonObject body{{"error", QString::fromUtf8("ログインしてください。")},
                         {"accounts", true},
                         {"secure", FSession.Tls()}};
        if (*SessionEndText(who.Ended)) body["ended"] = QString::fromLatin1(SessionEndText(who.Ended));
        SendAnswer(socket, JsonAnswer(401, body, head));
        return;
    }
    // FPeopleGeneration starts at UINT64_MAX, so the first session query builds the list; after
    // that, PeopleOf runs again only when the office's generation differs. Here the shortcut words
    // are passed as they are, while the copies sent to the page below are converted to UTF-8.
    if (FPeopleGeneration != FOffice.Generation()) {
        std::vector<std::string> shortcuts;
        for (const std::string& word : DefaultShortcutWords()) shortcuts.push_back(word);
        FPeople = TextArray(PeopleOf(FOffice.Store(), shortcuts, kMostPeople));
        FPeopleGeneration = FOffice.Generation();
    }
    std::vector<std::string> shortcuts;
    for (const std::string& word : DefaultShortcutWords()) shortcuts.push_back(SjisToUtf8(word));
    // member is true only when a schedule server is set and the page may change: either access is
    // open or the account's MayChange is true.
    const bool member = who.Open || who.Account->MayChange();
    const QJsonObject session{
        {"accounts", !who.Open},
        {"name", who.Account ? QJsonValue(QString::fromStdString(who.Account->Name)) : QJsonValue(QJsonValue::Null)},
        {"role", QString::fromStdString(who.Account ? RoleText(who.Account->Role) : std::string("open"))},
        {"member", member && FServer},
        {"people", FPeople},
        {"shortcuts", TextArray(shortcuts)}};
    SendAnswer(socket, JsonAnswer(200, session, head));
}

void TPageApiHandler::LogOut(const TWhoAsks& who, QTcpSocket* socket) {
    // A failed save of the sessions is only logged. The live streams of the token are still ended,
    // and the cookie is still cleared.
    if (!who.Token.empty() && FSession.Access()) {
        try {
            FSession.Access()->Sessions().Revoke(who.Token);
        } catch (const Exception& e) {
            // It holds no more all the same; the file catches up at the next save.
            FLog("cannot save the sessions after a log-out from the page (" + e.Message() + ")");
        }
        FEvents.EndSession(who.Token);
        if (who.Account) FLog("logged out the page of '" + Printable(who.Account->Name, 32) + "'");
    }
    // Always answers 204 with a clearing cookie, whether or not a session was found.
    SendAnswer(socket, NoContent({{"Set-Cookie", FSession.Cookie({}, true)}}));
}

void TPageApiHandler::Entries(const QHttpServerRequest& request, const TWhoAsks& who, QTcpSocket* socket,
                              uint32_t address) {
    // Checks run in this order: session, permission to change, server present, body, fields, then
    // MakePageEdit. The first failure is the one answered.
    if (!who.Open && !who.Account) {
        SendAnswer(socket, LogInFirst(false, who.Ended));
        return;
    }
    if (who.Account && !who.Account->MayChange()) {
        SendAnswer(socket, PageJsonError(403, "この利用者は予定を見ることだけができます（読み取り専用）。"));
        return;
    }
    if (!FServer) {
        SendAnswer(socket, PageJsonError(503, "このサーバーでは予定を変更できません。"));
        return;
    }
    const std::optional<QJsonObject> body = JsonBody(request, socket);
    if (!body) return;
    // A missing or unknown action, or any field that is not text, gets a 400 here. MakePageEdit's
    // own wording is sent for the other errors.
    const std::optional<TPageEditRequest> edit = PageEditRequestOf(*body);
    if (!edit) {
        SendAnswer(socket, PageJsonError(400, "変更の指定（action と各項目）が正しくありません。"));
        return;
    }
    TPageEdit made = MakePageEdit(*edit);
    if (!made.Error.empty()) {
        SendAnswer(socket, PageJsonError(400, made.Error));
        return;
    }
    const std::string peer = FormatIPv4(address);
    TPageChange change;
    change.Changes = std::move(made.Changes);
    change.Address = address;
    // An account's changes are recorded and rate-limited under its name, so one account using
    // several addresses shares one limit. Open access uses the peer address for both.
    if (who.Account) {
        change.Who = {TWho::Account, who.Account->Name};
        change.Sender = "the page at " + peer + " ('" + Printable(who.Account->Name, 32) + "')";
        change.LimitKey = "account " + who.Account->Name;
    } else {
        change.Who = {TWho::Client, peer};
        change.Sender = "the page at " + peer;
        change.LimitKey = "address " + peer;
    }
    QPointer<QTcpSocket> to(socket);
    // The outcome arrives through the callback once the change is journalled, or once it is
    // refused. The same QPointer guard drops the answer if the connection is gone.
    FServer->FromPage(std::move(change), socket, [to](const TPageOutcome& outcome) {
        if (!to) return;
        switch (outcome.Result) {
        case TPageOutcome::Made:
            // The 200 carries only the sequence number the change was given.
            SendAnswer(to, JsonAnswer(200, {{"seq", static_cast<qint64>(outcome.Seq)}}));
            return;
        case TPageOutcome::Gone:
            SendAnswer(to, PageJsonError(409, "この予定はもうありません（ほかの人が変更か削除しました）。"));
            return;
        case TPageOutcome::Rate:
            SendAnswer(to, WithHeader(PageJsonError(429, "変更が続きすぎています。少し待ってからもう一度お試しください。"),
                                      "Retry-After", "10"));
            return;
        case TPageOutcome::Disk:
            SendAnswer(to, PageJsonError(503, "サーバーが予定を保存できませんでした。変更は反映されていません。"));
            return;
        case TPageOutcome::Stopping: SendAnswer(to, PageJsonError(503, "サーバーが停止するところです。")); return;
        }
    });
}

