/*
 * Serves the office page's JSON API under /api/: log-in, log-out, the session's facts, changes to
 * entries, and a server-sent event stream of live updates. Handle checks the method and the page's
 * origin, works out who asks from the session cookie (or lets everyone in when there are no
 * accounts), and hands the request to one handler. Every answer goes out through the FSend
 * callback, and changes go to TScheduleServer::FromPage, whose callback first checks that the
 * socket still exists. Publish takes each change the server reports, keeps a bounded list of
 * recent events for pages that reconnect, and batches new ones for a zero-delay flush to every
 * open stream.
 */
#include "server/PageLive.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <algorithm>
#include <charconv>
#include <utility>

#include "net/SyncProtocol.h"
#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "server/OfficeAccess.h"
#include "server/OfficeSchedule.h"
#include "server/ScheduleServer.h"
#include "server/Secrets.h"
#include "server/ServerRules.h"
#include "settings/Settings.h"

namespace {

// Serves accepts exactly these five paths; Handle lets log-in, log-out and entries take POST only,
// and session and events take GET or HEAD only.
constexpr const char* kLoginPath = "/api/login";
constexpr const char* kLogoutPath = "/api/logout";
constexpr const char* kSessionPath = "/api/session";
constexpr const char* kEntriesPath = "/api/entries";
constexpr const char* kEventsPath = "/api/events";

// A change or a log-in is a few hundred bytes; far more is no page's (the
// listener refuses a larger one before it is read).
constexpr qsizetype kMostBody = 8 * 1024;
constexpr std::size_t kMostPasswordBytes = 1024;
// Names offered in the person field.
constexpr std::size_t kMostPeople = 50;
// How soon a page that lost its stream asks again.
constexpr int kRetryMs = 2000;

// Gives the first header whose name matches without regard to case, trimmed; a missing header
// gives "", so a request without a Content-Type fails the JSON check.
std::string Header(const QHttpServerRequest& request, const char* name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value.trimmed().toStdString();
    return {};
}

// The session's token from the Cookie header(s), as this server writes it.
std::string SessionToken(const QHttpServerRequest& request) {
    // Looks through every Cookie header and every ';'-separated item; an item with the right name
    // but an empty, over-long or oddly spelled token is skipped and the search goes on, so the
    // first acceptable token wins.
    for (const auto& [key, value] : request.headers()) {
        if (key.compare("Cookie", Qt::CaseInsensitive) != 0) continue;
        for (const QByteArray& part : value.split(';')) {
            const QByteArray item = part.trimmed();
            const QByteArray prefix = QByteArray(kSessionCookie) + "=";
            if (!item.startsWith(prefix)) continue;
            const QByteArray token = item.mid(prefix.size());
            // Tokens are base64url: anything else is none of ours.
            const bool plain = !token.isEmpty() && token.size() <= 128 &&
                               std::all_of(token.begin(), token.end(), [](char c) {
                                   return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
                               });
            if (plain) return token.toStdString();
        }
    }
    return {};
}

// Replaces the value of the first header with exactly this name (the match is case-sensitive), or
// appends the header when there is none.
TFeedAnswer WithHeader(TFeedAnswer answer, std::string name, std::string value) {
    for (auto& header : answer.Headers)
        if (header.first == name) {
            header.second = std::move(value);
            return answer;
        }
    answer.Headers.emplace_back(std::move(name), std::move(value));
    return answer;
}

// A 405 must say which methods the path takes, so the Allow header carries them.
TFeedAnswer NotThisWay(const char* allow) {
    return WithHeader(PageJsonError(405, "この方法では問い合わせできません。"), "Allow", allow);
}

// A 204 carries no body, so any Content-Length and Content-Type headers are removed and the body
// is emptied before the extra headers are added.
TFeedAnswer NoContent(std::vector<std::pair<std::string, std::string>> extra = {}) {
    TFeedAnswer answer = PageJsonAnswer(204, "");
    for (auto it = answer.Headers.begin(); it != answer.Headers.end();)
        it = it->first == "Content-Length" || it->first == "Content-Type" ? answer.Headers.erase(it) : std::next(it);
    answer.Body.clear();
    answer.BodySize = 0;
    for (auto& header : extra) answer.Headers.push_back(std::move(header));
    return answer;
}

TFeedAnswer LogInFirst() { return PageJsonError(401, "ログインしてください。"); }

std::string JsonNames(const std::vector<std::string>& utf8) {
    std::string json = "[";
    // A comma goes in only once the text holds more than the opening bracket; an empty list gives
    // "[]".
    for (const std::string& name : utf8) json += (json.size() > 1 ? "," : "") + JsonString(name);
    return json + "]";
}

// The list line of an entry line, for the page (UTF-8); "" where it has none.
std::string ListLineUtf8(const std::string& entryLine) {
    const std::optional<std::string> line = ListLineOf(entryLine);
    return line ? SjisToUtf8(*line) : std::string();
}

// "EPOCH-SEQ" as the page sends it back (Last-Event-ID).
std::optional<std::pair<std::string, uint64_t>> EventId(const std::string& text) {
    // The epoch is everything before the first dash, which must not come first, and at most 20
    // characters may follow it, the most digits a uint64_t has. "abc-42" gives ("abc", 42); "abc-"
    // and "abc-4x" give nothing, because from_chars must read digits right up to the end.
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos || dash == 0 || text.size() - dash > 21) return std::nullopt;
    uint64_t seq = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data() + dash + 1, end, seq);
    if (ec != std::errc() || at != end) return std::nullopt;
    return std::pair(text.substr(0, dash), seq);
}

}  // namespace

TPageLive::TPageLive(const TOfficeSchedule& office, TOfficeAccess* access, bool tls,
                     std::function<void(const std::string&)> log, TSend send, QObject* parent)
    : QObject(parent), FOffice(office), FAccess(access), FTls(tls), FLog(std::move(log)), FSend(std::move(send)),
      FHeartbeat(new QTimer(this)), FFlush(new QTimer(this)) {
    FHeartbeat->setObjectName("heartbeat");
    FFlush->setObjectName("flush");
    // Single-shot and started with 0 by Publish, so all changes published in one turn of the event
    // loop go out in one write.
    FFlush->setSingleShot(true);
    connect(FFlush, &QTimer::timeout, this, &TPageLive::Flush);
    // Writes an SSE comment line to every stream so idle connections keep traffic; it stops itself
    // once no stream remains, and Events starts it again.
    connect(FHeartbeat, &QTimer::timeout, this, [this] {
        for (TStream& stream : FStreams) Write(stream, ":\n\n");
        if (FStreams.empty()) FHeartbeat->stop();
    });
    if (FAccess) connect(FAccess, &TOfficeAccess::Changed, this, &TPageLive::AccountsChanged);
}

void TPageLive::UseServer(TScheduleServer* server) {
    FServer = server;
    // Without a server, Publish is never called and every event id uses the epoch "0".
    if (FServer) FServer->OnChange([this](uint64_t seq, const TSyncChange& change) { Publish(seq, change); });
}

bool TPageLive::Serves(std::string_view path) {
    return path == kLoginPath || path == kLogoutPath || path == kSessionPath || path == kEntriesPath ||
           path == kEventsPath;
}

bool TPageLive::HasAccounts() const { return FAccess && FAccess->HasAccounts(); }

// With accounts, the token is checked against the peer's dotted IPv4 address; a missing or
// rejected token leaves Account empty. The token is kept either way so that LogOut can revoke it.
TPageLive::TWhoAsks TPageLive::WhoAsks(const QHttpServerRequest& request, uint32_t address) {
    TWhoAsks who;
    who.Token = SessionToken(request);
    if (!HasAccounts()) {
        who.Open = true;
        return who;
    }
    if (!who.Token.empty()) who.Account = FAccess->CheckToken(who.Token, FormatIPv4(address));
    return who;
}

// Guards only /api/ paths, and only when accounts exist; nullopt means the request may go on. A
// HEAD gets PageJsonError's HEAD form of the same 401.
std::optional<TFeedAnswer> TPageLive::MayRead(const QHttpServerRequest& request, const TPageRequest& page) {
    if (!HasAccounts() || !page.Path.starts_with("/api/")) return std::nullopt;
    if (WhoAsks(request, request.remoteAddress().toIPv4Address()).Account) return std::nullopt;
    TFeedAnswer answer = LogInFirst();
    if (page.Method == TFeedRequest::Head) answer = PageJsonError(401, "ログインしてください。", true);
    return answer;
}

// With end set, the value is empty and Max-Age=0 makes the browser drop the cookie; Secure is
// added only when the server speaks TLS.
std::string TPageLive::Cookie(const std::string& token, bool end) const {
    // The browser sends it to this server alone, from its own pages alone,
    // and never lets a script read it.
    return std::string(kSessionCookie) + "=" + (end ? "" : token) + "; Path=/; HttpOnly; SameSite=Strict" +
           (FTls ? "; Secure" : "") + (end ? "; Max-Age=0" : "");
}

// The order matters: the method and origin checks come before anything reads a session, log-in
// needs no session, and every other path is checked once by WhoAsks. Any path Serves accepts that
// is not named here falls through to Events. For example, a GET to the entries path gets 405 with
// Allow: POST.
void TPageLive::Handle(const QHttpServerRequest& request, const TPageRequest& page, QTcpSocket* socket) {
    const uint32_t address = request.remoteAddress().toIPv4Address();
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    const bool read = page.Method != TFeedRequest::Other;
    const std::string& path = page.Path;
    const bool writes = path == kLoginPath || path == kLogoutPath || path == kEntriesPath;
    if (writes ? !post : !read) {
        FSend(socket, NotThisWay(writes ? "POST" : "GET, HEAD"));
        return;
    }
    // A write names this address as its origin: no other site's page can make a browser send one.
    if (FromAnotherSite(page, writes)) {
        FSend(socket, PageJsonError(403, "ほかのサイトのページからの問い合わせにはお答えしません。",
                                    page.Method == TFeedRequest::Head));
        return;
    }
    if (path == kLoginPath) return LogIn(request, page, socket, address);
    const TWhoAsks who = WhoAsks(request, address);
    if (path == kSessionPath) return Session(who, page.Method == TFeedRequest::Head, socket);
    if (path == kLogoutPath) return LogOut(who, socket);
    if (path == kEntriesPath) return Entries(request, who, socket, address);
    Events(request, who, socket);
}

namespace {

// A field that must be text when it is given; Wrong names one that is not.
std::string Text(const QJsonObject& object, const char* key, bool& wrong) {
    // A missing or null field gives "" without error; any other non-string sets Wrong. Callers
    // decide on their own, by testing for "", which fields are required.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return {};
    if (!value.isString()) {
        wrong = true;
        return {};
    }
    return value.toString().toStdString();
}

}  // namespace

// The media type, then the size (at most 8 KB), then the parse are checked; each failure sends its
// own answer and gives nullopt, so a caller only has to return.
std::optional<QJsonObject> TPageLive::JsonBody(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (!QByteArray::fromStdString(Header(request, "Content-Type")).toLower().startsWith("application/json")) {
        FSend(socket, PageJsonError(415, "JSON（application/json）で送ってください。"));
        return std::nullopt;
    }
    if (request.body().size() > kMostBody) {
        FSend(socket, PageJsonError(413, "送られた内容が大きすぎます。"));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        FSend(socket, PageJsonError(400, "送られた内容が JSON のオブジェクトとして読めません。"));
        return std::nullopt;
    }
    return document.object();
}

void TPageLive::LogIn(const QHttpServerRequest& request, const TPageRequest&, QTcpSocket* socket,
                      uint32_t address) {
    // Without accounts the page is open to everyone, so a log-in is refused as meaningless.
    if (!HasAccounts()) {
        FSend(socket, PageJsonError(400, "この事務所にはアカウントがありません。ログインせずに使えます。"));
        return;
    }
    const std::string peer = FormatIPv4(address);
    if (!FTls && (address >> 24) != 127) {
        FLog("refused a log-in from the page at " + peer +
             ": the connection is not encrypted and not from this machine (give the server --tls-cert and "
             "--tls-key)");
        FSend(socket, PageJsonError(403, "暗号化されていない接続ではログインできません。サーバーの管理者に "
                                         "https で使えるように（--tls-cert と --tls-key）頼んでください。"));
        return;
    }
    const std::optional<QJsonObject> body = JsonBody(request, socket);
    if (!body) return;
    bool wrong = false;
    const std::string name = Text(*body, "name", wrong);
    std::string password = Text(*body, "password", wrong);
    // Both fields must be non-empty strings, and the password may be at most 1024 bytes.
    if (wrong || name.empty() || password.empty() || password.size() > kMostPasswordBytes) {
        FSend(socket, PageJsonError(400, "利用者名とパスワードを入力してください。"));
        return;
    }
    // The log-in answers later through the callback; the QPointer becomes null if the socket is
    // destroyed meanwhile, and then nothing is sent.
    QPointer<QTcpSocket> to(socket);
    FAccess->LogIn(peer, name, std::move(password), socket, [this, to, peer](const TOfficeAccess::TLogIn& result) {
        if (!to) return;
        switch (result.Result) {
        case TOfficeAccess::TLogIn::LoggedIn: {
            FLog("logged in the page at " + peer + " as '" + Printable(result.Account.Name, 32) + "' (" +
                 RoleText(result.Account.Role) + ")");
            TFeedAnswer answer = PageJsonAnswer(200, "{\"name\":" + JsonString(result.Account.Name) + ",\"role\":\"" +
                                                         RoleText(result.Account.Role) + "\",\"member\":" +
                                                         (result.Account.MayChange() ? "true" : "false") + "}");
            answer.Headers.emplace_back("Set-Cookie", Cookie(result.Token, false));
            FSend(to, answer);
            return;
        }
        case TOfficeAccess::TLogIn::Wrong:
            FSend(to, PageJsonError(401, "利用者名かパスワードが違います。"));
            return;
        case TOfficeAccess::TLogIn::Wait: {
            // Rounds the wait up to whole seconds, at least one: 1500 ms gives 2, and 0 ms gives
            // 1.
            const int64_t seconds = std::max<int64_t>(1, (result.WaitMs + 999) / 1000);
            FSend(to, WithHeader(PageJsonError(429, "ログインの失敗が続いたため、しばらくログインできません。" +
                                                        std::to_string(seconds) + "秒後にもう一度お試しください。"),
                                 "Retry-After", std::to_string(seconds)));
            return;
        }
        case TOfficeAccess::TLogIn::Busy:
        case TOfficeAccess::TLogIn::Failed:
            FSend(to, WithHeader(PageJsonError(503, "サーバーが混み合っています。少し待ってからもう一度お試しください。"),
                                 "Retry-After", "5"));
            return;
        }
    });
}

// A 401 here still tells the page that accounts exist and whether the server uses TLS.
void TPageLive::Session(const TWhoAsks& who, bool head, QTcpSocket* socket) {
    if (!who.Open && !who.Account) {
        FSend(socket, PageJsonAnswer(401,
                                     std::string("{\"error\":") + JsonString("ログインしてください。") +
                                         ",\"accounts\":true,\"secure\":" + (FTls ? "true" : "false") + "}",
                                     head));
        return;
    }
    // The people list is rebuilt only when the schedule's generation differs from the cached one;
    // PeopleOf gets the shortcut words unconverted.
    if (FPeopleGeneration != FOffice.Generation()) {
        std::vector<std::string> shortcuts;
        for (const std::string& word : TSettingsValues::DefaultShortcutWords()) shortcuts.push_back(word);
        FPeopleJson = JsonNames(PeopleOf(FOffice.Store(), shortcuts, kMostPeople));
        FPeopleGeneration = FOffice.Generation();
    }
    std::vector<std::string> shortcuts;
    // The same shortcut words, converted from Shift JIS to UTF-8 for the page's JSON.
    for (const std::string& word : TSettingsValues::DefaultShortcutWords()) shortcuts.push_back(SjisToUtf8(word));
    // Member is reported true only when a server exists to take the changes, even for an account
    // that may change the schedule.
    const bool member = who.Open || who.Account->MayChange();
    std::string json = std::string("{\"accounts\":") + (who.Open ? "false" : "true") + ",\"name\":" +
                       (who.Account ? JsonString(who.Account->Name) : std::string("null")) + ",\"role\":\"" +
                       (who.Account ? RoleText(who.Account->Role) : std::string("open")) + "\",\"member\":" +
                       (member && FServer ? "true" : "false") + ",\"people\":" + FPeopleJson +
                       ",\"shortcuts\":" + JsonNames(shortcuts) + "}";
    FSend(socket, PageJsonAnswer(200, std::move(json), head));
}

// Revokes whatever token came, checked or not, and closes the live streams opened with it. Close
// only aborts and defers deletion, so FStreams is not erased while this loop runs. The cookie is
// cleared with a 204 even when there was no session.
void TPageLive::LogOut(const TWhoAsks& who, QTcpSocket* socket) {
    if (!who.Token.empty() && FAccess) {
        try {
            FAccess->Sessions().Revoke(who.Token);
        } catch (const Exception& e) {
            // It holds no more all the same; the file catches up at the next save.
            FLog("cannot save the sessions after a log-out from the page (" + e.Message() + ")");
        }
        for (TStream& stream : FStreams)
            if (stream.Token == who.Token) Close(stream.Socket);
        if (who.Account) FLog("logged out the page of '" + Printable(who.Account->Name, 32) + "'");
    }
    FSend(socket, NoContent({{"Set-Cookie", Cookie({}, true)}}));
}

// The checks run in order: who asks, the role, whether a server takes changes, then the body. An
// unknown action or any non-string field gives one 400 before MakePageEdit runs.
void TPageLive::Entries(const QHttpServerRequest& request, const TWhoAsks& who, QTcpSocket* socket,
                        uint32_t address) {
    if (!who.Open && !who.Account) {
        FSend(socket, LogInFirst());
        return;
    }
    if (who.Account && !who.Account->MayChange()) {
        FSend(socket, PageJsonError(403, "この利用者は予定を見ることだけができます（読み取り専用）。"));
        return;
    }
    if (!FServer) {
        FSend(socket, PageJsonError(503, "このサーバーでは予定を変更できません。"));
        return;
    }
    const std::optional<QJsonObject> body = JsonBody(request, socket);
    if (!body) return;
    bool wrong = false;
    const std::string action = Text(*body, "action", wrong);
    TPageEditRequest edit;
    if (action == "add") edit.Action = TPageEditRequest::Add;
    else if (action == "modify") edit.Action = TPageEditRequest::Modify;
    else if (action == "delete") edit.Action = TPageEditRequest::Delete;
    else wrong = true;
    edit.Person = Text(*body, "person", wrong);
    edit.Text = Text(*body, "text", wrong);
    edit.From = Text(*body, "from", wrong);
    edit.To = Text(*body, "to", wrong);
    edit.Date = Text(*body, "date", wrong);
    edit.Line = Text(*body, "line", wrong);
    if (wrong) {
        FSend(socket, PageJsonError(400, "変更の指定（action と各項目）が正しくありません。"));
        return;
    }
    TPageEdit made = MakePageEdit(edit);
    if (!made.Error.empty()) {
        FSend(socket, PageJsonError(400, made.Error));
        return;
    }
    const std::string peer = FormatIPv4(address);
    TPageChange change;
    change.Changes = std::move(made.Changes);
    change.Address = address;
    if (who.Account) {
        change.Who = {TWho::Account, who.Account->Name};
        change.Sender = "the page at " + peer + " ('" + Printable(who.Account->Name, 32) + "')";
        // The key under which the server counts changes: the account name when logged in,
        // otherwise the peer's address.
        change.LimitKey = "account " + who.Account->Name;
    } else {
        change.Who = {TWho::Client, peer};
        change.Sender = "the page at " + peer;
        change.LimitKey = "address " + peer;
    }
    QPointer<QTcpSocket> to(socket);
    // Each outcome maps to one status: Made gives 200 with the change's seq, Gone 409, Rate 429
    // with Retry-After 10, and Disk and Stopping 503.
    FServer->FromPage(std::move(change), socket, [this, to](const TPageOutcome& outcome) {
        if (!to) return;
        switch (outcome.Result) {
        case TPageOutcome::Made: FSend(to, PageJsonAnswer(200, "{\"seq\":" + std::to_string(outcome.Seq) + "}")); return;
        case TPageOutcome::Gone:
            FSend(to, PageJsonError(409, "この予定はもうありません（ほかの人が変更か削除しました）。"));
            return;
        case TPageOutcome::Rate:
            FSend(to, WithHeader(PageJsonError(429, "変更が続きすぎています。少し待ってからもう一度お試しください。"),
                                 "Retry-After", "10"));
            return;
        case TPageOutcome::Disk:
            FSend(to, PageJsonError(503, "サーバーが予定を保存できませんでした。変更は反映されていません。"));
            return;
        case TPageOutcome::Stopping: FSend(to, PageJsonError(503, "サーバーが停止するところです。")); return;
        }
    });
}

void TPageLive::Events(const QHttpServerRequest& request, const TWhoAsks& who, QTcpSocket* socket) {
    if (!who.Open && !who.Account) {
        FSend(socket, LogInFirst());
        return;
    }
    // A HEAD gets a 204 and opens no stream.
    if (request.method() == QHttpServerRequest::Method::Head) {
        FSend(socket, NoContent());
        return;
    }
    const std::string epoch = FServer ? FServer->RunEpoch() : "0";
    const uint64_t last = FServer ? FServer->LastSeq() : 0;
    // The status line and headers are written by hand because the stream stays open; retry tells
    // the browser how long to wait before reconnecting.
    std::string out =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\nCache-Control: no-store\r\n"
        "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\nretry: " +
        std::to_string(kRetryMs) + "\n\n";
    // A page that comes back gets what it missed, or is told to read its month again.
    const std::optional<std::pair<std::string, uint64_t>> since = EventId(Header(request, "Last-Event-ID"));
    if (since) {
        // Caught up means the same epoch, not ahead of the server, and either nothing missed or no
        // gap before the oldest kept event. With events 41 to 90 kept and last 90, a page at 40
        // gets 41 to 90, while a page at 39 (or from another epoch) gets a reset. A catch-up
        // larger than kMostBurst also becomes a reset.
        const bool caughtUp = since->first == epoch && since->second <= last &&
                              (since->second == last || (!FEvents.empty() && since->second + 1 >= FEvents.front().first));
        std::string missed;
        if (caughtUp)
            for (const auto& [seq, event] : FEvents)
                if (seq > since->second) missed += event;
        out += caughtUp && missed.size() <= kMostBurst ? missed : Reset(last);
    }
    // Every stream begins with hello carrying the current id, so a page that reconnects later
    // sends that id as its Last-Event-ID.
    out += "event: hello\nid: " + epoch + "-" + std::to_string(last) + "\ndata: {}\n\n";
    FStreams.push_back({socket, who.Account, who.Token});
    // When a socket is destroyed, every stream whose Socket now reads as null is erased.
    connect(socket, &QObject::destroyed, this, [this] {
        std::erase_if(FStreams, [](const TStream& s) { return !s.Socket; });
    });
    if (!FHeartbeat->isActive()) FHeartbeat->start(kHeartbeatMs);
    Write(FStreams.back(), out);
}

void TPageLive::Publish(uint64_t seq, const TSyncChange& change) {
    const char* kind = change.Kind == TSyncChange::Add      ? "add"
                       : change.Kind == TSyncChange::Delete ? "delete"
                                                            : "modify";
    // Only a replacement carries the old line; the others send null.
    const std::string old = change.Kind == TSyncChange::Replace ? JsonString(ListLineUtf8(change.Old)) : "null";
    const std::string event = "id: " + (FServer ? FServer->RunEpoch() : std::string("0")) + "-" +
                              std::to_string(seq) + "\ndata: {\"seq\":" + std::to_string(seq) + ",\"kind\":\"" +
                              kind + "\",\"line\":" + JsonString(ListLineUtf8(change.Line)) + ",\"old\":" + old +
                              "}\n\n";
    // Keeps at most kKeptEvents for catch-up, dropping the oldest first; FPendingSeq follows the
    // newest for a reset.
    FEvents.emplace_back(seq, event);
    while (FEvents.size() > kKeptEvents) FEvents.pop_front();
    FPending += event;
    FPendingSeq = seq;
    if (!FFlush->isActive()) FFlush->start(0);
}

std::string TPageLive::Reset(uint64_t seq) const {
    return "event: reset\nid: " + (FServer ? FServer->RunEpoch() : std::string("0")) + "-" + std::to_string(seq) +
           "\ndata: {}\n\n";
}

void TPageLive::Flush() {
    const std::string events = std::exchange(FPending, {});
    // FPending is emptied before writing; a batch larger than kMostBurst is sent as one reset at
    // the newest seq instead.
    const std::string& out = events.size() <= kMostBurst ? events : Reset(FPendingSeq);
    for (TStream& stream : FStreams) Write(stream, out);
}

void TPageLive::Write(TStream& stream, const std::string& bytes) {
    QTcpSocket* socket = stream.Socket;
    // Streams whose socket is gone or not connected are skipped silently.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    // A peer with more than kMostUnsent bytes still queued is closed instead of being sent more.
    if (socket->bytesToWrite() > kMostUnsent) {
        // As a program that does not take its changes: it catches up when it comes back.
        FLog("closed the page's live updates to " + socket->peerAddress().toString().toStdString() +
             ": it does not take them (" + std::to_string(socket->bytesToWrite()) + " bytes waiting)");
        Close(socket);
        return;
    }
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void TPageLive::Close(QTcpSocket* socket) {
    if (!socket) return;
    // The abort drops queued output and closes at once, and deleteLater defers deletion to the
    // event loop, which then fires the destroyed handler that prunes FStreams.
    socket->abort();
    socket->deleteLater();
}

void TPageLive::AccountsChanged() {
    // Closes the streams opened under an account that the access no longer holds; streams opened
    // without an account stay.
    for (TStream& stream : FStreams)
        if (stream.Account && !FAccess->StillHolds(*stream.Account)) Close(stream.Socket);
}
