// Where the program writes: beside itself when it may, else the user's data
// folder.
#include <QByteArray>
#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/widgets/Application.h"
#include "platform/base/DataFolder.h"
#include "platform/base/Files.h"
#include "tests/TestUtil.h"

TEST(DataFolder, TheProbeTriesARealFileAndLeavesNothingBehind) {
    TempFolder tmp;
    EXPECT_TRUE(FolderIsWritable(tmp.Path()));
    EXPECT_TRUE(QDir(QString::fromStdString(tmp.Path())).isEmpty()) << "the probe file is removed";
    EXPECT_FALSE(FolderIsWritable(tmp.File("missing")));
    // /proc takes no new file from anyone, root included.
    EXPECT_FALSE(FolderIsWritable("/proc"));
    // Without write bits a user is refused; root may still write there, and
    // the probe says what the system allows, not what the bits say.
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0555), 0);
    EXPECT_EQ(FolderIsWritable(tmp.Path()), ::geteuid() == 0);
    ::chmod(tmp.Path().c_str(), 0700);
}

TEST(DataFolder, PortableWritableFolderKeepsTheDataElseTheUsersFolder) {
    TempFolder program;
    const std::string user = "/home/someone/.local/share/kuralo";
    const struct {
        bool Writable;
        bool Installed;
        bool Beside;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    for (const auto& c : cases) {
        if (c.Installed) WriteFileAtomic(program.File(kInstalledMarker), "installed\n");
        else ::unlink(program.File(kInstalledMarker).c_str());
        std::string probed;
        const std::string chosen = ChooseDataFolder(program.Path(), user, [&](const std::string& folder) {
            probed = folder;
            return c.Writable;
        });
        EXPECT_EQ(chosen, c.Beside ? program.Path() : user) << "writable " << c.Writable << " installed " << c.Installed;
        if (!c.Installed) {
            EXPECT_EQ(probed, program.Path());
        }
    }
    // With the real probe: a program folder nobody can write into.
    EXPECT_EQ(ChooseDataFolder("/proc", user), user);
}

// The user's folder comes from XDG_DATA_HOME as Qt reads it, and is made
// when missing; a portable folder makes nothing there.
TEST(DataFolder, TheUsersFolderIsKuraloUnderXdgDataHome) {
    TempFolder home, program;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home.File("data")));
    const std::string user = home.File("data/kuralo");

    EXPECT_EQ(DataFolderForProgram(program.Path()), program.Path());
    EXPECT_FALSE(DirectoryExists(user));
    WriteFileAtomic(program.File(kInstalledMarker), "installed\n");
    EXPECT_EQ(DataFolderForProgram(program.Path()), user);
    EXPECT_TRUE(DirectoryExists(user));
    EXPECT_EQ(DataFolderForProgram("/proc"), user);

    if (had) qputenv("XDG_DATA_HOME", saved);
    else qunsetenv("XDG_DATA_HOME");
}
