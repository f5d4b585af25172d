// Whole-file writes as bad luck meets them: links, interrupted saves.
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <dirent.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "tests/TestUtil.h"
#include "tests/platform/FsyncSpy.h"

namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& n : ListSubfolders(folder)) names.push_back(n + "/");
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (FileExists(PathJoin(folder, e->d_name)) || (e->d_type == DT_LNK)) names.push_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, ASaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
    TempFolder tmp;
    ASSERT_TRUE(ForceDirectories(tmp.File("shared")));
    WriteFileAtomic(tmp.File("shared/yotei.dat"), "old\r\n");
    struct Case { const char* link; std::string target; };
    const Case cases[] = {{"relative.dat", "shared/yotei.dat"}, {"absolute.dat", tmp.File("shared/yotei.dat")},
                          {"chain.dat", "relative.dat"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(::symlink(c.target.c_str(), tmp.File(c.link).c_str()), 0);
        WriteFileAtomic(tmp.File(c.link), std::string("new ") + c.link);
        struct stat st;
        ASSERT_EQ(::lstat(tmp.File(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(ReadWholeFile(tmp.File("shared/yotei.dat")), std::string("new ") + c.link);
    }
    // A link to nothing yet creates the file it names.
    ASSERT_EQ(::symlink("shared/later.dat", tmp.File("dangling.dat").c_str()), 0);
    WriteFileAtomic(tmp.File("dangling.dat"), "first");
    EXPECT_EQ(ReadWholeFile(tmp.File("shared/later.dat")), "first");
    // A read-only target is refused through its link as it is directly.
    ::chmod(tmp.File("shared/yotei.dat").c_str(), 0444);
    EXPECT_THROW(WriteFileAtomic(tmp.File("relative.dat"), "x"), EFCreateError);
    EXPECT_EQ(ReadWholeFile(tmp.File("shared/yotei.dat")), "new chain.dat");
    // Nothing but the files themselves is left in either folder.
    EXPECT_EQ(FilesIn(tmp.File("shared")), (std::vector<std::string>{"later.dat", "yotei.dat"}));
}

// A power cut after a save keeps the new file only if the folder that holds
// its new name was synced after the rename; through a link, that is the
// target's folder.
TEST(Files, TheFolderIsSyncedOnceTheNewNameIsInIt) {
    TempFolder tmp;
    ASSERT_TRUE(ForceDirectories(tmp.File("shared")));
    const std::string target = tmp.File("shared/yotei.dat");
    WriteFileAtomic(target, "old");
    ASSERT_EQ(::symlink("shared/yotei.dat", tmp.File("link.dat").c_str()), 0);
    for (const std::string& path : {target, tmp.File("link.dat")}) {
        SCOPED_TRACE(path);
        const std::string before = ReadWholeFile(target);
        std::vector<std::string> synced;  // what was synced, and what the file's name showed then
        WatchFsync([&](int fd) {
            synced.push_back((IsFolderDescriptor(fd) ? PathOfDescriptor(fd) : std::string("the new file")) + ": " +
                             ReadWholeFile(target));
        });
        WriteFileAtomic(path, "new " + path);
        WatchFsync({});
        EXPECT_EQ(synced, (std::vector<std::string>{"the new file: " + before, tmp.File("shared") + ": new " + path}));
    }
}

TEST(Files, StaleTemporariesOfOurFilesAreRemovedAndNothingElse) {
    TempFolder tmp;
    const std::vector<std::string> files = {"yotei.dat.tmpAb12Cd", "User.dat.tmpZZZZZZ", "yotei.dat.tmpFresh1",
                                            "yotei.dat.tmp", "yotei.dat.tmpTooLong1", "other.txt.tmpAb12Cd",
                                            "yotei.dat"};
    for (const std::string& f : files) WriteFileAtomic(tmp.File(f), "x");
    const utimbuf old{::time(nullptr) - 3600, ::time(nullptr) - 3600};
    for (const std::string& f : files)
        if (f != "yotei.dat.tmpFresh1") ::utime(tmp.File(f).c_str(), &old);
    RemoveStaleTemporaries(tmp.Path(), {"yotei.dat", "User.dat"});
    // Only old ones of the named files, exactly as a save names them; a fresh
    // one may be another program's save in progress.
    EXPECT_EQ(FilesIn(tmp.Path()), (std::vector<std::string>{"other.txt.tmpAb12Cd", "yotei.dat", "yotei.dat.tmp",
                                                             "yotei.dat.tmpFresh1", "yotei.dat.tmpTooLong1"}));
}

// A save killed at any moment leaves the old file or the new one, whole.
// Where the file system can write unnamed files, a temporary name exists
// only for the instant before the rename: kills in a tight loop of saves
// leave next to nothing behind (a named temporary file written in full would
// be left by nearly every one), and the start-up sweep removes the rest.
TEST(Files, ASaveKilledMidwayLeavesNoTornFileAndNoLeftovers) {
    TempFolder tmp;
    const std::string path = tmp.File("yotei.dat");
    const std::string before(2 << 20, 'a'), after(2 << 20, 'b');
    WriteFileAtomic(path, before);
    const int probe = ::open(tmp.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    const bool unnamed = probe >= 0;
    if (unnamed) ::close(probe);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) WriteFileAtomic(path, (round % 2) ? before : after);
        }
        ::usleep(static_cast<useconds_t>(2000 + 1500 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = ReadWholeFile(path);
        EXPECT_TRUE(now == before || now == after) << "round " << round << ": " << now.size() << " bytes";
    }
    if (unnamed) {
        EXPECT_LE(FilesIn(tmp.Path()).size(), 3u);
    }
    RemoveStaleTemporaries(tmp.Path(), {"yotei.dat"}, 0);
    EXPECT_EQ(FilesIn(tmp.Path()), std::vector<std::string>{"yotei.dat"});
}

// A file that cannot be read or written says why, in the user's words, and
// a failed save leaves the old file as it was.
TEST(Files, AFailureSaysWhy) {
    TempFolder tmp;
    const std::string folder = tmp.File("folder"), readOnly = tmp.File("read-only.dat");
    ASSERT_TRUE(ForceDirectories(folder));
    WriteFileAtomic(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const auto writeError = [](const std::string& path) {
        try {
            WriteFileAtomic(path, "new");
        } catch (const EFCreateError& e) {
            return e.Message();
        }
        return std::string("written");
    };
    const auto readError = [](const std::string& path) {
        try {
            ReadWholeFile(path);
        } catch (const EFOpenError& e) {
            return e.Message();
        }
        return std::string("read");
    };
    const std::string missing = tmp.File("no/such/x.csv");
    EXPECT_EQ(writeError(missing), "ファイル " + missing + " を作成できません（フォルダー " + tmp.File("no/such") + " がありません）");
    EXPECT_EQ(writeError(readOnly), "ファイル " + readOnly + " を作成できません（読み取り専用です）");
    EXPECT_EQ(ReadWholeFile(readOnly), "old");
    EXPECT_EQ(writeError(folder), "ファイル " + folder + " を作成できません（フォルダーです）");
    if (::access("/dev/full", F_OK) == 0) {
        EXPECT_EQ(writeError("/dev/full"), "ファイル /dev/full を作成できません（普通のファイルではありません）");
    }
    EXPECT_EQ(readError(tmp.File("none.dat")), "ファイル " + tmp.File("none.dat") + " は開けません（ファイルがありません）");
    EXPECT_EQ(readError(folder), "ファイル " + folder + " は開けません（フォルダーです）");
}

// A write the system stops midway (here a file size limit, as a full disk
// would) names the system's reason and keeps the old file.
TEST(Files, AWriteStoppedMidwayNamesTheReasonAndKeepsTheOldFile) {
    TempFolder tmp;
    const std::string path = tmp.File("yotei.dat");
    WriteFileAtomic(path, "old");
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string message = "written";
        try {
            WriteFileAtomic(path, std::string(100, 'x'));
        } catch (const EFCreateError& e) {
            message = e.Message();
        }
        (void)!::write(pipe[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(message, "ファイル " + path + " を作成できません（ファイルが大きすぎます）");
    EXPECT_EQ(ReadWholeFile(path), "old");
    RemoveStaleTemporaries(tmp.Path(), {"yotei.dat"}, 0);
    EXPECT_EQ(FilesIn(tmp.Path()), std::vector<std::string>{"yotei.dat"});
}

}  // namespace
