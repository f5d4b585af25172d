/*
 * Replaces fsync throughout the test program. Each call first passes its descriptor to the watcher
 * set by WatchFsync, if one is set, and then calls the next fsync found by dlsym. PathOfDescriptor
 * and IsFolderDescriptor let a watcher tell which file or folder a descriptor names.
 */
#include "tests/platform/FsyncSpy.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(int)>& Watcher() {
    static std::function<void(int)> watcher;
    return watcher;
}

}  // namespace

// Takes the place of the C library's fsync in this program, and calls it.
extern "C" int fsync(int fd) {
    using TFsync = int (*)(int);
    // Looked up once, on the first call; RTLD_NEXT skips this definition and finds the next one in
    // load order.
    static const auto real = reinterpret_cast<TFsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (Watcher()) Watcher()(fd);
    return real(fd);
}

void WatchFsync(std::function<void(int fd)> watcher) { Watcher() = std::move(watcher); }

std::string PathOfDescriptor(int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    // Empty when readlink fails; readlink adds no terminating NUL, so its count gives the length.
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

bool IsFolderDescriptor(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}
