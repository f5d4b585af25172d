// A program whose folder it may not write (installed under /opt for every
// user): what it writes goes to the user's data folder, what ships with it
// is still read from the program folder.
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/base/DataFolder.h"
#include "platform/base/Files.h"
#include "schedule/EntryLine.h"
#include "skins/SkinDialog.h"
#include "skins/SkinDat.h"
#include "tests/ProgramHarness.h"
#include "tests/skins/SkinFixture.h"
#include "tests/FindControl.h"

namespace {

struct InstalledProgram : ProgramHarness {
    // `tmp` plays the user's data folder; `installed` the program folder,
    // with two skins, the help page and an office's Holiday.dat.
    InstalledProgram() {
        SkinFixture::WriteSkin(installed.Path(), "Default", 1);
        SkinFixture::WriteSkin(installed.Path(), "Night", 2);
        WriteSkinDat(installed.File("skin/Night/skin.dat"), TSkinDat{});
        EXPECT_TRUE(ForceDirectories(installed.File("help")));
        WriteFileAtomic(installed.File("help/Kuralo.htm"), "<html></html>");
        WriteFileAtomic(installed.File("Holiday.dat"), S(u8",,12,28,,,仕事納め\r\n"));
        WriteFile("Kuralo.ini", "[NetWork]\r\nLocal=1\r\n");
    }
    void Start() {
        program = std::make_unique<TProgram>(installed.Path(), tmp.Path());
        form = &program->MainWindow();
        form->Activate();
    }
    TempFolder installed;
};

TEST_F(InstalledProgram, WritesItsFilesToTheDataFolderAndReadsTheShippedOnesBesideItself) {
    // A skin the user already has stays theirs.
    const std::string mine = SkinFixture::WriteSkin(tmp.Path(), "Night", 3);
    WriteSkinDat(mine + "skin.dat", TSkinDat{.Name = "Night", .TitleColor = 0x123456});
    const std::string myNight = File("skin/Night/skin.dat");
    Start();

    EXPECT_EQ(program->ProgramFolder(), installed.Path());
    EXPECT_EQ(program->FileName("yotei.dat"), tmp.File("yotei.dat"));
    EXPECT_EQ(program->IniFileName(), tmp.File("Kuralo.ini"));
    program->Session().Store().Add(MakeEntryLine(2001, 4, 12, "e1"));
    program->Session().Document().Save();
    EXPECT_TRUE(FileExists(tmp.File("yotei.dat")));
    EXPECT_TRUE(FileExists(tmp.File("User.dat")));
    for (const char* name : {"yotei.dat", "User.dat", "Kuralo.ini"})
        EXPECT_FALSE(FileExists(installed.File(name))) << name;

    // The shipped Default skin was copied whole; the user's Night was not touched.
    for (const std::string& file : SkinFiles())
        EXPECT_EQ(File("skin/Default/" + file), ReadWholeFile(installed.File("skin/Default/" + file))) << file;
    EXPECT_EQ(File("skin/Night/skin.dat"), myNight);

    // Applying a skin writes its skin.dat in the data folder only.
    TSkinDialog& skins = program->SkinDialog();
    Control<QComboBox>(skins, "SkinNameBox")->setEditText(QStringLiteral("Default"));
    skins.ApplySkin();
    EXPECT_TRUE(FileExists(tmp.File("skin/Default/skin.dat")));
    EXPECT_FALSE(FileExists(installed.File("skin/Default/skin.dat")));

    // The help page and the office's holidays come from the program folder.
    EXPECT_EQ(program->ReadOnlyFileName("help"), installed.File("help"));
    EXPECT_TRUE(MonthView(*form)->GetDayKinds(2001, 12, 28) & dkHoliday);
    EXPECT_FALSE(MonthView(*form)->GetDayKinds(2001, 11, 23) & dkHoliday);
}

TEST_F(InstalledProgram, AUsersOwnHolidayDatComesBeforeTheShippedOne) {
    WriteFile("Holiday.dat", S(u8",,11,23,,,勤労感謝の日\r\n"));
    Start();
    EXPECT_EQ(program->ReadOnlyFileName("Holiday.dat"), tmp.File("Holiday.dat"));
    EXPECT_TRUE(MonthView(*form)->GetDayKinds(2001, 11, 23) & dkHoliday);
    EXPECT_FALSE(MonthView(*form)->GetDayKinds(2001, 12, 28) & dkHoliday);
}

// The real program: a copy marked as installed reads the schedule in the
// user's data folder ($XDG_DATA_HOME/kuralo); the same copy unmarked, in a
// folder it may write, reads the one beside itself.
TEST(InstalledProgramCommand, ExportReadsTheScheduleOfTheDataFolderItChose) {
    TempFolder tmp;
    ASSERT_TRUE(ForceDirectories(tmp.File("opt")));
    const QString program = QString::fromStdString(tmp.File("opt/kuralo"));
    ASSERT_TRUE(QFile::copy(QString(KURALO_PROGRAM_DIR) + "/kuralo", program));
    ASSERT_TRUE(ForceDirectories(tmp.File("xdg/kuralo")));
    WriteFileAtomic(tmp.File("xdg/kuralo/yotei.dat"), MakeEntryLine(2001, 4, 12, S(u8"出張")) + "\r\n");
    WriteFileAtomic(tmp.File("opt/yotei.dat"), MakeEntryLine(2001, 4, 13, S(u8"休み")) + "\r\n");
    const auto run = [&](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", QString::fromStdString(tmp.File("xdg")));
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    const auto exported = [&] {
        run({"--export-csv", QString::fromStdString(tmp.File("out.csv"))});
        return ReadWholeFile(tmp.File("out.csv"));
    };
    WriteFileAtomic(tmp.File("opt/" + std::string(kInstalledMarker)), "installed\n");
    const std::string installed = exported();
    EXPECT_NE(installed.find("2001/04/12"), std::string::npos) << installed;
    EXPECT_EQ(installed.find("2001/04/13"), std::string::npos) << installed;
    // An import goes into the same schedule.
    const std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\nUID:1@t\r\n"
                            "DTSTART;VALUE=DATE:20010420\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    WriteFileAtomic(tmp.File("in.ics"), ics);
    run({"--import-ics", QString::fromStdString(tmp.File("in.ics"))});
    EXPECT_NE(ReadWholeFile(tmp.File("xdg/kuralo/yotei.dat")).find("2001,2001,04,20,,,[x]"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(tmp.File("opt/yotei.dat")), MakeEntryLine(2001, 4, 13, S(u8"休み")) + "\r\n");

    ASSERT_EQ(::unlink(tmp.File("opt/" + std::string(kInstalledMarker)).c_str()), 0);
    const std::string portable = exported();
    EXPECT_NE(portable.find("2001/04/13"), std::string::npos) << portable;
    EXPECT_EQ(portable.find("2001/04/12"), std::string::npos) << portable;
}

}  // namespace
