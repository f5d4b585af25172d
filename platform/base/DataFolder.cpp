/*
 * Picks the folder the program writes to by checking for the installed marker and by probing
 * writability with a real temporary file.
 */
#include "platform/base/DataFolder.h"

#include "platform/base/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool FolderIsWritable(const std::string& folder) {
    // mkstemp makes a fresh name, so nothing of the folder is touched.
    std::string probe = PathJoin(folder, ".kuralo-write-probe-XXXXXX");
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::string ChooseDataFolder(const std::string& programFolder, const std::string& userFolder,
                             const std::function<bool(const std::string&)>& writable) {
    // The marker is checked first, so the probe never runs in an installed copy, even where root
    // could write there.
    if (!FileExists(PathJoin(programFolder, kInstalledMarker)) && writable(programFolder)) return programFolder;
    return userFolder;
}
