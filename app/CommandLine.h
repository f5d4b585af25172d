#pragma once
// The program's command line: the commands that work without a window, the
// toolkit's own options passed on to the window, and the usage text.
#include <string>
#include <string_view>
#include <vector>

enum class TCommand { Window, Help, Version, PrintHolidays, ExportCsv, ExportIcs, ImportIcs };

struct TCommandLine {
    TCommand Command = TCommand::Window;
    std::string File;   // what the export and import commands write or read
    std::string Error;  // why the arguments cannot be used; empty when they can
};

// The arguments after the program's name. Help wins over everything else;
// an unknown option, a stray argument, a command without its file or two
// commands at once are errors.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);
// The usage text, in Japanese, for standard output (help) or standard error.
std::string CommandLineUsage(std::string_view program);
// The program's name and version, as the about box shows them.
std::string VersionText();
