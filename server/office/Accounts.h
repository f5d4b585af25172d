#pragma once
// The office's accounts, kept by the server beside its schedule in
// DATA.users: who may change the schedule (members), who may only read it
// (read-only accounts), and who may manage (the admin flag). Only a password
// hash is kept (Argon2id); the file is for the server's user alone (0600),
// and one that others may read, or that does not read, is refused whole.
//
// DATA.users is UTF-8 text, one account a line after a header line:
//
//   kuralo-users 1
//   NAME <TAB> member|read-only <TAB> admin|- <TAB> STAMP <TAB> FEED|- <TAB> $argon2id$...
//
// STAMP (16 hex digits) is new with every password: a session carries the
// stamp it was issued under, so a new password ends every older session.
// FEED is the account's secret feed token, or "-" while it has none.
//
// Account names: 1 to 32 characters of UTF-8 that code page 932 can hold
// (so a program can send them): letters and digits of any script, and of
// ASCII punctuation only ". _ -", not first "." or "-". No controls, no
// blanks of any width, no separators (, : ; / \ and the like). Names that
// differ only in the case of ASCII letters are one name.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <sys/types.h>

enum class TRole { Member, ReadOnly };

struct TAccount {
    std::string Name;  // UTF-8
    TRole Role = TRole::Member;
    bool Admin = false;
    std::string Stamp;      // 16 hex digits, new with every password
    std::string FeedToken;  // empty: no feed address yet
    std::string Hash;       // the Argon2id string, parameters and salt included
    bool MayChange() const { return Role == TRole::Member; }
};

// What one password hash costs (Argon2id passes and memory). Log-ins use
// libsodium's interactive limits; tests pass the smallest it allows.
struct TPasswordCost {
    unsigned long long Passes;
    std::size_t Memory;
};
inline constexpr TPasswordCost kLoginCost{2, std::size_t{64} << 20};
inline constexpr TPasswordCost kCheapCost{1, 8192};

constexpr std::size_t kMaxAccountName = 32;  // characters
constexpr std::size_t kMinPassword = 8;      // characters
constexpr std::size_t kMaxPassword = 256;    // bytes

// Why a name cannot be an account's, or empty when it can. Japanese, for the
// one who chose it; never repeats the name (it may be a mistyped password).
std::string AccountNameProblem(std::string_view name);
std::string PasswordProblem(std::string_view password);
std::string RoleText(TRole role);  // "member" / "read-only", as the file has it

class TAccounts {
public:
    explicit TAccounts(std::string file, TPasswordCost cost = kLoginCost);
    static std::string FileFor(const std::string& dataFile) { return dataFile + ".users"; }
    const std::string& File() const { return FFile; }

    // Reads the file; none: no accounts. Raises Exception with what is wrong
    // and what to do when others may read it or a line does not read
    // (nothing is loaded then).
    void Load();
    // Loads again when the file changed since (an admin command ran beside
    // the running server). A file that no longer reads leaves the accounts
    // as they were and answers Failed with the reason, once per change.
    enum class TRefresh { Unchanged, Reloaded, Failed };
    TRefresh Refresh(std::string* error = nullptr);
    // Replaces the file atomically, mode 0600.
    void Save();
    // Under DATA.users.lock, so that two admins (or an admin and the server)
    // never lose each other's change: loads the file afresh, lets edit change
    // the accounts, and saves. When edit raises, nothing is saved and the
    // accounts are as loaded.
    void Change(const std::function<void(TAccounts&)>& edit);

    bool Empty() const { return FList.empty(); }
    const std::vector<TAccount>& List() const { return FList; }
    const TAccount* Find(std::string_view name) const;

    // The account when the password is its own, else nothing. Costs one
    // Argon2id verify whether or not the name exists, so the time taken
    // does not tell which names do. That is 100 to 200 ms at kLoginCost: a
    // server on one thread may hand it to a worker, one call at a time.
    const TAccount* Verify(std::string_view name, std::string_view password) const;
    // The same check in two halves, for a server that verifies on a worker
    // thread: the hash to check against (the account's, or a dummy one for a
    // name without account, made at the first call), on the keeper's thread;
    // then the Argon2id verify alone, which touches nothing shared.
    std::string HashToCheck(std::string_view name) const;
    static bool PasswordMatches(const std::string& hash, std::string_view password);
    // True when the account's hash was made at another cost than this
    // keeper's; Rehash, right after a log-in with the password, brings it up
    // to this cost and keeps the account's sessions (its stamp stays).
    bool NeedsRehash(const TAccount& account) const;
    void Rehash(std::string_view name, std::string_view password);

    // Raise Exception (Japanese, for the admin) and change nothing when the
    // name or the password does not do, or the account is there / missing.
    void Add(const std::string& name, std::string_view password, TRole role, bool admin);
    void SetPassword(std::string_view name, std::string_view password);
    void Remove(std::string_view name);
    // The account's feed token, made when it has none.
    const std::string& FeedToken(std::string_view name);
    void RevokeFeed(std::string_view name);
    // The account a feed token belongs to, or nothing (a lookup, no hash cost
    // beyond one digest).
    const TAccount* FeedAccount(std::string_view token) const;

private:
    struct TSignature {
        dev_t Device = 0;
        ino_t Inode = 0;
        off_t Size = -1;
        int64_t ModifiedNs = 0;
        bool operator==(const TSignature&) const = default;
    };
    TSignature Current() const;
    void Parse(const std::string& text);
    void Reindex();
    TAccount& Need(std::string_view name);
    std::string HashPassword(std::string_view password) const;

    std::string FFile;
    TPasswordCost FCost;
    std::vector<TAccount> FList;
    std::unordered_map<std::string, std::size_t> FByName;  // the exact name
    std::unordered_map<std::string, std::size_t> FByFeed;  // the feed token's digest
    TSignature FLoaded;        // of the file as last loaded (or saved)
    TSignature FFailed;        // of a file that did not read, reported once
    mutable std::string FDummyHash;  // verified against for a name that has no account
};
