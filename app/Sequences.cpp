// The main window's activation and close sequences, the tray menu's exit and
// the fortune panel: what ties the settings, the server link and the skin to
// the main window at start and at the end of a run.
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/widgets/RgnBtn.h"
#include "schedule/EntryDialog.h"
#include "session/ScheduleSession.h"
#include "session/ServerAccount.h"
#include "settings/Settings.h"
#include "skins/SkinManager.h"

namespace {

// One step of the activation: its error is shown and the next step still
// runs, so that one bad file never leaves the window without its buttons or
// the program without its settings and server link.
template <class Step>
void RunStep(Step&& step) {
    try {
        step();
    } catch (const Exception& e) {
        ShowErrorBox(QString::fromStdString(e.Message()));
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
}

}  // namespace

void TMainWindow::PlaceTitleAndButtons() {
    PlaceControls();
    CloseButton->show();
    ShadeButton->show();
    ToolbarToggleButton->show();
}

void TMainWindow::Activate() {
    if (FActivated) return;
    FActivated = true;
    TSettingsValues& settings = FProgram.Settings();

    // Whole before any box of the activation opens over the window (the
    // first show has normally placed it already).
    PlaceTitleAndButtons();

    // A schedule file the calendars could not wholly read was loaded all the
    // same; say so now that the window is there.
    if (!FLoadError.isEmpty()) ShowErrorBox(FLoadError);
    if (!FHolidayError.isEmpty()) ShowErrorBox(FHolidayError);

    // The person list's file: the entry dialog's list is still empty here.
    RunStep([&] {
        if (!FileExists(FProgram.FileName("User.dat"))) FProgram.EntryDialog().SavePersonList();
    });

    // The settings, or the settings dialog when there is no file yet.
    RunStep([&] {
        if (FileExists(FProgram.IniFileName())) {
            TSettingsValues v = settings;
            v.Left = x();
            v.Top = y();
            LoadSettings(FProgram.SettingsFile(), v);
            // Back where it was, as long as its title strip can still be reached.
            MoveWithinReach(QPoint(v.Left, v.Top));
            settings = v;
            MonthView->SetShowRokuyo(v.ShowRokuyo);
            FProgram.Skins().ApplyColours();
        } else {
            FProgram.EditSettings();
        }
    });

    // Local work, or the server link (the status text follows at connect).
    RunStep([&] {
        FSession.Sync().Account().SetUser(settings.UserName);
        if (settings.Local)
            FSession.WorkLocally();
        else
            FSession.Connect(settings.Server, settings.Port);
    });

    // The window as the settings want it: placed, the day's fortune, the
    // saved skin, the clock column, the title buttons.
    PlaceControls();
    RunStep([&] { FortunePanel->SetCaption(QString::fromStdString(FFortune.DrawWord())); });
    RunStep([&] { FProgram.Skins().ApplySavedAtStart(); });
    ClockColumn->setVisible(settings.ShowClock);
    PlaceTitleAndButtons();
    // The list opens at the day shown, now that it has its size.
    ScrollListToShownDay();
}

bool TMainWindow::WriteExitSettings() {
    TSettingsValues v;
    v.SkinName = FProgram.Skins().Current().Name;
    v.Left = x();
    v.Top = y();
    try {
        SaveExitSettings(FProgram.SettingsFile(), v);
    } catch (const Exception& e) {
        // Shown, not hidden; the program must still be able to end.
        ShowErrorBox(QString::fromStdString(e.Message()));
        return false;
    }
    return true;
}

void TMainWindow::CloseLinkAndSave() {
    FSession.Disconnect();
    if (FExitWritesFailed) return;  // the exit command has just reported the failure
    WriteExitSettings();
}

void TMainWindow::ExitProgram() {
    FSession.Disconnect();
    FExitWritesFailed = !WriteExitSettings();
    close();
}

// The message breaks its lines with LF CR, which a message box would show as
// an empty line between every two.
void TMainWindow::ShowFortuneMessage() {
    ShowMessage(QString::fromStdString(FFortune.DrawMessage()).replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
}
