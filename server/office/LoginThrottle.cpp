/*
 * Decides how long a log-in must wait after failed attempts, counted per address and per account
 * name, and writes the log line for a failure. Failed counts against both; Succeeded records the
 * address as known for that account; WaitMs takes the longer wait of the two, and skips the
 * account's wait for an address it knows. Both maps are kept at most MaxKeys entries by MakeRoom
 * before a new key goes in.
 */
#include "server/office/LoginThrottle.h"

#include <algorithm>

#include "server/office/Secrets.h"

int64_t TLoginThrottle::Wait(const TFailures& f, int free, int64_t maxDelayMs, int64_t nowMs) const {
    // The first free failures cost nothing, and a count that Forgotten reports as old gives no
    // wait.
    if (f.Count <= free || Forgotten(f, nowMs)) return 0;
    // The delay doubles with each failure past the free ones: with free = 3 and FirstDelayMs =
    // 1000, the 4th failure waits 1000 ms and the 5th 2000 ms, up to the maximum; 40 bounds the
    // shift.
    const int doublings = std::min(f.Count - free - 1, 40);
    const int64_t delay = std::min(maxDelayMs, FLimits.FirstDelayMs << doublings);
    // Counted from the last failure; 0 once that much time has passed.
    return std::max<int64_t>(0, f.LastMs + delay - nowMs);
}

int64_t TLoginThrottle::WaitMs(std::string_view address, std::string_view account, int64_t nowMs) const {
    int64_t wait = 0;
    if (const auto it = FAddresses.find(std::string(address)); it != FAddresses.end())
        wait = Wait(it->second, FLimits.FreeFailures, FLimits.MaxAddressDelayMs, nowMs);
    if (const auto it = FAccounts.find(std::string(account)); it != FAccounts.end()) {
        const std::vector<std::string>& known = it->second.Known;
        // An address that logged in to this account before is not held back by failures against it
        // from elsewhere.
        if (std::find(known.begin(), known.end(), address) == known.end())
            wait = std::max(wait, Wait(it->second.Failures, FLimits.FreeAccountFailures, FLimits.MaxAccountDelayMs, nowMs));
    }
    return wait;
}

// Keeps the maps bounded whatever names and addresses a peer makes up: what
// is forgotten goes first, then the entry touched longest ago.
template <class Map>
void TLoginThrottle::MakeRoom(Map& map, int64_t nowMs) {
    // Called only before a new key is inserted, so after the insert the map holds at most MaxKeys
    // entries.
    if (map.size() < FLimits.MaxKeys) return;
    auto last = [](const auto& value) {
        // Account states are aged by TouchedMs, failure counts by LastMs.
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
        // An old count starts again from 0 before this failure is added.
        if (Forgotten(f, nowMs)) f.Count = 0;
        ++f.Count;
        f.LastMs = nowMs;
    };
    const std::string a(address), n(account);
    // Unknown account names are counted too, each a new entry, which is why MakeRoom runs first.
    if (!FAddresses.contains(a)) MakeRoom(FAddresses, nowMs);
    count(FAddresses[a]);
    if (!FAccounts.contains(n)) MakeRoom(FAccounts, nowMs);
    TAccountState& state = FAccounts[n];
    count(state.Failures);
    state.TouchedMs = nowMs;
}

void TLoginThrottle::Succeeded(std::string_view address, std::string_view account, int64_t nowMs) {
    const std::string n(account);
    if (!FAccounts.contains(n)) MakeRoom(FAccounts, nowMs);
    TAccountState& state = FAccounts[n];
    // Moves the address to the end, so Known runs from least to most recent and the oldest goes
    // when it exceeds KnownPerAccount.
    std::erase(state.Known, address);
    state.Known.emplace_back(address);
    if (state.Known.size() > FLimits.KnownPerAccount) state.Known.erase(state.Known.begin());
    state.TouchedMs = nowMs;
}

std::string LoginFailureLine(std::string_view account, std::string_view address, bool known, int64_t waitMs) {
    std::string line = "log-in failed for " + std::string(known ? "account '" : "unknown account '") +
                       Printable(account, 32) + "' from " + Printable(address, 64);
    // Rounds up to whole seconds: 1001 ms is written as 2 s.
    if (waitMs > 0) line += "; next attempt in " + std::to_string((waitMs + 999) / 1000) + " s";
    return line;
}
