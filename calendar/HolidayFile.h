#pragma once
// Holiday.dat: an office's own holiday list beside the program, in the line
// format and code page of the built-in list, replacing it when present.
#include <string>
#include <vector>

inline constexpr const char* kHolidayFileName = "Holiday.dat";

struct THolidayLines {
    std::vector<std::string> Lines;  // the list to use (code page 932)
    // Empty when all went well; otherwise what to tell the user (UTF-8).
    std::string Error;
};

// The holiday list for a program: the lines of the file at Path that read as
// day rules when it exists, the built-in list otherwise. Lines that do not
// read are left out and the first is named, with its line number, in Error;
// a file that cannot be read leaves the built-in list and says so.
THolidayLines LoadHolidayLines(const std::string& Path);

// Lines as a file's bytes: each followed by CR LF.
std::string HolidayFileText(const std::vector<std::string>& Lines);
