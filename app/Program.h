#pragma once
// The program object: owns the schedule session, the settings values, the
// skin and the five windows, and keeps them for the whole run; each window
// reaches the others through it. The main window is made first; each dialog
// at its first use or, at the latest, right after the main window's first
// paint, so that the window comes up without waiting for them. There are no
// global windows, so two programs can live in one process.
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/HolidayCalendar.h"
#include "schedule/EntryDialog.h"
#include "settings/SettingsDialog.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "skins/SkinDialog.h"
#include "skins/SkinManager.h"

class TMainWindow;
class TJumpDialog;
class THistoryWindow;
class TScheduleSession;
class TStatusPresenter;

// The program is also what the dialogs of the lower folders see of it: the
// narrow host of each.
class TProgram : public TEntryDialogHost, public TSettingsHost, public TSkinHost {
public:
    // `programFolder` is the executable's folder (a temporary folder in
    // tests); `dataFolder` holds every file the program writes, and is the
    // program folder itself when not given. A separate data folder receives
    // the shipped skins it lacks.
    explicit TProgram(std::string programFolder, std::string dataFolder = {});
    ~TProgram() override;
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    const std::string& ProgramFolder() const { return FProgramFolder; }
    const std::string& DataFolder() const override { return FDataFolder; }
    // A file of the data folder.
    std::string FileName(std::string_view name) const override;
    // A file the program only reads: the data folder's when it is there,
    // else the program folder's (the help page; a Holiday.dat that an
    // installation gives every user).
    std::string ReadOnlyFileName(std::string_view name) const;
    // The settings file, named after the program file: Kuralo.ini. The one
    // name for the existence test and for every read and write.
    std::string IniFileName() const override;
    TIniGT& SettingsFile() { return FIni; }

    // The schedule: its store, its file, the server link and every edit.
    TScheduleSession& Session() const { return *FSession; }
    // The status line's words, from what the session reports.
    TStatusPresenter& StatusLine() const { return *FStatusLine; }
    // The settings the program works with: read from the settings file at
    // the start, changed when the settings dialog applies its copy of them.
    TSettingsValues& Settings() { return FSettings; }
    const TSettingsValues& Settings() const override { return FSettings; }
    // The skin the windows wear.
    TSkinManager& Skins() override { return *FSkins; }

    // The windows. The main window exists once the program does (its
    // creation step runs before any dialog exists); a dialog is made, over
    // the main window and in the current skin, when first asked for.
    TMainWindow& MainWindow() const { return *FMainWindow; }
    TEntryDialog& EntryDialog() const;
    TJumpDialog& JumpDialog() const;
    TSkinDialog& SkinDialog() const;
    TSettingsDialog& SettingsDialog() const;

    // The holidays every calendar, picker and printout shows: Holiday.dat
    // (see ReadOnlyFileName) or the built-in list, read once at the start.
    const THolidayCalendar& Holidays() const { return FHolidays; }
    // What was wrong with Holiday.dat, for the user (UTF-8); empty when nothing.
    const std::string& HolidayError() const { return FHolidayError; }
    // The settings dialog on a copy of the settings; true when it applied them.
    bool EditSettings() override;
    // The skin dialog on a copy of the current skin.
    void EditSkin();
    // The history window (変更履歴), made at its first showing.
    void ShowHistory();
    THistoryWindow* HistoryWindow() const { return FHistoryWindow.get(); }

    // Shows the main window and runs the message loop until it closes.
    int Run();

    // ---- the entry dialog's host ----
    std::string ShortcutText(int n) const override;
    // ---- the settings dialog's host ----
    void ApplySettings(const TSettingsValues& values) override;
    // ---- the skin's host ----
    QColor TitleTextColour() const override;
    std::vector<TSkinnedWindow*> SkinnedWindows() override;

private:
    // The account on the server: what the user must hear of it, and the
    // settings dialog's account fields handed to it (ProgramAccount.cpp).
    void ConnectAccount();
    void ApplyAccount(const TSettingsValues& values);
    void TellAccountProblem(const QString& message, bool askPassword);
    // A dialog made now (over the main window, in the current skin) unless
    // it exists.
    template <class Form>
    Form& Dialog(std::unique_ptr<Form>& slot) const;

    // The rokuyo around today, prepared on a thread of its own at the start.
    std::future<void> FOldDatesAhead;
    std::string FProgramFolder;
    std::string FDataFolder;
    THolidayCalendar FHolidays;
    std::string FHolidayError;
    TIniGT FIni;
    TSettingsValues FSettings;
    // Before the windows, so that it outlives every window showing its lines.
    std::unique_ptr<TScheduleSession> FSession;
    std::unique_ptr<TStatusPresenter> FStatusLine;
    std::unique_ptr<TSkinManager> FSkins;
    std::unique_ptr<TMainWindow> FMainWindow;
    // The dialogs, made at their first use (hence mutable: asking for one is
    // no change to the program).
    mutable std::unique_ptr<TEntryDialog> FEntryDialog;
    mutable std::unique_ptr<TJumpDialog> FJumpDialog;
    mutable std::unique_ptr<TSkinDialog> FSkinDialog;
    mutable std::unique_ptr<TSettingsDialog> FSettingsDialog;
    std::unique_ptr<THistoryWindow> FHistoryWindow;
    bool FAccountBoxOpen = false;  // one box of the account at a time
};
