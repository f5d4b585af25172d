#pragma once
// The program object: creates the five windows in their fixed order, owns
// them for the whole run and is how each window reaches the others. There
// are no global windows, so two programs can live in one process.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/HolidayCalendar.h"
#include "schedule/Form2.h"
#include "settings/Form5.h"
#include "skins/Form4.h"

class TForm1;
class TForm3;

// The program is also what the dialogs of the lower folders see of it: the
// narrow host of each.
class TProgram : public TEntryDialogHost, public TSettingsHost, public TSkinHost {
public:
    // `programFolder` is the executable's folder (a temporary folder in
    // tests); `dataFolder` holds every file the program writes, and is the
    // program folder itself when not given. A separate data folder receives
    // the shipped skins it lacks.
    explicit TProgram(std::string programFolder, std::string dataFolder = {});
    ~TProgram() override;
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    const std::string& ProgramFolder() const { return FProgramFolder; }
    const std::string& DataFolder() const override { return FDataFolder; }
    // A file of the data folder.
    std::string FileName(std::string_view name) const override;
    // A file the program only reads: the data folder's when it is there,
    // else the program folder's (the help page; a Holiday.dat that an
    // installation gives every user).
    std::string ReadOnlyFileName(std::string_view name) const;
    // The settings file, named after the program file: Kuralo.ini. The one
    // name for the existence test and for every read and write.
    std::string IniFileName() const override;

    // The windows. Each exists from its place in the creation order on:
    // TForm1's creation step runs before the dialogs exist.
    TForm1& Form1() const { return *FForm1; }
    TForm2& Form2() const { return *FForm2; }
    TForm3& Form3() const { return *FForm3; }
    TForm4& Form4() const { return *FForm4; }
    TForm5& Form5() const { return *FForm5; }

    // The holidays every calendar, picker and printout shows: Holiday.dat
    // (see ReadOnlyFileName) or the built-in list, read once at the start.
    const THolidayCalendar& Holidays() const { return FHolidays; }
    // What was wrong with Holiday.dat, for the user (UTF-8); empty when nothing.
    const std::string& HolidayError() const { return FHolidayError; }

    // Shows the main window and runs the message loop until it closes.
    int Run();

    // ---- the entry dialog's host ----
    bool LocalMode() const override;
    void AddEntryLine(const std::string& entryLine) override;
    void SaveSchedule() override;
    bool SendAdd(const std::string& entryLine) override;
    bool SendReplace(const std::string& oldLine, const std::string& newLine) override;
    std::string ShortcutText(int n) const override;
    // ---- the settings dialog's host ----
    TIniGT& SettingsFile() override;
    void SettingsApplied(const TSettingsValues& values) override;
    // ---- the skin dialog's host ----
    TForm5& SettingsDialog() override { return *FForm5; }
    QColor TitleTextColour() const override;
    std::vector<TSkinnedWindow*> SkinnedWindows() override;

private:
    std::string FProgramFolder;
    std::string FDataFolder;
    THolidayCalendar FHolidays;
    std::string FHolidayError;
    std::unique_ptr<TForm1> FForm1;
    std::unique_ptr<TForm2> FForm2;
    std::unique_ptr<TForm3> FForm3;
    std::unique_ptr<TForm4> FForm4;
    std::unique_ptr<TForm5> FForm5;
};
