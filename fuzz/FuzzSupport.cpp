/*
 * Gives fuzz targets a folder of their own and files in it. ScratchFolder makes a unique folder
 * once per process, under /dev/shm when writable and /tmp otherwise, and removes it with all its
 * contents at exit; ScratchFile writes bytes to a named file there.
 */
#include "fuzz/FuzzTarget.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kuralo_fuzz {

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/kuralo-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        // The exit handler is a lambda without captures, so it reaches the folder's path through
        // this static copy.
        static const std::string removed = pattern;
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(removed, e);
        });
        return pattern;
    }();
    return folder;
}

std::string ScratchFile(std::string_view name, std::string_view bytes) {
    const std::string path = ScratchFolder() + "/" + std::string(name);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) std::abort();
    }
    ::chmod(path.c_str(), 0600);
    return path;
}

}  // namespace kuralo_fuzz
