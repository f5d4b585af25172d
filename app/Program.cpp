#include "app/Program.h"

#include <QApplication>

#include "app/Form1.h"
#include "app/Form3.h"
#include "platform/Files.h"
#include "schedule/Form2.h"
#include "settings/Form5.h"
#include "settings/IniFile.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/RgnBtn.h"
#include "skins/Form4.h"
#include "skins/SkinParts.h"

TProgram::TProgram(std::string programFolder) : FProgramFolder(std::move(programFolder)) {
    FForm1 = std::make_unique<TForm1>(*this);
    FForm2 = std::make_unique<TForm2>(*this);
    FForm3 = std::make_unique<TForm3>(*this);
    FForm4 = std::make_unique<TForm4>(*this);
    FForm5 = std::make_unique<TForm5>(*this);
}

// The dialogs go first: the main window outlives every window that may reach it.
TProgram::~TProgram() {
    FForm5.reset();
    FForm4.reset();
    FForm3.reset();
    FForm2.reset();
    FForm1.reset();
}

std::string TProgram::FileName(std::string_view name) const { return PathJoin(FProgramFolder, name); }

std::string TProgram::IniFileName() const { return IniFileNameForProgram(FileName("kuralo")); }

bool TProgram::LocalMode() const { return FForm1->LocalMode(); }
void TProgram::AddEntryLine(const std::string& entryLine) { FForm1->AddEntryLine(entryLine); }
void TProgram::SaveSchedule() { FForm1->SaveSchedule(); }
void TProgram::SendAdd(const std::string& entryLine) { FForm1->ServerLink().SendAdd(entryLine); }
std::string TProgram::ShortcutText(int n) const { return FForm5->Values().Tansyuku.at(static_cast<std::size_t>(n - 1)); }
TIniGT& TProgram::SettingsFile() { return FForm1->IniGT1; }
void TProgram::SettingsApplied(const TSettingsValues& values) { FForm1->SettingsApplied(values); }

QColor TProgram::TitleTextColour() const { return FForm1->Label1->FontColor(); }

void TProgram::PutSkinTitle(const std::string& folder, const std::array<QPoint, 3>& buttonPlaces) {
    FForm1->Rgn1->SetRgnBitmap(SkinImage(folder, "caption.bmp"));
    PutTitleButtons({FForm1->RgnBtn1, FForm1->RgnBtn2, FForm1->RgnBtn3}, buttonPlaces, folder);
    FForm1->Clock1->SetBack(SkinImage(folder, "wall.bmp"));
}

void TProgram::FinishSkinTitle() {
    // The strip's window takes the outline prepared before this step; the
    // outline for the new image is prepared for the next one.
    FForm1->Rgn1->ApplyRgn();
    FForm1->Rgn1->SetTransparent(false);
    FForm1->Rgn1->PrepareRgn();
    for (TRgnBtn* b : {FForm1->RgnBtn1, FForm1->RgnBtn2, FForm1->RgnBtn3}) b->RefreshRgn();
}

void TProgram::PutSkinWalls(const std::string& folder) { SetWall(FForm3->MDIWallpaper1, folder); }

void TProgram::PutSkinPushButtons(const std::string& folder) {
    LoadPush(FForm3->Button1, folder, false);
    LoadPush(FForm3->Button2, folder, false);
}

void TProgram::PutSkinColours(TColor title, TColor caption) {
    SetCaptionColour(FForm1->Label1, title);
    SetCaptionColour(FForm3->Label2, caption);
    SetCaptionColour(FForm3->Label3, caption);
}

int TProgram::Run() {
    // The program ends with the main window, not with its last visible
    // window: it may be hidden in the tray while a dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(FForm1.get(), &TForm1::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    FForm1->show();
    return QApplication::exec();
}
