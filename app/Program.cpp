#include "app/Program.h"

#include <QApplication>

#include "app/Form1.h"
#include "app/Form3.h"
#include "calendar/HolidayFile.h"
#include "platform/widgets/DatePicker.h"
#include "platform/base/Files.h"
#include "schedule/Form2.h"
#include "settings/Form5.h"
#include "settings/IniFile.h"
#include "platform/widgets/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/RgnBtn.h"
#include "skins/Form4.h"
#include "skins/SkinDat.h"

TProgram::TProgram(std::string programFolder, std::string dataFolder)
    : FProgramFolder(std::move(programFolder)), FDataFolder(dataFolder.empty() ? FProgramFolder : std::move(dataFolder)) {
    if (FDataFolder != FProgramFolder) CopyMissingSkins(FProgramFolder, FDataFolder);
    // What a save cut off by a crash or a power cut may have left behind.
    RemoveStaleTemporaries(FDataFolder, {"yotei.dat", "User.dat", ExtractFileName(IniFileName())});
    const std::string skins = FileName("skin");
    for (const std::string& skin : ListSubfolders(skins)) RemoveStaleTemporaries(PathJoin(skins, skin), {"skin.dat"});
    THolidayLines holidays = LoadHolidayLines(ReadOnlyFileName(kHolidayFileName));
    FHolidays = THolidayCalendar(std::move(holidays.Lines));
    FHolidayError = std::move(holidays.Error);
    FForm1 = std::make_unique<TForm1>(*this);
    FForm2 = std::make_unique<TForm2>(*this);
    FForm3 = std::make_unique<TForm3>(*this);
    FForm4 = std::make_unique<TForm4>(*this);
    FForm5 = std::make_unique<TForm5>(*this);
    // The pickers' drop-down months mark the holidays the calendars mark.
    auto isHoliday = [&holidays = FHolidays](const QDate& d) {
        // No holidays before the calendar of today's law; nor the days the
        // switch to the Gregorian calendar skipped, which QDate still counts.
        if (d.year() < 1873) return false;
        return (holidays.GetDayKinds(d.year(), static_cast<uint8_t>(d.month()), static_cast<uint8_t>(d.day())) &
                (dkHoliday | dkFurikae)) != 0;
    };
    SetDatePickerHolidays(*FForm2->DateTimePicker1, isHoliday);
    SetDatePickerHolidays(*FForm3->DateTimePicker1, isHoliday);
}

// The dialogs go first: the main window outlives every window that may reach it.
TProgram::~TProgram() {
    FForm5.reset();
    FForm4.reset();
    FForm3.reset();
    FForm2.reset();
    FForm1.reset();
}

std::string TProgram::FileName(std::string_view name) const { return PathJoin(FDataFolder, name); }

std::string TProgram::ReadOnlyFileName(std::string_view name) const {
    const std::string own = FileName(name);
    return FileExists(own) || DirectoryExists(own) ? own : PathJoin(FProgramFolder, name);
}

std::string TProgram::IniFileName() const { return IniFileNameForProgram(FileName("kuralo")); }

bool TProgram::LocalMode() const { return FForm1->LocalMode(); }
void TProgram::AddEntryLine(const std::string& entryLine) { FForm1->AddEntryLine(entryLine); }
void TProgram::SaveSchedule() { FForm1->SaveSchedule(); }
bool TProgram::SendAdd(const std::string& entryLine) {
    if (!FForm1->ChangesAllowed()) return false;
    FForm1->ServerLink().SendAdd(entryLine);
    return true;
}
bool TProgram::SendReplace(const std::string& oldLine, const std::string& newLine) {
    if (!FForm1->ChangesAllowed()) return false;
    FForm1->ServerLink().SendReplace(oldLine, newLine);
    return true;
}
std::string TProgram::ShortcutText(int n) const { return FForm5->Values().Tansyuku.at(static_cast<std::size_t>(n - 1)); }
TIniGT& TProgram::SettingsFile() { return FForm1->IniGT1; }
void TProgram::SettingsApplied(const TSettingsValues& values) { FForm1->SettingsApplied(values); }

QColor TProgram::TitleTextColour() const { return FForm1->Label1->FontColor(); }

std::vector<TSkinnedWindow*> TProgram::SkinnedWindows() {
    return {FForm1.get(), FForm2.get(), FForm3.get(), FForm5.get()};
}

int TProgram::Run() {
    // The program ends with the main window, not with its last visible
    // window: it may be hidden in the tray while a dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(FForm1.get(), &TForm1::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    FForm1->show();
    return QApplication::exec();
}
