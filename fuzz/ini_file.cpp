// The settings file: a value written reads back as written, and the other
// keys keep their values.
#include "fuzz/FuzzTarget.h"
#include "platform/base/Exception.h"
#include "settings/IniFile.h"

#include <array>

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// What ReadString answers for a value written as it is: one a read changes
// (blanks around it, enclosing quotes, over-long) is left out.
bool ReadsAsWritten(std::string_view v) {
    if (v.size() > IniMaxValueBytes || Trimmed(v) != v) return false;
    return !(v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front());
}

}  // namespace

KURALO_FUZZ_TARGET(ini_file) {
    static const std::array<const char*, 4> sections = {"Option", "form1", "\x83\x58\x83\x4c\x83\x93", "Window"};
    static const std::array<const char*, 4> keys = {"Left", "skin", "Font.Name", "\x96\xbc\x91\x4f"};
    if (input.size() < 2) return;
    const std::string section = sections[static_cast<unsigned char>(input[0]) % sections.size()];
    const std::string key = keys[static_cast<unsigned char>(input[1]) % keys.size()];
    const std::string other = keys[(static_cast<unsigned char>(input[1]) + 1) % keys.size()];
    input.remove_prefix(2);
    std::string value = "1";
    if (const std::size_t cut = input.find('\xff'); cut != std::string_view::npos) {
        value = input.substr(0, cut);
        input.remove_prefix(cut + 1);
    }
    TIniGT ini(kuralo_fuzz::ScratchFile("settings.ini", input));

    const std::string otherBefore = ini.ReadString(section, other, "(none)");
    (void)ini.ReadInteger(section, key, 7);
    int32_t left = 1, top = 2;
    ini.ReadPosition(section, key, left, top);
    try {
        ini.WriteString(section, key, value);
    } catch (const EIniFileException&) {
        FUZZ_CHECK(false);  // the scratch folder is writable
    }
    // A value ends at its first line break or NUL.
    const std::string written = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    if (ReadsAsWritten(written)) FUZZ_CHECK(ini.ReadString(section, key, "(none)") == written);
    FUZZ_CHECK(ini.ReadString(section, other, "(none)") == otherBefore);

    ini.WriteInteger(section, key, -12345);
    FUZZ_CHECK(ini.ReadInteger(section, key, 0) == -12345);
    FUZZ_CHECK(ini.ReadString(section, other, "(none)") == otherBefore);
}
