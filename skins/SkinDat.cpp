#include "skins/SkinDat.h"

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/SysUtils.h"

#include <array>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The eight integer fields in file order (lines 2 to 9).
std::array<int32_t TSkinDat::*, 8> IntegerLines() {
    return {&TSkinDat::Button1Top, &TSkinDat::Button1Left, &TSkinDat::Button2Top, &TSkinDat::Button2Left,
            &TSkinDat::Button3Top, &TSkinDat::Button3Left, &TSkinDat::TitleColor, &TSkinDat::CaptionColor};
}

// True only for an existing regular file with no write bits, or one this process cannot write. A
// missing file counts as writable, so a new skin.dat can be created.
bool IsWriteProtected(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0);
}

}  // namespace

std::string SkinRoot(std::string_view programFolder, bool localSkins, std::string_view skinPath) {
    return localSkins ? std::string(skinPath) : IncludeTrailingPathDelimiter(programFolder);
}

std::string SkinsFolder(std::string_view root) {
    return std::string(root) + PathDelim + "skin" + PathDelim;
}

std::string SkinFolder(std::string_view root, std::string_view name) {
    return SkinsFolder(root) + std::string(name) + PathDelim;
}

std::string SkinDatPath(std::string_view root, std::string_view name) { return SkinFolder(root, name) + "skin.dat"; }

std::string SkinNameProblem(std::string_view name) {
    if (name.find_first_of("/\\") != std::string_view::npos) return "フォルダの区切り（/ や \\）は使えません";
    if (name == "." || name == "..") return "「.」や「..」は使えません";
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return "制御文字は使えません";
    return {};
}

std::vector<std::string> ListSkins(std::string_view root) { return ListSubfolders(SkinsFolder(root)); }

std::vector<std::string> CopyMissingSkins(std::string_view fromRoot, std::string_view toRoot) {
    namespace fs = std::filesystem;
    std::vector<std::string> failed;
    const std::string target = SkinsFolder(toRoot);
    for (const std::string& name : ListSkins(fromRoot)) {
        const fs::path to = fs::path(target) / name;
        std::error_code e;
        // symlink_status also counts a dangling link as present, so no skin entry the user has is
        // replaced.
        if (fs::exists(fs::symlink_status(to, e))) continue;
        const fs::path part = fs::path(target) / ("." + name + ".copying");
        // Clears a partial copy left by an earlier interrupted run before copying again.
        fs::remove_all(part, e);
        fs::create_directories(target, e);
        fs::copy(SkinFolder(fromRoot, name), part, fs::copy_options::recursive, e);
        if (!e) fs::rename(part, to, e);
        // e holds the error of whichever step failed, copy or rename.
        if (e) {
            fs::remove_all(part, e);
            failed.push_back(name);
        }
    }
    return failed;
}

void ReadSkinDat(const std::string& path, TSkinDat& dat) {
    const std::vector<std::string> lines = SplitLines(ReadWholeFile(path));
    // Indexes past the end give an empty line rather than reading out of range.
    auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    dat.Name = line(0);
    std::size_t i = 1;
    // Each value is stored as soon as it is converted, so a failing line leaves the fields before
    // it filled.
    for (auto field : IntegerLines())
        dat.*field = StrToInt(line(i++));
}

void WriteSkinDat(const std::string& path, const TSkinDat& dat) {
    if (IsWriteProtected(path))
        throw EFCreateError("ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    std::string text = dat.Name + "\r\n";
    for (auto field : IntegerLines())
        text += IntToStr(dat.*field) + "\r\n";
    WriteFileAtomic(path, text);
}
