/*
 * Wraps POSIX calls into path helpers, whole-file reading and atomic replacement of a file.
 * WriteFileAtomic resolves links with FollowLinks, writes through WriteAll into an unnamed or
 * mkstemp file, names it with kTempMark plus kTempRandom characters, renames it over the target
 * and then calls SyncFolderOf. RemoveStaleTemporaries deletes leftovers of that same name shape.
 */
#include "platform/base/Files.h"

#include "platform/base/Exception.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string IncludeTrailingPathDelimiter(std::string_view folder) {
    std::string s(folder);
    // An empty folder becomes "/", so PathJoin("", "x") gives "/x" rather than a name in the
    // working folder.
    if (s.empty() || s.back() != PathDelim)
        s.push_back(PathDelim);
    return s;
}

std::string PathJoin(std::string_view folder, std::string_view name) {
    return IncludeTrailingPathDelimiter(folder) + std::string(name);
}

std::string ExtractFileDir(std::string_view path) {
    auto pos = path.rfind(PathDelim);
    if (pos == std::string_view::npos)
        return {};
    // A separator at index 0 keeps the root: "/etc" gives "/", "a/b/c" gives "a/b", and a bare "c"
    // gives an empty string.
    return std::string(path.substr(0, pos == 0 ? 1 : pos));
}

std::string ExtractFileName(std::string_view path) {
    const auto pos = path.rfind(PathDelim);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty())
        return false;
    if (DirectoryExists(path))
        return true;
    std::string p = path;
    while (p.size() > 1 && p.back() == PathDelim) p.pop_back();
    std::string parent = ExtractFileDir(p);
    if (!parent.empty() && parent != p && !ForceDirectories(parent))
        return false;
    // A failing mkdir still counts as success when the folder exists by then, as when another
    // process made it in between; the umask narrows 0777.
    return ::mkdir(p.c_str(), 0777) == 0 || DirectoryExists(p);
}

std::vector<std::string> ListSubfolders(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return names;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (DirectoryExists(PathJoin(path, name)))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string FileErrorReason(int error, const std::string& path, bool writing) {
    switch (error) {
    case ENOENT:
        // When writing, a missing entry means its folder is missing, and the message names that
        // folder, or "." for a bare file name.
        if (writing) return "フォルダー " + (ExtractFileDir(path).empty() ? std::string(".") : ExtractFileDir(path)) + " がありません";
        return "ファイルがありません";
    case EACCES:
    case EPERM: return writing ? "書き込みが許可されていません" : "読み取りが許可されていません";
    case ENOSPC: return "ディスクに空きがありません";
    case EFBIG: return "ファイルが大きすぎます";
    case EDQUOT: return "ディスクの割り当てを使い切りました";
    case EROFS: return "読み取り専用のファイルシステムです";
    case EISDIR: return "フォルダーです";
    case ENOTDIR: return "途中にフォルダーでないものがあります";
    case ENAMETOOLONG: return "名前が長すぎます";
    case ELOOP: return "シンボリックリンクが循環しています";
    case EIO: return "入出力エラーです";
    default: return std::strerror(error);
    }
}

namespace {

std::string Because(int error, const std::string& path) {
    return "（" + FileErrorReason(error, path, false) + "）";
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        const int error = errno;
        throw EFOpenError("ファイル " + path + " は開けません" + Because(error, path));
    }
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    // fread returns 0 both at the end and on an error, so ferror tells a finished read from a
    // failed one; an empty file yields an empty string.
    const int error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (error)
        throw EFOpenError("ファイル " + path + " は開けません" + Because(error, path));
    return data;
}

namespace {

// The file a path finally names, following symbolic links (relative ones
// from the link's folder), so that a save replaces the link's target and
// keeps the link. A dangling link names the file it would create.
std::string FollowLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        // A link's st_size is the length of its target; a size of 0, as some file systems report,
        // falls back to 4096, with one byte to spare.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        if (n <= 0) return p;
        target.resize(static_cast<std::size_t>(n));
        // A relative target is read from the link's folder: link "d/a" pointing to "b" continues
        // at "d/b", and link "a" in the working folder continues at "./b".
        p = (target[0] == PathDelim) ? target : PathJoin(ExtractFileDir(p).empty() ? "." : ExtractFileDir(p), target);
    }
    return p;
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    return true;
}

constexpr std::string_view kTempMark = ".tmp";
// Together these shape every temporary name: "x.txt" gets "x.txt.tmp" plus six characters, the
// form RemoveStaleTemporaries matches.
constexpr std::size_t kTempRandom = 6;  // the XXXXXX of mkstemp

}  // namespace

void WriteFileAtomic(const std::string& path, std::string_view bytes, int forcedMode) {
    const std::string shown = path;
    auto failBecause = [&](const std::string& reason) {
        throw EFCreateError("ファイル " + shown + " を作成できません（" + reason + "）");
    };
    auto fail = [&](int error) { failBecause(FileErrorReason(error, shown, true)); };

    const std::string target = FollowLinks(path);
    mode_t mode = 0644;
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        // A read-only file stays as it is, just as an in-place write would
        // fail; no write bit at all counts as read-only even for root.
        if (S_ISDIR(st.st_mode)) fail(EISDIR);
        if (!S_ISREG(st.st_mode)) failBecause("普通のファイルではありません");
        // access checks as the real user, so a file whose mode allows writing, but not by this
        // user, is refused as well.
        if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) failBecause("読み取り専用です");
        mode = st.st_mode & 07777;
    }
    if (forcedMode >= 0) mode = static_cast<mode_t>(forcedMode) & 07777;
    // The new content goes to a file without a name until it is complete and
    // on disk, so a crash leaves nothing behind; where the file system cannot
    // do that, to a named temporary file that a later start removes.
    std::string folder = ExtractFileDir(target);
    if (folder.empty()) folder = ".";
    std::string tmp = target + std::string(kTempMark) + std::string(kTempRandom, 'X');
    int fd = -1;
#ifdef O_TMPFILE
    // Mode 0600 keeps the content from other users until fchmod sets the final bits; when the file
    // system refuses O_TMPFILE, the named path is taken instead.
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
#else
    const bool unnamed = false;
#endif
    if (!unnamed) {
        fd = ::mkstemp(tmp.data());
        if (fd < 0) {
            const int error = errno;
            fail(error);
        }
    }
    // Cleared so that a write taking 0 bytes, which can leave errno alone, still yields an error
    // below.
    errno = 0;
    // fchmod comes before fsync so the final mode reaches the disk with the data; the chain stops
    // at the first step that fails.
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int error = ok ? 0 : errno ? errno : ENOSPC;  // a write that takes nothing has a full disk
    if (ok && unnamed) {
        // A name for it, in the instant before it replaces the old file.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        ok = false;
        static std::mt19937 random(std::random_device{}());
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        // Up to 100 random names are tried; a name that is already taken leads to another try, and
        // any other linkat error stops.
        for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
            tmp = target + std::string(kTempMark);
            for (std::size_t i = 0; i < kTempRandom; ++i) tmp += kLetters[random() % (sizeof kLetters - 1)];
            // /proc/self/fd/N names the open unnamed file, and AT_SYMLINK_FOLLOW makes linkat link
            // that file rather than the entry in /proc.
            ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!ok) error = errno;
            if (!ok && errno != EEXIST) break;
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // rename replaces the target in one step; if it fails, or if a named temporary failed earlier,
    // the temporary is removed.
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
        ::unlink(tmp.c_str());
    } else if (!ok && !unnamed) {
        ::unlink(tmp.c_str());
    }
    if (!ok) fail(error);
    try {
        SyncFolderOf(target);
    } catch (const EFCreateError&) {
        failBecause("フォルダを同期できません");
    }
}

void SyncFolderOf(const std::string& path) {
    std::string folder = ExtractFileDir(path);
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened for reading cannot be synced either;
    // the rename stands, as it would have before.
    if (fd < 0) return;
    // EINVAL and EROFS mean the folder cannot be synced at all, which counts as success; errno is
    // read before close can change it.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int error = errno;
    ::close(fd);
    if (!synced)
        throw EFCreateError("フォルダ " + folder + " を同期できません（" + FileErrorReason(error, folder, true) + "）");
}

void RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& names, int olderThanSeconds) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        for (const std::string& name : names) {
            // Only an exact shape passes: for "x.txt", a 15-character entry made of "x.txt",
            // ".tmp" and six more characters.
            if (entry.size() != name.size() + kTempMark.size() + kTempRandom || !entry.starts_with(name) ||
                entry.substr(name.size(), kTempMark.size()) != kTempMark)
                continue;
            const std::string file = PathJoin(folder, entry);
            struct stat st;
            // lstat keeps links and folders from removal; only regular files last modified at
            // least olderThanSeconds ago are removed.
            if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= olderThanSeconds)
                ::unlink(file.c_str());
        }
    }
    ::closedir(dir);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    // Room for them all at once: a large file is not moved line by line as it grows.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF is one line end: "a\r\nb\n" gives "a" and "b", while "a\n\nb" gives "a", ""
            // and "b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

int FirstLineWithNul(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find('\0') != std::string::npos) return static_cast<int>(i);
    return -1;
}
