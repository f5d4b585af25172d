#pragma once
// Slows down guessing passwords. Every failed log-in makes the next attempt
// wait, doubling with each further failure:
//  - from the same address, whatever account it names, so one machine
//    cannot try many passwords or many accounts;
//  - for the same account, from anywhere, so many machines cannot share out
//    the guesses at one account; except from an address where that account
//    logged in before, so its owner at the desk is not locked out by
//    someone else's guessing.
// An attempt that must wait is refused without looking at the password (no
// hash is spent on it) and counts as no failure. A key quiet for ForgetMs
// after its last failure starts afresh. The clock is the caller's: every
// call takes the time, in milliseconds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TLoginThrottle {
public:
    struct TLimits {
        int FreeFailures = 3;              // from one address before any wait
        int FreeAccountFailures = 5;       // at one account before any wait
        int64_t FirstDelayMs = 1000;       // then 1 s, 2 s, 4 s ...
        int64_t MaxAddressDelayMs = 15 * 60 * 1000;
        int64_t MaxAccountDelayMs = 5 * 60 * 1000;
        int64_t ForgetMs = 60 * 60 * 1000;
        std::size_t MaxKeys = 10000;       // addresses and names remembered, each
        std::size_t KnownPerAccount = 8;   // addresses an account logged in from
    };
    TLoginThrottle() : TLoginThrottle(TLimits{}) {}
    explicit TLoginThrottle(TLimits limits) : FLimits(limits) {}

    // How long a log-in as account from address must still wait; 0: now.
    int64_t WaitMs(std::string_view address, std::string_view account, int64_t nowMs) const;
    // After the password was checked.
    void Failed(std::string_view address, std::string_view account, int64_t nowMs);
    void Succeeded(std::string_view address, std::string_view account, int64_t nowMs);

    std::size_t Remembered() const { return FAddresses.size() + FAccounts.size(); }

private:
    struct TFailures {
        int Count = 0;
        int64_t LastMs = 0;
    };
    struct TAccountState {
        TFailures Failures;
        std::vector<std::string> Known;  // most recent last
        int64_t TouchedMs = 0;
    };
    int64_t Wait(const TFailures& f, int free, int64_t maxDelayMs, int64_t nowMs) const;
    bool Forgotten(const TFailures& f, int64_t nowMs) const { return nowMs - f.LastMs >= FLimits.ForgetMs; }
    template <class Map>
    void MakeRoom(Map& map, int64_t nowMs);

    TLimits FLimits;
    std::unordered_map<std::string, TFailures> FAddresses;
    std::unordered_map<std::string, TAccountState> FAccounts;
};

// The log line for a failed log-in: the account (escaped, cut short) and the
// address, never what was given as the password.
std::string LoginFailureLine(std::string_view account, std::string_view address, bool known, int64_t waitMs);
