#include "net/KnownServers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"

namespace {

bool Plain(std::string_view text) { return text.find_first_of("\t\r\n") == std::string_view::npos; }

}  // namespace

std::vector<std::pair<std::string, std::string>> TKnownServers::Read() const {
    std::vector<std::pair<std::string, std::string>> entries;
    struct stat st {};
    if (::stat(FFile.c_str(), &st) != 0) {
        // None kept yet; any other failure is no proof that none is kept.
        const int error = errno;
        if (error == ENOENT) return entries;
        throw EFOpenError("ファイル " + FFile + " は開けません（" + FileErrorReason(error, FFile, false) + "）。");
    }
    // A file others may open may have given a token away, and one restored
    // or copied with another mode is no longer known to be the user's own:
    // neither is taken for "nothing kept", which would let any server in.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw EFOpenError("ファイル " + FFile + " はほかの利用者にも開かれています（モード " + mode +
                          "）。サーバーの証明書とログインの記録を信用できないため、サーバーに接続しません。\n\n"
                          "中身に覚えがあれば、端末で「chmod 600 " + FFile +
                          "」として自分だけのファイルにしてください。覚えがなければファイルを消してください"
                          "（次の接続で証明書を登録し直し、パスワードをもう一度たずねます）。");
    }
    const std::string text = ReadWholeFile(FFile);
    for (const std::string& line : SplitLines(text)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
        entries.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return entries;
}

std::string TKnownServers::Fault() const {
    try {
        Read();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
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
