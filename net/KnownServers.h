#pragma once
// What the program keeps of the servers it met, in small files of the data
// folder for the user alone (mode 0600), one "KEY<TAB>VALUE" a line: the
// certificate each server showed at the first connection (pinned, as SSH
// keeps known hosts), and the session token each server gave an account.
// A token is kept for one server and one account: it never goes to another.
#include <string>
#include <string_view>
#include <vector>
#include <utility>

class TKnownServers {
public:
    explicit TKnownServers(std::string file) : FFile(std::move(file)) {}
    const std::string& File() const { return FFile; }

    // The value kept for key; empty when none (no file yet). Raises
    // EFOpenError when the file exists but does not read, or others than the
    // user may open it (a token there may have leaked, a pin may not be the
    // user's): such a file is never taken for one that keeps nothing.
    std::string Find(std::string_view key) const;
    // Why Find would raise, naming the file and what to do; empty when it would not.
    std::string Fault() const;
    // Keeps value for key (empty: forgets it), the file replaced atomically
    // with mode 0600; raises the file's error, and Find's for a file it may
    // not trust (left as it is). A key or value holding a tab or a line break
    // is no key: nothing is kept.
    void Put(std::string_view key, std::string_view value);

    // The keys: a server's (host:port), and a server's account ("host:port name").
    static std::string ServerKey(std::string_view host, std::string_view port);
    static std::string AccountKey(std::string_view host, std::string_view port, std::string_view name);

private:
    std::vector<std::pair<std::string, std::string>> Read() const;
    std::string FFile;
};
