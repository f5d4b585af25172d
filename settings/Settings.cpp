#include "settings/Settings.h"

#include "platform/base/SysUtils.h"
#include "schedule/ShortcutWords.h"

using namespace IniNames;

void LoadSettings(const TIniGT& ini, TSettingsValues& v) {
    ini.ReadPosition(Window, Pos, v.Left, v.Top);
    v.Server = ini.ReadString(NetWork, Server, v.Server);
    v.Port = ini.ReadString(NetWork, Port, v.Port);
    v.Local = ini.ReadBool(NetWork, Local, v.Local);
    v.ShowClock = ini.ReadBool(NetWork, ShowClock, v.ShowClock);
    v.ShowRokuyo = ini.ReadBool(NetWork, ShowRokuyo, v.ShowRokuyo);
    v.LocalSkin = ini.ReadBool(NetWork, Skin, v.LocalSkin);
    v.SkinPath = ini.ReadString(NetWork, SkinPath, v.SkinPath);
    v.UserName = ini.ReadString(NetWork, User, v.UserName);
    for (std::size_t i = 0; i < v.ShortcutWords.size(); ++i)
        v.ShortcutWords[i] = ini.ReadString(ShortcutWords, std::to_string(i + 1), v.ShortcutWords[i]);
}

void SaveDialogSettings(TIniGT& ini, const TSettingsValues& v) {
    ini.WriteString(NetWork, Server, v.Server);
    ini.WriteString(NetWork, Port, v.Port);
    ini.WriteBool(NetWork, Local, v.Local);
    ini.WriteBool(NetWork, ShowClock, v.ShowClock);
    ini.WriteBool(NetWork, ShowRokuyo, v.ShowRokuyo);
    ini.WriteBool(NetWork, Skin, v.LocalSkin);
    ini.WriteString(NetWork, SkinPath, v.SkinPath);
    // Only once there is a name to keep, or one to empty.
    if (!v.UserName.empty() || !ini.ReadString(NetWork, User, "").empty()) ini.WriteString(NetWork, User, v.UserName);
    for (std::size_t i = 0; i < v.ShortcutWords.size(); ++i)
        ini.WriteString(ShortcutWords, std::to_string(i + 1), v.ShortcutWords[i]);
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
