/*
 * Maps TSettingsValues to the settings file's sections and keys. Each load passes the current
 * value as the default, so a missing file or key leaves that setting unchanged. The dialog save
 * issues one write per key, and each write rewrites the file, so a failure part-way keeps only the
 * earlier keys. The exit save instead batches its three values into a single WriteStrings call.
 */
#include "settings/Settings.h"

#include "platform/base/SysUtils.h"
#include "schedule/ShortcutWords.h"

using namespace IniNames;

std::array<std::string, 6> TSettingsValues::DefaultTansyuku() { return DefaultShortcutWords(); }

void LoadSettings(const TIniGT& ini, TSettingsValues& v) {
    // ReadPosition leaves Left and Top unchanged when Pos.X or Pos.Y cannot be read.
    ini.ReadPosition(Window, Pos, v.Left, v.Top);
    v.Server = ini.ReadString(NetWork, Server, v.Server);
    v.Port = ini.ReadString(NetWork, Port, v.Port);
    v.Local = ini.ReadBool(NetWork, Local, v.Local);
    v.Tokei = ini.ReadBool(NetWork, Tokei, v.Tokei);
    v.Rokuyou = ini.ReadBool(NetWork, Rokuyou, v.Rokuyou);
    v.LocalSkin = ini.ReadBool(NetWork, Skin, v.LocalSkin);
    v.SkinPath = ini.ReadString(NetWork, SkinPath, v.SkinPath);
    v.UserName = ini.ReadString(NetWork, User, v.UserName);
    // Keys are "1" to "6", made from the index plus one.
    for (std::size_t i = 0; i < v.Tansyuku.size(); ++i)
        v.Tansyuku[i] = ini.ReadString(Tansyuku, std::to_string(i + 1), v.Tansyuku[i]);
}

void SaveDialogSettings(TIniGT& ini, const TSettingsValues& v) {
    ini.WriteString(NetWork, Server, v.Server);
    ini.WriteString(NetWork, Port, v.Port);
    ini.WriteBool(NetWork, Local, v.Local);
    ini.WriteBool(NetWork, Tokei, v.Tokei);
    ini.WriteBool(NetWork, Rokuyou, v.Rokuyou);
    ini.WriteBool(NetWork, Skin, v.LocalSkin);
    ini.WriteString(NetWork, SkinPath, v.SkinPath);
    // Only once there is a name to keep, or one to empty.
    if (!v.UserName.empty() || !ini.ReadString(NetWork, User, "").empty()) ini.WriteString(NetWork, User, v.UserName);
    for (std::size_t i = 0; i < v.Tansyuku.size(); ++i)
        ini.WriteString(Tansyuku, std::to_string(i + 1), v.Tansyuku[i]);
}

void LoadSkinName(const TIniGT& ini, TSettingsValues& v) { v.SkinName = ini.ReadString(SkinSection, Path, v.SkinName); }

void SaveExitSettings(TIniGT& ini, const TSettingsValues& v) {
    // One rewrite of the file for all three: each rewrite waits for the disk,
    // and the program ends only after them.
    const std::string pos(Pos);
    ini.WriteStrings({{std::string(SkinSection), std::string(Path), v.SkinName},
                      {std::string(Window), pos + ".X", IntToStr(v.Left)},
                      {std::string(Window), pos + ".Y", IntToStr(v.Top)}});
}
