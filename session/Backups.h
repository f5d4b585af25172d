#pragma once
// Dated copies of the schedule file, kept beside it before the server's
// schedule replaces it: yotei.dat.bak-20010411-093000 (local time), with -2,
// -3 … after it for further copies within the same second.
//
// What stays: the newest kBackupsNewest copies, and the first copy of each of
// the last kBackupsDays days that have one. The first copy of a day is the
// file as it was before that day's first replacement, so a server that
// replaces the schedule again and again (a restore twice over, a server
// misconfigured or hostile) cannot push out what the user had that morning.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kBackupsNewest = 5;
constexpr std::size_t kBackupsDays = 7;

struct TBackupCopy {
    std::string Name;   // the file's name, without its folder
    std::string Day;    // yyyymmdd
    std::string Stamp;  // yyyymmdd-hhmmss
    int Number = 1;     // 1, 2 … within one second
};

// The backups of the file named `fileName` among these names (a folder's
// listing), oldest first. Other names are left out.
std::vector<TBackupCopy> BackupsOf(std::string_view fileName, const std::vector<std::string>& names);
// The names of the backups that go (oldest first), given them oldest first.
std::vector<std::string> BackupsToRemove(const std::vector<TBackupCopy>& backups);
// The name of a new backup of `fileName` taken at local time `stamp`
// (yyyymmdd-hhmmss), after those there are.
std::string NewBackupName(std::string_view fileName, std::string_view stamp, const std::vector<TBackupCopy>& backups);

// Copies the file as it is now to a new dated backup beside it, then removes
// the backups that go. Nothing is copied when there is no such file, or when
// the newest backup is of the same day and holds the same bytes. Answers the
// new copy's path, or empty. Raises EFOpenError or EFCreateError; a backup
// that cannot be removed stays.
std::string KeepDatedBackup(const std::string& file, std::chrono::system_clock::time_point now);
