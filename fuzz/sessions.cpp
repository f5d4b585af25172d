// DATA.sessions: a file that loads holds what the next load reads; the
// times of sessions stay in range, and a new session reads back as issued.
#include "fuzz/FuzzTarget.h"
#include "platform/base/Exception.h"
#include "server/office/Accounts.h"
#include "server/office/Secrets.h"
#include "server/office/SessionTokens.h"

namespace {

// The accounts the sessions may belong to.
const TAccounts& Accounts() {
    static const TAccounts accounts = [] {
        TAccounts a(kuralo_fuzz::ScratchFile("data.users",
                                             "kuralo-users 1\n"
                                             "yamada\tmember\tadmin\t0123456789abcdef\t-\t$argon2id$x\n"
                                             "suzuki\tread-only\t-\tfedcba9876543210\t-\t$argon2id$y\n"),
                    kCheapCost);
        a.Load();
        return a;
    }();
    return accounts;
}

// A token whose digest the input may name by the word TOKEN.
constexpr std::string_view kKnownToken = "Fuzz_known_token-0123456789abcdefghijklmnop";

}  // namespace

KURALO_FUZZ_TARGET(sessions) {
    static const std::string digest = TokenDigest(kKnownToken);
    std::string text(input);
    for (std::size_t at; (at = text.find("TOKEN")) != std::string::npos;) text.replace(at, 5, digest);
    const std::string path = kuralo_fuzz::ScratchFile("data.sessions", text);
    TSessionTokens sessions(path);
    // Loaded as on one day, so that what expires does so alike for every copy.
    constexpr int64_t kNowS = 1'800'000'000;
    try {
        sessions.Load(Accounts(), kNowS);
    } catch (const Exception&) {
        return;
    }
    const int64_t issued = sessions.IssuedMs(kKnownToken);
    FUZZ_CHECK(issued >= -1);
    // A session the file does not hold logs nobody in.
    if (issued < 0) FUZZ_CHECK(sessions.Check(kKnownToken, Accounts(), kNowS) == nullptr);

    TSessionTokens reloaded(path);
    reloaded.Load(Accounts(), kNowS);
    FUZZ_CHECK(reloaded.Count() == sessions.Count());
    FUZZ_CHECK(reloaded.IssuedMs(kKnownToken) == issued);

    const int64_t now = 1'800'000'000'000 + static_cast<int64_t>(input.size()) * 1000;
    const std::string token = sessions.Issue(*Accounts().Find("yamada"), now);
    FUZZ_CHECK(sessions.Check(token, Accounts(), now / 1000) == Accounts().Find("yamada"));
    FUZZ_CHECK(sessions.IssuedMs(token) == now);
    TSessionTokens after(path);
    after.Load(Accounts(), kNowS);
    FUZZ_CHECK(after.Count() == sessions.Count());
    FUZZ_CHECK(after.IssuedMs(token) == now);
}
