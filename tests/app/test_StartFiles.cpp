// What the start finds in the program folder after bad luck: damaged files
// and what interrupted saves left behind.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <sys/stat.h>
#include <utime.h>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "platform/base/Files.h"
#include "platform/widgets/ProListBox.h"
#include "schedule/EntryLine.h"
#include "tests/ProgramHarness.h"

namespace {

using StartFiles = ProgramHarness;

const char* const kLocal = "[NetWork]\r\nLocal=1\r\n";

// A NUL byte in a line is damage: every line stays, the file is written back
// byte for byte, and the start says which line holds it.
TEST_F(StartFiles, ANulByteIsReportedByLineAndNothingIsLost) {
    std::string yotei;
    for (int day = 1; day <= 10; ++day) yotei += MakeEntryLine(2001, 4, day, "e" + std::to_string(day)) + "\r\n";
    yotei.insert(yotei.find("[e5]") + 2, std::string(1, '\0'));  // inside line 5
    WriteFile("yotei.dat", yotei);
    WriteFile("User.dat", S(u8"山田\r\n佐藤") + std::string(1, '\0') + "x\r\n" + S(u8"鈴木\r\n"));
    WriteFile("Kuralo.ini", kLocal);
    Create();
    script.Press();
    form->Activate();
    ASSERT_EQ(script.Texts().size(), 1);
    EXPECT_TRUE(script.Texts()[0].contains(QStringLiteral("yotei.dat の 5 行目に NUL 文字があります")))
        << script.Texts()[0].toStdString();
    EXPECT_TRUE(script.Texts()[0].contains(QStringLiteral("User.dat の 2 行目に NUL 文字があります")));
    EXPECT_EQ(ScheduleList(*form)->Count(), 10);
    // A change saves every line, the damaged one included.
    program->Session().Store().Add(MakeEntryLine(2001, 4, 11, "e11"));
    program->Session().Document().Save();
    EXPECT_EQ(File("yotei.dat"), yotei + MakeEntryLine(2001, 4, 11, "e11") + "\r\n");
    ExpectNoUnscriptedTexts();
}

// Temporary files that saves cut off by a crash left are removed at the
// start: in the program folder and in the skin folders, and only those.
TEST_F(StartFiles, StaleTemporariesOfInterruptedSavesAreRemoved) {
    ASSERT_TRUE(ForceDirectories(tmp.File("skin/Mine")));
    const std::vector<std::string> stale = {"yotei.dat.tmpA1b2C3", "User.dat.tmpQwErTy", "Kuralo.ini.tmp0a0a0a",
                                            "skin/Mine/skin.dat.tmpXyZ123"};
    const std::vector<std::string> kept = {"yotei.dat.bak", "notes.txt.tmpA1b2C3"};
    for (const std::string& f : stale) WriteFile(f, "half");
    for (const std::string& f : kept) WriteFile(f, "mine");
    const utimbuf old{::time(nullptr) - 3600, ::time(nullptr) - 3600};
    for (const std::string& f : stale) ::utime(tmp.File(f).c_str(), &old);
    for (const std::string& f : kept) ::utime(tmp.File(f).c_str(), &old);
    WriteFile("Kuralo.ini", kLocal);
    Create();
    for (const std::string& f : stale) EXPECT_FALSE(FileExists(tmp.File(f))) << f;
    for (const std::string& f : kept) EXPECT_TRUE(FileExists(tmp.File(f))) << f;
}

// A skin name in Kuralo.ini is one folder's name under skin/: a path that
// leads out of it is refused, and nothing outside is read or written.
TEST_F(StartFiles, ASkinNameLeadingOutOfTheSkinFolderIsRefused) {
    TempFolder outer;
    const std::string folder = outer.File("prog");
    ASSERT_TRUE(ForceDirectories(PathJoin(folder, "skin")));
    ASSERT_TRUE(ForceDirectories(outer.File("elsewhere")));
    const std::string outside = outer.File("elsewhere/skin.dat");
    const std::string bytes = "elsewhere\r\n1\r\n2\r\n1\r\n30\r\n1\r\n53\r\n255\r\n0\r\n";
    WriteFileAtomic(outside, bytes);
    for (const char* name : {"../../elsewhere", "../elsewhere", "/etc", "..", "a\\b"}) {
        SCOPED_TRACE(name);
        WriteFileAtomic(PathJoin(folder, "Kuralo.ini"),
                        std::string("[NetWork]\r\nLocal=1\r\n[Skin]\r\nPath=") + name + "\r\n");
        const int before = static_cast<int>(script.Texts().size());
        script.Press();
        TProgram p(folder);
        p.MainWindow().Activate();
        ASSERT_GT(script.Texts().size(), before);
        EXPECT_TRUE(script.Texts()[before].contains(QStringLiteral("はスキン名に使えません")))
            << script.Texts()[before].toStdString();
        EXPECT_EQ(ReadWholeFile(outside), bytes) << "nothing outside the skin folders is written";
    }
}

// Whether enough of the window's title strip lies on a screen to take hold of it.
bool TitleStripReachable(const TMainWindow& form) {
    const QRect title(form.pos(), QSize(form.width(), TitleStrip(form)->height()));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect on = title & screen->availableGeometry();
        if (on.width() >= 100 && on.height() == title.height()) return true;
    }
    return false;
}

// A damaged or stale position never puts the window out of reach; nor does
// a screen smaller than the window (a large scale factor) at the first start.
TEST_F(StartFiles, ARestoredPositionKeepsTheTitleStripOnAScreen) {
    Create();
    EXPECT_TRUE(TitleStripReachable(*form)) << "centred: " << form->pos().x() << "," << form->pos().y();
    program.reset();
    WriteFile("Kuralo.ini", "[NetWork]\r\nLocal=1\r\n[Window]\r\nPos.X=2000000000\r\nPos.Y=-2000000000\r\n");
    Create();
    form->Activate();
    EXPECT_TRUE(TitleStripReachable(*form)) << form->pos().x() << "," << form->pos().y();
}

// The same under a display's scale factor, which the platform reads as the
// program starts: positions and screens count device-independent pixels.
TEST(StartFilesScaled, TheTitleStripStaysOnAScreenUnderAScaleFactor) {
    for (const char* factor : {"2", "1.5"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StartFiles.ARestoredPositionKeepsTheTitleStripOnAScreen")});
        ASSERT_TRUE(child.waitForFinished(60000)) << factor;
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << factor << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << factor << "\n" << out.toStdString();
    }
}

}  // namespace
