// The main window's activation and close sequences, the tray menu's exit and
// the fortune panel: what ties the settings, the server link and the skin to
// the main window at start and at the end of a run.
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "app/Form1.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/SjisQt.h"
#include "net/TCPClient.h"
#include "schedule/Form2.h"
#include "settings/Form5.h"
#include "settings/Settings.h"
#include "skins/Form4.h"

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

void TForm1::PlaceTitleAndButtons() {
    PlaceControls();
    RgnBtn1->show();
    RgnBtn2->show();
    RgnBtn3->show();
}

namespace {
// The title strip a restored window must show: its height, and how much of
// its width is enough to take hold of it.
constexpr int kTitleGrip = 20;
constexpr int kTitleKeep = 100;
}  // namespace

void TForm1::FormActivate() {
    if (FActivated) return;
    FActivated = true;
    TForm5& settings = FProgram.Form5();

    // Whole before any box of the activation opens over the window (the
    // first show has normally placed it already).
    PlaceTitleAndButtons();

    // A schedule file the calendars could not wholly read was loaded all the
    // same; say so now that the window is there.
    if (!FLoadError.isEmpty()) ShowErrorBox(FLoadError);
    if (!FHolidayError.isEmpty()) ShowErrorBox(FHolidayError);

    // 1. The person list's file: the entry dialog's list is still empty here.
    RunStep([&] {
        if (!FileExists(FProgram.FileName("User.dat"))) FProgram.Form2().SavePersonList();
    });

    // 2. The settings, or the settings dialog when there is no file yet.
    RunStep([&] {
        if (FileExists(IniGT1.FileName())) {
            TSettingsValues v;
            settings.GetSettings(v);
            v.Left = x();
            v.Top = y();
            LoadSettings(IniGT1, v);
            // Back where it was, as long as its title strip can still be reached.
            QList<QRect> screens;
            for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
            move(ReachablePosition(QPoint(v.Left, v.Top), size(), kTitleGrip, kTitleKeep, screens));
            settings.SetSettings(v);
            MonthlyCalendar1->SetShowRokuyo(v.Rokuyou);
            FProgram.Form4().ApplyColours();
        } else {
            ShowModal(settings);
        }
    });

    // 3. Local work, or the server link (the status text follows at connect).
    RunStep([&] {
        if (LocalMode()) {
            StatusBar1->SetPanelText(0, QStringLiteral("ローカルで利用します。"));
        } else {
            const TSettingsValues v = settings.Values();
            TCPClient1->Host = v.Server;
            TCPClient1->Port = v.Port;
            TCPClient1->Open();
        }
    });

    // 4. to 8.
    PlaceControls();
    RunStep([&] { Panel9->SetCaption(QString::fromStdString(Fortune1.DrawWord())); });
    RunStep([&] { FProgram.Form4().ApplySavedSkinAtStart(); });
    Panel6->setVisible(settings.Values().Tokei);
    PlaceTitleAndButtons();
    // The list opens at the day shown, now that it has its size.
    ScrollListToShownDay();
}

bool TForm1::WriteExitSettings() {
    TSettingsValues v;
    v.SkinName = QStringToSjis(FProgram.Form4().ComboBox1->currentText());
    v.Left = x();
    v.Top = y();
    try {
        SaveExitSettings(IniGT1, v);
    } catch (const Exception& e) {
        // Shown, not hidden; the program must still be able to end.
        ShowErrorBox(QString::fromStdString(e.Message()));
        return false;
    }
    return true;
}

void TForm1::FormClose() {
    if (!LocalMode() && TCPClient1) TCPClient1->Close();
    if (FExitWritesFailed) return;  // the exit command has just reported the failure
    WriteExitSettings();
}

void TForm1::Exit1Click() {
    if (!LocalMode()) TCPClient1->Close();
    FExitWritesFailed = !WriteExitSettings();
    close();
}

void TForm1::FormDestroy() {
    FServerLink.SetClient(nullptr);
    delete TCPClient1;
    TCPClient1 = nullptr;
}

// The message breaks its lines with LF CR, which a message box would show as
// an empty line between every two.
void TForm1::Panel9DblClick() {
    ShowMessage(QString::fromStdString(Fortune1.DrawMessage()).replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
}
