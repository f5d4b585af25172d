#include "server/office/LoginThrottle.h"

#include <algorithm>

#include "platform/base/Files.h"
#include "server/office/Accounts.h"
#include "server/office/Secrets.h"

int64_t TLoginThrottle::Wait(const TFailures& f, int free, int64_t maxDelayMs, int64_t nowMs) const {
    if (f.Count <= free || Forgotten(f, nowMs)) return 0;
    const int doublings = std::min(f.Count - free - 1, 40);
    const int64_t delay = std::min(maxDelayMs, FLimits.FirstDelayMs << doublings);
    return std::max<int64_t>(0, f.LastMs + delay - nowMs);
}

int64_t TLoginThrottle::WaitMs(std::string_view address, std::string_view account, int64_t nowMs) const {
    int64_t wait = 0;
    if (const auto it = FAddresses.find(std::string(address)); it != FAddresses.end())
        wait = Wait(it->second, FLimits.FreeFailures, FLimits.MaxAddressDelayMs, nowMs);
    if (const auto it = FAccounts.find(std::string(account)); it != FAccounts.end()) {
        const std::vector<std::string>& known = it->second.Known;
        if (std::find(known.begin(), known.end(), address) == known.end())
            wait = std::max(wait, Wait(it->second.Failures, FLimits.FreeAccountFailures, FLimits.MaxAccountDelayMs, nowMs));
    }
    return wait;
}

// Keeps the maps bounded whatever names and addresses a peer makes up: what
// is forgotten goes first, then the entry touched longest ago.
template <class Map>
void TLoginThrottle::MakeRoom(Map& map, int64_t nowMs) {
    if (map.size() < FLimits.MaxKeys) return;
    auto last = [](const auto& value) {
        if constexpr (requires { value.TouchedMs; }) return value.TouchedMs;
        else return value.LastMs;
    };
    std::erase_if(map, [&](const auto& entry) { return nowMs - last(entry.second) >= FLimits.ForgetMs; });
    while (map.size() >= FLimits.MaxKeys) {
        auto oldest = std::min_element(map.begin(), map.end(),
                                       [&](const auto& a, const auto& b) { return last(a.second) < last(b.second); });
        map.erase(oldest);
    }
}

void TLoginThrottle::Failed(std::string_view address, std::string_view account, int64_t nowMs) {
    auto count = [&](TFailures& f) {
        if (Forgotten(f, nowMs)) f.Count = 0;
        ++f.Count;
        f.LastMs = nowMs;
    };
    const std::string a(address), n(account);
    if (!FAddresses.contains(a)) MakeRoom(FAddresses, nowMs);
    count(FAddresses[a]);
    if (!FAccounts.contains(n)) MakeRoom(FAccounts, nowMs);
    TAccountState& state = FAccounts[n];
    count(state.Failures);
    state.TouchedMs = nowMs;
}

void TLoginThrottle::Started(std::string_view address, std::string_view account, int64_t nowMs) {
    Failed(address, account, nowMs);
}

void TLoginThrottle::Ended(std::string_view address, std::string_view account, bool good, int64_t nowMs) {
    const auto byAddress = FAddresses.find(std::string(address));
    const auto byAccount = FAccounts.find(std::string(account));
    if (!good) {
        // Counted at the start; the wait runs from the answer. One made room
        // for meanwhile counts again.
        if (byAddress == FAddresses.end() || byAccount == FAccounts.end()) return Failed(address, account, nowMs);
        byAddress->second.LastMs = std::max(byAddress->second.LastMs, nowMs);
        byAccount->second.Failures.LastMs = std::max(byAccount->second.Failures.LastMs, nowMs);
        byAccount->second.TouchedMs = nowMs;
        return;
    }
    if (byAddress != FAddresses.end() && byAddress->second.Count > 0) --byAddress->second.Count;
    if (byAccount != FAccounts.end() && byAccount->second.Failures.Count > 0) --byAccount->second.Failures.Count;
    Succeeded(address, account, nowMs);
}

std::vector<std::pair<std::string, std::vector<std::string>>> TLoginThrottle::Known() const {
    std::vector<std::pair<std::string, std::vector<std::string>>> known;
    for (const auto& [name, state] : FAccounts)
        if (!state.Known.empty()) known.emplace_back(name, state.Known);
    std::sort(known.begin(), known.end());
    return known;
}

void TLoginThrottle::Remember(const std::vector<std::pair<std::string, std::vector<std::string>>>& known,
                              int64_t nowMs) {
    for (const auto& [name, addresses] : known)
        for (const std::string& address : addresses) Succeeded(address, name, nowMs);
}

void TLoginThrottle::Succeeded(std::string_view address, std::string_view account, int64_t nowMs) {
    const std::string n(account);
    if (!FAccounts.contains(n)) MakeRoom(FAccounts, nowMs);
    TAccountState& state = FAccounts[n];
    std::erase(state.Known, address);
    state.Known.emplace_back(address);
    if (state.Known.size() > FLimits.KnownPerAccount) state.Known.erase(state.Known.begin());
    state.TouchedMs = nowMs;
}

std::string LoggedName(std::string_view name) {
    return AccountNameProblem(name).empty() ? "'" + Printable(name, 32) + "'" : "(not an account name)";
}

std::string LoginFailureLine(std::string_view account, std::string_view address, bool known, int64_t waitMs) {
    std::string line = "log-in failed for " + std::string(known ? "account " : "unknown account ") +
                       LoggedName(account) + " from " + Printable(address, 64);
    if (waitMs > 0) line += "; next attempt in " + std::to_string((waitMs + 999) / 1000) + " s";
    return line;
}

namespace {

constexpr std::string_view kKnownHeader = "kuralo-logins 1";

bool IsAddressText(std::string_view address) {
    return !address.empty() && address.size() <= 64 &&
           std::all_of(address.begin(), address.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

std::string KnownLoginsFileFor(const std::string& dataFile) { return dataFile + ".logins"; }

std::string KnownText(const std::vector<std::pair<std::string, std::vector<std::string>>>& known) {
    std::string text = std::string(kKnownHeader) + "\n";
    for (const auto& [name, addresses] : known) {
        if (!AccountNameProblem(name).empty()) continue;
        std::string line = name;
        for (const std::string& address : addresses)
            if (IsAddressText(address)) line += "\t" + address;
        text += line + "\n";
    }
    return text;
}

std::optional<std::vector<std::pair<std::string, std::vector<std::string>>>> ReadKnownText(std::string_view text) {
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.empty() || lines.front() != kKnownHeader) return std::nullopt;
    std::vector<std::pair<std::string, std::vector<std::string>>> known;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view rest = lines[i];
        const std::size_t tab = rest.find('\t');
        const std::string_view name = rest.substr(0, tab);
        if (tab == std::string_view::npos || !AccountNameProblem(name).empty()) continue;
        std::vector<std::string> addresses;
        for (rest.remove_prefix(tab + 1); !rest.empty();) {
            const std::size_t next = rest.find('\t');
            const std::string_view address = rest.substr(0, next);
            if (IsAddressText(address)) addresses.emplace_back(address);
            rest.remove_prefix(next == std::string_view::npos ? rest.size() : next + 1);
        }
        if (!addresses.empty()) known.emplace_back(std::string(name), std::move(addresses));
    }
    return known;
}
