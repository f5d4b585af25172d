#pragma once
// Who a request of the page comes from: a session's cookie and the account
// it holds (once the office has accounts), or anyone the listener serves
// (without). A session from the page is an account's session as a
// program's is (the same tokens, throttle and ends).
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <string>

#include "server/office/Accounts.h"
#include "server/office/SessionTokens.h"
#include "server/web/PageApi.h"

class QHttpServerRequest;
class TOfficeAccess;

inline constexpr const char* kSessionCookie = "kuralo_session";

struct TWhoAsks {
    std::optional<TAccount> Account;  // logged in (with accounts)
    std::string Token;                // the session's, from its cookie
    bool Open = false;                // no accounts: anyone served may read and change
    TSessionEnd Ended = TSessionEnd::Unknown;  // why the cookie logs nobody in
};

class TPageSession {
public:
    TPageSession(TOfficeAccess* access, bool tls) : FAccess(access), FTls(tls) {}

    TOfficeAccess* Access() const { return FAccess; }
    bool HasAccounts() const;
    bool Tls() const { return FTls; }
    // Who sends the request; a session's token that does not hold is
    // logged (once for its address, then counted).
    TWhoAsks WhoAsks(const QHttpServerRequest& request) const;
    // The session's cookie for the browser, or the one that ends it.
    std::string Cookie(const std::string& token, bool end) const;
    // Nothing when the request may go on to the route, else its refusal: a
    // read (GET, HEAD) or a write (POST) asked the other way, or sent by a
    // page of another site (a write must name its origin).
    std::optional<TFeedAnswer> Refusal(const QHttpServerRequest& request, const TPageRequest& page,
                                       bool writes) const;

private:
    TOfficeAccess* FAccess;
    bool FTls;
};
