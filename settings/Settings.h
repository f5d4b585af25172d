#pragma once
// The program's settings as plain values, and the fixed read and write
// sequences over the settings file. Texts are code page 932 bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "schedule/ShortcutWords.h"
#include "settings/IniFile.h"

// Section and key names of the settings file.
namespace IniNames {
inline constexpr std::string_view NetWork = "NetWork";
inline constexpr std::string_view Server = "Server";
inline constexpr std::string_view Port = "Port";
inline constexpr std::string_view Local = "Local";
inline constexpr std::string_view ShowClock = "Tokei";
inline constexpr std::string_view ShowRokuyo = "Rokuyou";
inline constexpr std::string_view Skin = "Skin";  // NetWork's boolean "skins from SkinPath"
inline constexpr std::string_view SkinPath = "SkinPath";
inline constexpr std::string_view User = "User";  // the account on the server
inline constexpr std::string_view ShortcutWords = "Tansyuku";  // keys "1" … "6"
inline constexpr std::string_view SkinSection = "Skin";  // the section holding the skin name
inline constexpr std::string_view Path = "Path";
inline constexpr std::string_view Window = "Window";
inline constexpr std::string_view Pos = "Pos";  // stored as Pos.X, Pos.Y
}  // namespace IniNames

// Every setting with its initial value (what the controls hold before any file is read).
struct TSettingsValues {
    std::string Server = "127.0.0.1";  // the settings dialog's server
    std::string Port = "901";          // text, not validated
    bool Local = false;                // work without a server
    bool ShowClock = true;             // show clock and fortune (key "Tokei")
    bool ShowRokuyo = true;            // show rokuyo in the month view (key "Rokuyou")
    bool LocalSkin = false;            // skins under SkinPath (key "Skin")
    std::string SkinPath;              // the local skin folder
    std::array<std::string, 6> ShortcutWords = DefaultShortcutWords();  // section "Tansyuku"
    std::string SkinName = "Default";  // the skin dialog's name box (section "Skin", key "Path")
    int32_t Left = 0;                  // main window position (section "Window", key "Pos")
    int32_t Top = 0;
    std::string UserName;              // 利用者名: the account on the server (key "User")
    // Typed or chosen in the dialog and handed on once, never written to the
    // settings file: a password (UTF-8), and the user's yes to a server
    // certificate that changed.
    std::string Password;
    bool AcceptCertificate = false;
};

// Start-up load: Window Pos, then NetWork and Tansyuku; each keeps its current value as default.
void LoadSettings(const TIniGT& ini, TSettingsValues& v);
// Settings dialog apply: NetWork Server … SkinPath, then Tansyuku 1 … 6, in that order.
void SaveDialogSettings(TIniGT& ini, const TSettingsValues& v);
// Reads the skin name (section "Skin", key "Path"), keeping the current one as default.
void LoadSkinName(const TIniGT& ini, TSettingsValues& v);
// Exit: the skin name, then the window position.
void SaveExitSettings(TIniGT& ini, const TSettingsValues& v);
