#include "server/office/SessionTokens.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "server/office/Secrets.h"

namespace {

constexpr std::string_view kHeader = "kuralo-sessions 1";

}  // namespace

TSessionTokens::TSessionTokens(std::string file) : FFile(std::move(file)) {}

void TSessionTokens::Load(const TAccounts& accounts) {
    bool exists = false;
    const std::string text = ReadPrivateFile(FFile, &exists);
    std::unordered_map<std::string, TSession> sessions;
    if (exists) {
        auto damaged = [&](std::size_t line, const std::string& why) {
            return Exception("ファイル " + FFile + " の " + std::to_string(line) + " 行目が読めません (" + why +
                             ")。このファイルを消せば、全員がもう一度ログインすることになりますが、サーバーは起動します");
        };
        const std::vector<std::string> lines = SplitLines(text);
        if (lines.empty() || lines.front() != kHeader)
            throw damaged(1, "「" + std::string(kHeader) + "」で始まっていません");
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::string_view rest = lines[i];
            std::string_view f[4];
            int count = 0;
            for (; count < 4 && !rest.empty(); ++count) {
                const std::size_t tab = rest.find('\t');
                f[count] = rest.substr(0, tab);
                rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
            }
            if (count != 4 || !rest.empty()) throw damaged(i + 1, "欄が 4 個ではありません");
            TSession s{std::string(f[1]), std::string(f[2]), 0};
            const auto [end, ec] = std::from_chars(f[3].data(), f[3].data() + f[3].size(), s.IssuedS);
            if (!IsLowerHex(f[0], 64) || !AccountNameProblem(s.Name).empty() || !IsLowerHex(s.Stamp, 16) ||
                ec != std::errc() || end != f[3].data() + f[3].size() || s.IssuedS < 0)
                throw damaged(i + 1, "欄の形が違います");
            sessions[std::string(f[0])] = std::move(s);
        }
    }
    FSessions = std::move(sessions);
    Prune(accounts);
}

void TSessionTokens::Prune(const TAccounts& accounts) {
    const std::size_t before = FSessions.size();
    std::erase_if(FSessions, [&](const auto& entry) {
        const TAccount* account = accounts.Find(entry.second.Name);
        return !account || account->Stamp != entry.second.Stamp;
    });
    if (FSessions.size() != before) Save();
}

void TSessionTokens::Save() {
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [digest, s] : FSessions)
        text += digest + "\t" + s.Name + "\t" + s.Stamp + "\t" + std::to_string(s.IssuedS) + "\n";
    WritePrivateFile(FFile, text);
}

std::string TSessionTokens::Issue(const TAccount& account, int64_t nowMs) {
    std::string token = RandomToken();
    const std::string digest = TokenDigest(token);
    const auto before = FSessions;
    FSessions[digest] = {account.Name, account.Stamp, nowMs / 1000};
    // The oldest sessions of the account beyond the limit go.
    std::vector<std::pair<int64_t, std::string>> own;
    for (const auto& [d, s] : FSessions)
        if (s.Name == account.Name && d != digest) own.emplace_back(s.IssuedS, d);
    if (own.size() >= kMaxPerAccount) {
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

const TAccount* TSessionTokens::Check(std::string_view token, const TAccounts& accounts) const {
    if (!IsTokenText(token)) return nullptr;
    const auto it = FSessions.find(TokenDigest(token));
    if (it == FSessions.end()) return nullptr;
    const TAccount* account = accounts.Find(it->second.Name);
    return account && account->Stamp == it->second.Stamp ? account : nullptr;
}

bool TSessionTokens::Revoke(std::string_view token) {
    if (!IsTokenText(token) || FSessions.erase(TokenDigest(token)) == 0) return false;
    Save();
    return true;
}

std::size_t TSessionTokens::RevokeAccount(std::string_view name) {
    const std::size_t gone = std::erase_if(FSessions, [&](const auto& entry) { return entry.second.Name == name; });
    if (gone > 0) Save();
    return gone;
}

int64_t TSessionTokens::IssuedMs(std::string_view token) const {
    if (!IsTokenText(token)) return -1;
    const auto it = FSessions.find(TokenDigest(token));
    return it == FSessions.end() ? -1 : it->second.IssuedS * 1000;
}
