// The program entry: the application object and the program in the
// executable's folder.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/Program.h"
#include "calendar/DayRules.h"
#include "calendar/HolidayFile.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
    // The built-in holidays as a starting point for Holiday.dat: code page
    // 932 bytes on standard output, before any window is made.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--print-holidays") {
            const std::string text = HolidayFileText(DefaultHolidayLines());
            const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
            return written && std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    TApplication app(argc, argv);
    TProgram program(TApplication::applicationDirPath().toStdString());
    return program.Run();
}
