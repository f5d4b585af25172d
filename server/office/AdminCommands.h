#pragma once
// kuralo-server's commands for whoever runs the office's server: accounts,
// feed addresses, the history of changes and a certificate. Each runs and
// ends; the server itself does not start. They work beside a running server
// (the accounts file is changed under its lock and the server reads it
// again), and speak Japanese to the admin.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where a command reads passwords and writes what it has to say.
struct TAdminIo {
    // The password asked for; nothing when none could be read. confirm: ask
    // twice (a new password), answering nothing when the two differ.
    std::function<std::optional<std::string>(const std::string& prompt, bool confirm)> ReadPassword;
    std::function<void(const std::string&)> Out;  // standard output
    std::function<void(const std::string&)> Err;  // standard error
};
// A terminal's input without echo (Ctrl+C gives the echo back), or else the
// first line of standard input, for scripts; standard output and error.
TAdminIo ConsoleIo();

// True when the arguments name one of the commands.
bool IsAdminCommand(const std::vector<std::string>& args);
// Runs the command: 0 done, 1 it failed (the error says why), 2 the
// arguments were wrong.
int RunAdminCommand(const std::vector<std::string>& args, const TAdminIo& io);
// For main(): nothing when the arguments name no command (the server
// starts), else the command's exit status.
std::optional<int> RunAdminCommandLine(const std::vector<std::string>& args);
// Whether the user's locale (LC_ALL, LC_MESSAGES, LANG) is Japanese: the
// admin is answered in it.
bool JapaneseLocale();
// The commands' part of --help (Japanese under a Japanese locale).
std::string AdminUsage(std::string_view program);

// "2026-12-01" or "2026/12/01": the start of that day, local time, in ms
// since 1970; nothing when it is no date.
std::optional<int64_t> ParseSinceDate(std::string_view text);
