#pragma once
// Where the program keeps what it writes. A portable program folder (the
// build's Kuralo/, a copy on a stick) keeps everything beside the program.
// An installed one (/opt/kuralo) is shared by every user of the machine and
// may not be written by them: there each user's settings, schedule and skins
// go to their own data folder, and the program folder only lends what ships
// with the program (the help page, the skins, an office's Holiday.dat).
#include <functional>
#include <string>

// The file `cmake --install` puts in the program folder: its presence marks
// an installed copy, which even root does not write into.
inline constexpr const char* kInstalledMarker = "Installed.txt";

// True when a file can be made in `folder`: a real probe (a file created and
// removed), not the mode bits, which say nothing of a read-only file system
// and never stop root.
bool FolderIsWritable(const std::string& folder);

// The data folder for a program folder: the program folder itself when it is
// writable and not an installed copy; otherwise `userFolder`, the user's data
// folder (created as needed by the caller). `writable` is the probe.
std::string ChooseDataFolder(const std::string& programFolder, const std::string& userFolder,
                             const std::function<bool(const std::string&)>& writable = FolderIsWritable);
