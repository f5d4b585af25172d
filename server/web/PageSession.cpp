#include "server/web/PageSession.h"

#include <QtHttpServer/QHttpServerRequest>
#include <algorithm>
#include <cctype>

#include "server/office/OfficeAccess.h"
#include "server/sync/ServerRules.h"
#include "server/web/PageHttp.h"

namespace {

// The session's token from the Cookie header(s), as this server writes it.
std::string SessionToken(const QHttpServerRequest& request) {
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

}  // namespace

bool TPageSession::HasAccounts() const { return FAccess && FAccess->HasAccounts(); }

TWhoAsks TPageSession::WhoAsks(const QHttpServerRequest& request) const {
    TWhoAsks who;
    who.Token = SessionToken(request);
    if (!HasAccounts()) {
        who.Open = true;
        return who;
    }
    if (who.Token.empty()) return who;
    TOfficeAccess::TSessionCheck check = FAccess->CheckToken(who.Token, FormatIPv4(request.remoteAddress().toIPv4Address()));
    who.Account = std::move(check.Account);
    who.Ended = check.Ended;
    return who;
}

std::string TPageSession::Cookie(const std::string& token, bool end) const {
    // The browser sends it to this server alone, from its own pages alone,
    // and never lets a script read it.
    return std::string(kSessionCookie) + "=" + (end ? "" : token) + "; Path=/; HttpOnly; SameSite=Strict" +
           (FTls ? "; Secure" : "") + (end ? "; Max-Age=0" : "");
}

std::optional<TFeedAnswer> TPageSession::Refusal(const QHttpServerRequest& request, const TPageRequest& page,
                                                 bool writes) const {
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    const bool read = page.Method != TFeedRequest::Other;
    if (writes ? !post : !read) return NotThisWay(writes ? "POST" : "GET, HEAD");
    // A write names this address as its origin: no other site's page can make a browser send one.
    if (FromAnotherSite(page, writes))
        return PageJsonError(403, "ほかのサイトのページからの問い合わせにはお答えしません。",
                             page.Method == TFeedRequest::Head);
    return std::nullopt;
}
