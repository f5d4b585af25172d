/*
 * Keeps the sessions in memory keyed by the token digest and mirrors them in a tab-separated
 * private file: a header line, then digest, account name, password stamp, issued and last-used
 * seconds for each session. Load also reads the older format without a use time, drops expired
 * sessions, then Prune drops those whose account is gone or whose stamp changed. Removals through
 * Forget remember why, so Ended can tell a peer. Issue, Revoke and RevokeAccount save when they
 * change something; Check only marks the use times unsaved once one has moved on an hour past what
 * was written, and SaveUse writes them later.
 */
#include "server/office/SessionTokens.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "server/office/Secrets.h"

namespace {

constexpr std::string_view kHeader = "kuralo-sessions 2";
// Before the time of use was kept: its sessions count as used when issued.
constexpr std::string_view kHeaderWithoutUse = "kuralo-sessions 1";
// A time of use is written down when it moved on by this much.
constexpr int64_t kUseSavedEveryS = 3600;
// Ended sessions remembered for their peers: past it the list starts again.
constexpr std::size_t kMostEnded = 4096;
// The last second of the year 9999: a later time is no time a session was
// issued, and its milliseconds would not fit the numbers that carry them.
constexpr int64_t kLatestIssuedS = 253402300799;

}  // namespace

// None and Unknown give an empty text.
const char* SessionEndText(TSessionEnd end) {
    switch (end) {
    case TSessionEnd::Expired: return "expired";
    case TSessionEnd::NewPassword: return "password";
    case TSessionEnd::Removed: return "removed";
    case TSessionEnd::LoggedOut: return "logout";
    case TSessionEnd::None:
    case TSessionEnd::Unknown: break;
    }
    return "";
}

TSessionTokens::TSessionTokens(std::string file) : FFile(std::move(file)) {}

void TSessionTokens::SetLifetime(int days, int idleDays) {
    // Widened before multiplying: 25000 days times 86400 would overflow an int.
    FLifetimeS = int64_t{days} * 86400;
    FIdleS = int64_t{idleDays} * 86400;
}

// Either limit ends a session: with 30 days and 7 idle, a session used daily still ends after 30
// days, and one left unused ends after 7.
bool TSessionTokens::Expired(const TSession& session, int64_t nowS) const {
    return nowS - session.IssuedS >= FLifetimeS || nowS - session.UsedS >= FIdleS;
}

void TSessionTokens::Forget(const std::string& digest, TSessionEnd why) {
    // A digest not held is not recorded as ended.
    if (FSessions.erase(digest) == 0) return;
    // Past the limit the whole list is cleared, so older ended tokens then count as Unknown.
    if (FEnded.size() >= kMostEnded) FEnded.clear();
    FEnded[digest] = why;
}

void TSessionTokens::Load(const TAccounts& accounts, int64_t nowS) {
    bool exists = false;
    const std::string text = ReadPrivateFile(FFile, &exists);
    std::unordered_map<std::string, TSession> sessions;
    if (exists) {
        auto damaged = [&](std::size_t line, const std::string& why) {
            return Exception("ファイル " + FFile + " の " + std::to_string(line) + " 行目が読めません (" + why +
                             ")。このファイルを消せば、全員がもう一度ログインすることになりますが、サーバーは起動します");
        };
        const std::vector<std::string> lines = SplitLines(text);
        if (lines.empty() || (lines.front() != kHeader && lines.front() != kHeaderWithoutUse))
            throw damaged(1, "「" + std::string(kHeader) + "」で始まっていません");
        // The current format has five fields, the older one four.
        const int fields = lines.front() == kHeader ? 5 : 4;
        auto time = [](std::string_view text, int64_t& value) {
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole field must be a number from 0 to kLatestIssuedS: "-1", "12x" and "" all
            // fail.
            return ec == std::errc() && end == text.data() + text.size() && value >= 0 && value <= kLatestIssuedS;
        };
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::string_view rest = lines[i];
            std::string_view f[5];
            int count = 0;
            // Splits at tabs until fields are found; text left after that means there are too many
            // fields.
            for (; count < fields && !rest.empty(); ++count) {
                const std::size_t tab = rest.find('\t');
                f[count] = rest.substr(0, tab);
                rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
            }
            if (count != fields || !rest.empty())
                throw damaged(i + 1, "欄が " + std::to_string(fields) + " 個ではありません");
            TSession s{std::string(f[1]), std::string(f[2]), 0, 0, 0};
            const bool times = time(f[3], s.IssuedS) && (fields == 4 || time(f[4], s.UsedS));
            if (fields == 4) s.UsedS = s.IssuedS;
            // The loaded time counts as already written.
            s.SavedUsedS = s.UsedS;
            // The digest must be 64 lowercase hex characters and the stamp 16.
            if (!IsLowerHex(f[0], 64) || !AccountNameProblem(s.Name).empty() || !IsLowerHex(s.Stamp, 16) || !times)
                throw damaged(i + 1, "欄の形が違います");
            // A digest that appears twice keeps its last line.
            sessions[std::string(f[0])] = std::move(s);
        }
    }
    // Replaced only after the whole file has been parsed, so a damaged file leaves the sessions in
    // memory as they were.
    FSessions = std::move(sessions);
    FEnded.clear();
    // Collected first, because Forget erases from the map being iterated.
    std::vector<std::string> expired;
    for (const auto& [digest, s] : FSessions)
        if (Expired(s, nowS)) expired.push_back(digest);
    for (const std::string& digest : expired) Forget(digest, TSessionEnd::Expired);
    if (!expired.empty()) Save();
    // Prune saves on its own when it removes something.
    Prune(accounts);
}

void TSessionTokens::Prune(const TAccounts& accounts) {
    // Collected first, for the same reason as in Load.
    std::vector<std::pair<std::string, TSessionEnd>> gone;
    for (const auto& [digest, s] : FSessions) {
        const TAccount* account = accounts.Find(s.Name);
        if (!account) gone.emplace_back(digest, TSessionEnd::Removed);
        else if (account->Stamp != s.Stamp) gone.emplace_back(digest, TSessionEnd::NewPassword);
    }
    for (const auto& [digest, why] : gone) Forget(digest, why);
    if (!gone.empty()) Save();
}

void TSessionTokens::Save() {
    // Always writes the current header, so an older file is rewritten in the new format at its
    // first save.
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [digest, s] : FSessions)
        text += digest + "\t" + s.Name + "\t" + s.Stamp + "\t" + std::to_string(s.IssuedS) + "\t" +
                std::to_string(s.UsedS) + "\n";
    WritePrivateFile(FFile, text);
    // Marked as written only after WritePrivateFile returns; if it throws, the use times stay
    // unsaved.
    for (auto& [digest, s] : FSessions) s.SavedUsedS = s.UsedS;
    FUseUnsaved = false;
}

void TSessionTokens::SaveUse() {
    if (FUseUnsaved) Save();
}

std::string TSessionTokens::Issue(const TAccount& account, int64_t nowMs) {
    std::string token = RandomToken();
    const std::string digest = TokenDigest(token);
    // A copy of the whole map, restored if Save fails.
    const auto before = FSessions;
    FSessions[digest] = {account.Name, account.Stamp, std::clamp<int64_t>(nowMs / 1000, 0, kLatestIssuedS),
                         std::clamp<int64_t>(nowMs / 1000, 0, kLatestIssuedS), std::clamp<int64_t>(nowMs / 1000, 0, kLatestIssuedS)};
    // The oldest sessions of the account beyond the limit go.
    std::vector<std::pair<int64_t, std::string>> own;
    for (const auto& [d, s] : FSessions)
        if (s.Name == account.Name && d != digest) own.emplace_back(s.IssuedS, d);
    // The new session is not counted in own. With a limit of 5 and 5 older sessions, i takes only
    // 0: the oldest goes, leaving 4 old ones and the new one. These are erased directly, not
    // through Forget, so Ended reports them as Unknown.
    if (own.size() >= kMaxPerAccount) {
        // Sorts by issue time, oldest first.
        std::sort(own.begin(), own.end());
        for (std::size_t i = 0; i + kMaxPerAccount <= own.size(); ++i) FSessions.erase(own[i].second);
    }
    try {
        Save();
    } catch (...) {
        FSessions = before;
        throw;
    }
    return token;
}

const TAccount* TSessionTokens::Check(std::string_view token, const TAccounts& accounts, int64_t nowS) {
    if (!IsTokenText(token)) return nullptr;
    const auto it = FSessions.find(TokenDigest(token));
    // An expired session is refused but stays in the map until Load drops it.
    if (it == FSessions.end() || Expired(it->second, nowS)) return nullptr;
    const TAccount* account = accounts.Find(it->second.Name);
    if (!account || account->Stamp != it->second.Stamp) return nullptr;
    // A nowS earlier than the stored use time never moves it back.
    it->second.UsedS = std::max(it->second.UsedS, nowS);
    if (it->second.UsedS - it->second.SavedUsedS >= kUseSavedEveryS) FUseUnsaved = true;
    return account;
}

TSessionEnd TSessionTokens::Ended(std::string_view token, const TAccounts& accounts, int64_t nowS) const {
    if (!IsTokenText(token)) return TSessionEnd::Unknown;
    const std::string digest = TokenDigest(token);
    // For a session still held, the reason comes from the live accounts and the clock.
    if (const auto it = FSessions.find(digest); it != FSessions.end()) {
        const TAccount* account = accounts.Find(it->second.Name);
        if (!account) return TSessionEnd::Removed;
        if (account->Stamp != it->second.Stamp) return TSessionEnd::NewPassword;
        return Expired(it->second, nowS) ? TSessionEnd::Expired : TSessionEnd::None;
    }
    const auto ended = FEnded.find(digest);
    return ended == FEnded.end() ? TSessionEnd::Unknown : ended->second;
}

bool TSessionTokens::Revoke(std::string_view token) {
    if (!IsTokenText(token)) return false;
    const std::string digest = TokenDigest(token);
    if (!FSessions.contains(digest)) return false;
    Forget(digest, TSessionEnd::LoggedOut);
    Save();
    return true;
}

std::size_t TSessionTokens::RevokeAccount(std::string_view name) {
    std::vector<std::string> gone;
    for (const auto& [digest, s] : FSessions)
        if (s.Name == name) gone.push_back(digest);
    for (const std::string& digest : gone) Forget(digest, TSessionEnd::LoggedOut);
    if (!gone.empty()) Save();
    return gone.size();
}

int64_t TSessionTokens::IssuedMs(std::string_view token) const {
    if (!IsTokenText(token)) return -1;
    const auto it = FSessions.find(TokenDigest(token));
    // -1 for malformed or unknown tokens; the time is kept in whole seconds, so the milliseconds
    // always end in 000.
    return it == FSessions.end() ? -1 : it->second.IssuedS * 1000;
}
