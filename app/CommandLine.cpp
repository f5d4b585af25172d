/*
 * Turns the arguments after the program's name into one TCommandLine. Each argument is looked up
 * in a fixed table of long and short spellings; options the window toolkit reads itself are
 * skipped, and anything else is recorded as an error. Only the first error message is kept, and a
 * help request wins over both commands and errors. The same file gives the usage and version text
 * that the caller prints for those commands.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>

namespace {

// One spelling of an option; several spellings can lead to the same command, as "-h" and "--help"
// do.
struct TOption {
    std::string_view Name;
    TCommand Command;
};

constexpr std::array<TOption, 8> kOptions = {{{"--help", TCommand::Help},
                                              {"-h", TCommand::Help},
                                              {"--version", TCommand::Version},
                                              {"-v", TCommand::Version},
                                              {"--print-holidays", TCommand::PrintHolidays},
                                              {"--export-csv", TCommand::ExportCsv},
                                              {"--export-ics", TCommand::ExportIcs},
                                              {"--import-ics", TCommand::ImportIcs}}};

// The commands that need a file name: only these may carry "=value" or take the next argument as
// their file.
bool TakesFile(TCommand c) {
    return c == TCommand::ExportCsv || c == TCommand::ExportIcs || c == TCommand::ImportIcs;
}

// The toolkit reads these itself when the window starts (with one dash or
// two); those after the mark take a value, as the next argument or after "=".
constexpr std::array<std::string_view, 4> kToolkitFlags = {"reverse", "widgetcount", "nograb", "dograb"};
constexpr std::array<std::string_view, 13> kToolkitValued = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session", "display", "geometry", "style", "stylesheet", "qmljsdebugger"};

// 0: not the toolkit's; 1: a flag, or with its value after "="; 2: its value follows.
int ToolkitOption(std::string_view arg) {
    // An argument without a dash is never the toolkit's, so ParseCommandLine reports it as a stray
    // argument.
    if (!arg.starts_with('-')) return 0;
    // "--style=fusion" becomes "style=fusion", giving the name "style" with an "=", so 1 is
    // returned; "-style" gives "style" with no "=", so 2 is returned and the caller also skips the
    // next argument.
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    // A flag written with "=" (for example "-reverse=1") returns 0, so it is reported as an
    // unknown option.
    if (std::find(kToolkitFlags.begin(), kToolkitFlags.end(), name) != kToolkitFlags.end())
        return eq == std::string_view::npos ? 1 : 0;
    if (std::find(kToolkitValued.begin(), kToolkitValued.end(), name) != kToolkitValued.end())
        return eq == std::string_view::npos ? 2 : 1;
    return 0;
}

}  // namespace

// Each argument is checked in order, and an error does not stop the loop. Only a "--" option is
// split at "=", so "-h=x" is looked up whole and is not found.
TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine line;
    std::string error;
    bool help = false, command = false;
    // Only the first problem is kept; later messages are dropped, so the caller sees the earliest
    // error.
    auto note = [&error](std::string message) {
        if (error.empty()) error = std::move(message);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // The option is split before the lookup so that "--export-csv=out.csv" matches;
        // "--export-csv=" gives hasValue with an empty value.
        if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            hasValue = true;
            name.resize(eq);
        }
        const auto option = std::find_if(kOptions.begin(), kOptions.end(), [&](const TOption& o) { return o.Name == name; });
        if (option == kOptions.end()) {
            if (const int toolkit = ToolkitOption(args[i])) {
                // A valued toolkit option takes the next argument whatever it is. When there is
                // none, i has already moved past the end, so args[i - 1] is the option itself.
                if (toolkit == 2 && ++i >= args.size()) note(args[i - 1] + " には値が要ります");
                continue;
            }
            note(args[i].starts_with('-') ? "不明なオプション '" + args[i] + "'" : "余分な引数 '" + args[i] + "'");
            continue;
        }
        const TCommand c = option->Command;
        // Help only sets the flag; the remaining arguments are still parsed, but that result is
        // thrown away at the end.
        if (c == TCommand::Help) {
            help = true;
            continue;
        }
        // For example, "--version=2" is refused here, before any command is recorded.
        if (!TakesFile(c) && hasValue) {
            note(name + " は値を取りません");
            continue;
        }
        // The next argument is the file unless it is another option (a file
        // whose name begins with "-" is given as ./-name).
        if (TakesFile(c) && !hasValue && i + 1 < args.size() && !args[i + 1].starts_with('-')) value = args[++i];
        // For a second file command, the file argument has already been taken above, so it is not
        // also reported as a stray argument.
        if (command) {
            note("コマンドは一度に一つだけです ('" + name + "')");
            continue;
        }
        command = true;
        line.Command = c;
        if (TakesFile(c)) {
            // Both a missing next argument and an explicit "--import-ics=" leave the value empty.
            if (value.empty())
                note(name + (c == TCommand::ImportIcs ? " には読み込むファイル名が要ります"
                                                      : " には書き出すファイル名が要ります"));
            line.File = value;
        }
    }
    // A fresh line is returned, so the command stays Help and the File and Error fields are empty,
    // even if earlier arguments had errors.
    if (help) return TCommandLine{TCommand::Help, {}, {}};
    // Command and File still hold what was parsed, so the caller has to check Error before using
    // them.
    line.Error = error;
    return line;
}

std::string CommandLineUsage(std::string_view program) {
    const std::string p(program);
    return "使い方: " + p + " [オプション]\n"
           "\n"
           "オプションなしで起動すると、くらろん！のウィンドウを開きます。\n"
           "次のコマンドはウィンドウを開かずに仕事をして終わります。予定はデータのフォルダー\n"
           "(プログラムのフォルダー、書き込めなければ ~/.local/share/kuralo) の yotei.dat です。\n"
           "\n"
           "  --export-csv ファイル   予定を CSV (UTF-8) でファイルに書き出す (表計算ソフト向け)\n"
           "  --export-ics ファイル   予定を iCalendar でファイルに書き出す (カレンダーのソフト向け)\n"
           "  --import-ics ファイル   iCalendar ファイルの終日の予定を取り込む\n"
           "                          (ローカルの予定だけ。サーバーには送りません)\n"
           "  --print-holidays        組み込みの祝日の一覧を Holiday.dat の形で表示する\n"
           "  -h, --help              この説明を表示する\n"
           "  -v, --version           版を表示する\n"
           "\n"
           "終了コード: 0 成功、1 ファイルを読み書きできなかった、2 オプションの誤り\n";
}

std::string VersionText() { return "くらろん！ Ver 1.00"; }
