// The program's command line: which command runs, what is passed on to the
// window, and what is refused with the usage.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// One command line, given as separate arguments, paired with what ParseCommandLine should make of
// it.
struct LineCase {
    const char* name;
    std::vector<std::string> args;
    // Command and file are compared only for cases that expect no error. For error cases they are
    // not checked.
    TCommand command;
    std::string file;
    std::string error;  // a part of the error; empty: none
    // PrintTo makes gtest show the case's name instead of dumping the struct's bytes when a case
    // fails.
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, ReadsAsTheUserMeantIt) {
    const LineCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(c.args);
    if (c.error.empty()) {
        EXPECT_EQ(line.Error, "");
        EXPECT_EQ(line.Command, c.command);
        EXPECT_EQ(line.File, c.file);
    } else {
        // An error case only needs its expected text to appear somewhere in Error, so wording
        // around that part may change without breaking the case.
        EXPECT_NE(line.Error.find(c.error), std::string::npos) << line.Error;
    }
}

using C = TCommand;
// Among these cases, --help wins even after an unknown option or in a file name's place. Toolkit
// options with their values pass on beside a command. A value written as ./-odd.ics is taken as a
// file, while an option following --import-ics is not. The last argument names each instance after
// its case, so names must be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(App, CommandLine, ::testing::Values(
    LineCase{"NothingOpensTheWindow", {}, C::Window, "", ""},
    LineCase{"Help", {"--help"}, C::Help, "", ""},
    LineCase{"ShortHelp", {"-h"}, C::Help, "", ""},
    LineCase{"HelpWinsOverAnError", {"--bogus", "--help"}, C::Help, "", ""},
    LineCase{"HelpIsNoFileName", {"--export-csv", "--help"}, C::Help, "", ""},
    LineCase{"Version", {"--version"}, C::Version, "", ""},
    LineCase{"ShortVersion", {"-v"}, C::Version, "", ""},
    LineCase{"PrintHolidays", {"--print-holidays"}, C::PrintHolidays, "", ""},
    LineCase{"ExportCsv", {"--export-csv", "out.csv"}, C::ExportCsv, "out.csv", ""},
    LineCase{"ExportIcsWithEquals", {"--export-ics=a b.ics"}, C::ExportIcs, "a b.ics", ""},
    LineCase{"ImportIcs", {"--import-ics", "./-odd.ics"}, C::ImportIcs, "./-odd.ics", ""},
    LineCase{"ToolkitOptionsPassOn", {"-platform", "xcb", "--style=Fusion", "-reverse", "-qwindowgeometry", "640x480"},
             C::Window, "", ""},
    LineCase{"ToolkitOptionsBesideACommand", {"-platform", "offscreen", "--export-csv", "x.csv"}, C::ExportCsv, "x.csv", ""},
    LineCase{"UnknownOption", {"--bogus"}, C::Window, "", "不明なオプション '--bogus'"},
    LineCase{"UnknownShortOption", {"-x"}, C::Window, "", "不明なオプション '-x'"},
    LineCase{"StrayArgument", {"yotei.dat"}, C::Window, "", "余分な引数 'yotei.dat'"},
    LineCase{"StrayAfterACommand", {"--export-csv", "a.csv", "b.csv"}, C::Window, "", "余分な引数 'b.csv'"},
    LineCase{"ExportWithoutAFile", {"--export-csv"}, C::Window, "", "--export-csv には書き出すファイル名が要ります"},
    LineCase{"ExportWithAnEmptyFile", {"--export-ics="}, C::Window, "", "--export-ics には書き出すファイル名が要ります"},
    LineCase{"AnOptionIsNoFile", {"--import-ics", "--print-holidays"}, C::Window, "",
             "--import-ics には読み込むファイル名が要ります"},
    LineCase{"TwoCommands", {"--export-csv", "a.csv", "--export-ics", "a.ics"}, C::Window, "", "一度に一つだけ"},
    LineCase{"AFlagTakesNoValue", {"--print-holidays=yes"}, C::Window, "", "--print-holidays は値を取りません"},
    LineCase{"AToolkitOptionWithoutItsValue", {"-platform"}, C::Window, "", "-platform には値が要ります"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineUsage, NamesEveryOptionInJapanese) {
    const std::string usage = CommandLineUsage("kuralo");
    // rfind with position 0 matches only at the start, so this checks that the usage begins with
    // this line, using the program name passed in.
    EXPECT_EQ(usage.rfind("使い方: kuralo [オプション]\n", 0), 0u) << usage;
    for (const char* option : {"--export-csv", "--export-ics", "--import-ics", "--print-holidays", "-h, --help",
                               "-v, --version", "yotei.dat", "終了コード"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    // The version text is compared whole, so any change to it must change this check too.
    EXPECT_EQ(VersionText(), "くらろん！ Ver 1.00");
}

}  // namespace
