#include "net/KnownServers.h"

#include <sys/stat.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"

namespace {

bool Plain(std::string_view text) { return text.find_first_of("\t\r\n") == std::string_view::npos; }

}  // namespace

std::vector<std::pair<std::string, std::string>> TKnownServers::Read() const {
    std::vector<std::pair<std::string, std::string>> entries;
    struct stat st {};
    if (::stat(FFile.c_str(), &st) != 0 || (st.st_mode & 077) != 0) return entries;
    std::string text;
    try {
        text = ReadWholeFile(FFile);
    } catch (const Exception&) {
        return entries;
    }
    for (const std::string& line : SplitLines(text)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
        entries.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return entries;
}

std::string TKnownServers::Find(std::string_view key) const {
    if (key.empty() || !Plain(key)) return {};
    for (const auto& [k, value] : Read())
        if (k == key) return value;
    return {};
}

void TKnownServers::Put(std::string_view key, std::string_view value) {
    if (key.empty() || !Plain(key) || !Plain(value)) return;
    std::string text;
    bool found = false;
    for (const auto& [k, v] : Read()) {
        if (k != key) text += k + "\t" + v + "\n";
        found = found || k == key;
    }
    if (value.empty() && !found) return;
    if (!value.empty()) text += std::string(key) + "\t" + std::string(value) + "\n";
    WriteFileAtomic(FFile, text, 0600);
}

std::string TKnownServers::ServerKey(std::string_view host, std::string_view port) {
    return std::string(host) + ":" + std::string(port);
}

std::string TKnownServers::AccountKey(std::string_view host, std::string_view port, std::string_view name) {
    return ServerKey(host, port) + " " + std::string(name);
}
