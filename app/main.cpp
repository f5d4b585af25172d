// The program entry: the application object and the program in the
// executable's folder, writing to that folder or the user's data folder.
#include <QCoreApplication>

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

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
int ExportCommand(int argc, char** argv, std::string_view option, const char* target) {
    if (!target || !*target) {
        std::fprintf(stderr, "kuralo: %s には書き出すファイル名が要ります\n", std::string(option).c_str());
        return 2;
    }
    try {
        ExportScheduleFile(ScheduleFile(argc, argv), target,
                           option == "--export-csv" ? TExportFormat::Csv : TExportFormat::ICalendar,
                           std::time(nullptr));
    } catch (const Exception& e) {
        std::fprintf(stderr, "kuralo: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

// Adds the all-day events of an .ics file to the program's schedule (local work: nothing goes to a server) without opening a window.
int ImportCommand(int argc, char** argv, const char* source) {
    if (!source || !*source) {
        std::fprintf(stderr, "kuralo: --import-ics には読み込むファイル名が要ります\n");
        return 2;
    }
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

}  // namespace

int main(int argc, char** argv) {
    // The built-in holidays as a starting point for Holiday.dat: code page
    // 932 bytes on standard output, before any window is made.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--print-holidays") {
            const std::string text = HolidayFileText(DefaultHolidayLines());
            const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
            return written && std::fflush(stdout) == 0 ? 0 : 1;
        }
        // The schedule as CSV or iCalendar for other programs.
        const std::string_view option(argv[i]);
        if (option == "--export-csv" || option == "--export-ics")
            return ExportCommand(argc, argv, option, i + 1 < argc ? argv[i + 1] : nullptr);
        if (option == "--import-ics")
            return ImportCommand(argc, argv, i + 1 < argc ? argv[i + 1] : nullptr);
    }
    TApplication app(argc, argv);
    const std::string programFolder = TApplication::applicationDirPath().toStdString();
    TProgram program(programFolder, DataFolderForProgram(programFolder));
    return program.Run();
}
