// The program entry: the application object and the program in the
// executable's folder, writing to that folder or the user's data folder.
#include <QCoreApplication>

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "calendar/DayRules.h"
#include "calendar/HolidayFile.h"
#include "platform/widgets/Application.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "schedule/Export.h"
#include "schedule/Import.h"

namespace {

// The program's yotei.dat: in the folder it writes to, beside itself or the
// user's data folder.
std::string ScheduleFile(int argc, char** argv) {
    std::string programFolder;
    {
        QCoreApplication core(argc, argv);
        programFolder = QCoreApplication::applicationDirPath().toStdString();
    }
    return PathJoin(DataFolderForProgram(programFolder), "yotei.dat");
}

// Writes the program's schedule to `target` without opening a
// window; the message goes to standard error when it cannot.
int ExportCommand(int argc, char** argv, TExportFormat format, const std::string& target) {
    try {
        ExportScheduleFile(ScheduleFile(argc, argv), target, format, std::time(nullptr));
    } catch (const Exception& e) {
        std::fprintf(stderr, "kuralo: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

// Adds the all-day events of an .ics file to the program's schedule (local work: nothing goes to a server) without opening a window.
int ImportCommand(int argc, char** argv, const std::string& source) {
    try {
        const TImportPlan plan = ImportScheduleFile(source, ScheduleFile(argc, argv));
        std::printf("%zu 件の予定を追加しました。\n", plan.Entries.size());
        for (const TImportSkipped& s : plan.Skipped) std::printf("取り込みません: %s\n", ImportSkippedText(s).c_str());
    } catch (const Exception& e) {
        std::fprintf(stderr, "kuralo: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

// Standard output written whole, or a failure (a closed pipe, a full disk).
int Print(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Everything but the window runs before any window is made, so that it
    // needs no display.
    const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.Error.empty()) {
        std::fprintf(stderr, "kuralo: %s\n\n%s", line.Error.c_str(), CommandLineUsage("kuralo").c_str());
        return 2;
    }
    switch (line.Command) {
    case TCommand::Help: return Print(CommandLineUsage("kuralo"));
    case TCommand::Version: return Print(VersionText() + "\n");
    // The built-in holidays as a starting point for Holiday.dat, in code page 932.
    case TCommand::PrintHolidays: return Print(HolidayFileText(DefaultHolidayLines()));
    // The schedule as CSV or iCalendar for other programs.
    case TCommand::ExportCsv: return ExportCommand(argc, argv, TExportFormat::Csv, line.File);
    case TCommand::ExportIcs: return ExportCommand(argc, argv, TExportFormat::ICalendar, line.File);
    case TCommand::ImportIcs: return ImportCommand(argc, argv, line.File);
    case TCommand::Window: break;
    }
    TApplication app(argc, argv);
    const std::string programFolder = TApplication::applicationDirPath().toStdString();
    TProgram program(programFolder, DataFolderForProgram(programFolder));
    return program.Run();
}
