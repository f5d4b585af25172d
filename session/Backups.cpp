/*
 * Keeps dated copies of a file in its own folder and prunes them. KeepDatedBackup lists the
 * folder, reads the names of this file's copies into TBackupCopy records with BackupsOf (oldest
 * first), and skips the copy when today's newest one holds the same bytes. Otherwise it names a
 * new copy with NewBackupName, writes it atomically, lists the folder again and unlinks what
 * BackupsToRemove selects. The three named functions work on names alone, never on the disk.
 */
#include "session/Backups.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"

namespace {

constexpr std::string_view kMark = ".bak-";

bool Digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stamp takes 15 characters, as 20010411-093000, well within the buffer; to_time_t drops the
// fractions of a second.
std::string LocalStamp(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::vector<std::string> FileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened lists nothing, so no copies are found.
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir))
        if (FileExists(PathJoin(folder, e->d_name))) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

}  // namespace

std::vector<TBackupCopy> BackupsOf(std::string_view fileName, const std::vector<std::string>& names) {
    const std::string prefix = std::string(fileName) + std::string(kMark);
    std::vector<TBackupCopy> backups;
    for (const std::string& name : names) {
        if (!name.starts_with(prefix)) continue;
        // yyyymmdd-hhmmss, then -n from the second copy of a second on
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        // Example: the rest 20010411-093000-3 gives number 3. A suffix -1, -0, -03 or one of more
        // than six digits is skipped, so each copy has one spelling and stoi cannot overflow.
        if (rest.size() < 15 || !Digits(rest.substr(0, 8)) || rest[8] != '-' || !Digits(rest.substr(9, 6))) continue;
        int number = 1;
        if (rest.size() > 15) {
            const std::string_view n = rest.substr(16);
            if (rest[15] != '-' || !Digits(n) || n.size() > 6 || n[0] == '0') continue;
            number = std::stoi(std::string(n));
            if (number < 2) continue;
        }
        backups.push_back({name, std::string(rest.substr(0, 8)), std::string(rest.substr(0, 15)), number});
    }
    // Fixed-width digit stamps sort as text in time order; Number breaks ties as a number, so -10
    // follows -9.
    std::sort(backups.begin(), backups.end(), [](const TBackupCopy& a, const TBackupCopy& b) {
        return a.Stamp != b.Stamp ? a.Stamp < b.Stamp : a.Number < b.Number;
    });
    return backups;
}

std::vector<std::string> BackupsToRemove(const std::vector<TBackupCopy>& backups) {
    const std::size_t n = backups.size();
    std::vector<bool> keep(n, false);
    for (std::size_t i = n - std::min(n, kBackupsNewest); i < n; ++i) keep[i] = true;
    // From the newest back: a copy whose day differs from the one before it
    // is its day's first.
    std::size_t days = 0;
    // i-- > 0 walks from n-1 down to 0 and does nothing when there are no copies. Example: days A
    // A B B B give indexes 2 and 0 as first copies. These marks add to the newest ones, so one
    // copy may count for both.
    for (std::size_t i = n; i-- > 0 && days < kBackupsDays;) {
        if (i == 0 || backups[i - 1].Day != backups[i].Day) {
            keep[i] = true;
            ++days;
        }
    }
    std::vector<std::string> gone;
    for (std::size_t i = 0; i < n; ++i)
        if (!keep[i]) gone.push_back(backups[i].Name);
    return gone;
}

std::string NewBackupName(std::string_view fileName, std::string_view stamp, const std::vector<TBackupCopy>& backups) {
    std::string at(stamp);
    int number = 1;
    // A clock put back would file the new copy among the old ones, where it
    // would be the first to go: it follows the newest instead.
    if (!backups.empty() && backups.back().Stamp > at) at = backups.back().Stamp;
    for (const TBackupCopy& b : backups)
        if (b.Stamp == at) number = std::max(number, b.Number + 1);
    std::string name = std::string(fileName) + std::string(kMark) + at;
    // Example: copies at this stamp numbered 1 and 2 give -3; a stamp not yet used gets no suffix.
    if (number > 1) name += "-" + std::to_string(number);
    return name;
}

std::string KeepDatedBackup(const std::string& file, std::chrono::system_clock::time_point now) {
    if (!FileExists(file)) return {};
    const std::string bytes = ReadWholeFile(file);
    std::string folder = ExtractFileDir(file);
    if (folder.empty()) folder = ".";
    const std::string fileName = ExtractFileName(file);
    std::vector<TBackupCopy> backups = BackupsOf(fileName, FileNamesIn(folder));
    const std::string stamp = LocalStamp(now);
    // Only the newest copy is compared, and only on its own day: the same bytes on a new day still
    // get that day's first copy.
    if (!backups.empty() && backups.back().Day == stamp.substr(0, 8)) {
        try {
            if (ReadWholeFile(PathJoin(folder, backups.back().Name)) == bytes) return {};
        } catch (const Exception&) {
            // Unreadable: a new copy is taken all the same.
        }
    }
    const std::string name = NewBackupName(fileName, stamp, backups);
    const std::string path = PathJoin(folder, name);
    WriteFileAtomic(path, bytes);
    // Listed again so the new copy counts in the pruning; a copy that fails to unlink is left in
    // place.
    backups = BackupsOf(fileName, FileNamesIn(folder));
    for (const std::string& gone : BackupsToRemove(backups)) ::unlink(PathJoin(folder, gone).c_str());
    return path;
}
