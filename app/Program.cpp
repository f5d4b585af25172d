#include "app/Program.h"

#include <QApplication>
#include <utility>

#include "app/MainWindow.h"
#include "app/JumpDialog.h"
#include "app/HistoryWindow.h"
#include "calendar/HolidayFile.h"
#include "calendar/OldDates.h"
#include "platform/base/DayNumber.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FirstPaint.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "schedule/EntryDialog.h"
#include "settings/SettingsDialog.h"
#include "settings/IniFile.h"
#include "platform/widgets/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/RgnBtn.h"
#include "session/ScheduleSession.h"
#include "session/ServerAccount.h"
#include "session/StatusPresenter.h"
#include "skins/SkinDialog.h"
#include "skins/SkinDat.h"
#include "skins/SkinManager.h"

TProgram::TProgram(std::string programFolder, std::string dataFolder)
    : FProgramFolder(std::move(programFolder)),
      FDataFolder(dataFolder.empty() ? FProgramFolder : std::move(dataFolder)),
      FIni(IniFileNameForProgram(PathJoin(FDataFolder, "kuralo"))) {
    // The month view's rokuyo around today, worked out beside the making of
    // the windows.
    FOldDatesAhead = std::async(std::launch::async, [today = DayNumberFromDateTime(Date())] { PrepareOldDatesAround(today); });
    if (FDataFolder != FProgramFolder) CopyMissingSkins(FProgramFolder, FDataFolder);
    // What a save cut off by a crash or a power cut may have left behind.
    RemoveStaleTemporaries(FDataFolder, {"yotei.dat", "User.dat", ExtractFileName(IniFileName())});
    const std::string skins = FileName("skin");
    for (const std::string& skin : ListSubfolders(skins)) RemoveStaleTemporaries(PathJoin(skins, skin), {"skin.dat"});
    THolidayLines holidays = LoadHolidayLines(ReadOnlyFileName(kHolidayFileName));
    FHolidays = THolidayCalendar(std::move(holidays.Lines));
    FHolidayError = std::move(holidays.Error);
    FSession = std::make_unique<TScheduleSession>(FileName("yotei.dat"));
    FStatusLine = std::make_unique<TStatusPresenter>(*FSession);
    // Read while the windows are made; the main window's creation takes it in.
    FSession->Document().BeginLoad();
    FSkins = std::make_unique<TSkinManager>(*this);
    FMainWindow = std::make_unique<TMainWindow>(*this);
    // The dialogs are not needed to show the main window: made once it is
    // painted (or sooner, when something asks for one).
    AfterFirstPaint(
        *FMainWindow,
        [this] {
            EntryDialog();
            JumpDialog();
            SkinDialog();
            SettingsDialog();
        },
        [form = FMainWindow.get()] { return form->Activated(); });
    ConnectAccount();
}

// The dialogs go first: the main window outlives every window that may reach it.
TProgram::~TProgram() {
    FHistoryWindow.reset();
    FSettingsDialog.reset();
    FSkinDialog.reset();
    FJumpDialog.reset();
    FEntryDialog.reset();
    FMainWindow.reset();
}

template <class Form>
Form& TProgram::Dialog(std::unique_ptr<Form>& slot) const {
    if (slot) return *slot;
    TProgram& program = const_cast<TProgram&>(*this);
    slot = std::make_unique<Form>(program);
    // It opens over the main window, wherever that is.
    slot->setParent(FMainWindow.get(), slot->windowFlags());
    // A picker's drop-down month marks the holidays the calendars mark.
    const auto isHoliday = [&holidays = FHolidays](const QDate& d) {
        // No holidays before the calendar of today's law; nor the days the
        // switch to the Gregorian calendar skipped, which QDate still counts.
        if (d.year() < 1873) return false;
        return (holidays.GetDayKinds(d.year(), static_cast<uint8_t>(d.month()), static_cast<uint8_t>(d.day())) &
                (dkHoliday | dkFurikae)) != 0;
    };
    if (auto* picker = slot->template findChild<QDateEdit*>())
        SetDatePickerHolidays(*picker, isHoliday);
    if constexpr (requires { slot->MarkHolidays(isHoliday); })
        slot->MarkHolidays(isHoliday);
    FSkins->Dress(*slot);
    return *slot;
}

TEntryDialog& TProgram::EntryDialog() const { return Dialog(FEntryDialog); }
TJumpDialog& TProgram::JumpDialog() const { return Dialog(FJumpDialog); }
TSkinDialog& TProgram::SkinDialog() const { return Dialog(FSkinDialog); }
TSettingsDialog& TProgram::SettingsDialog() const { return Dialog(FSettingsDialog); }

std::string TProgram::FileName(std::string_view name) const { return PathJoin(FDataFolder, name); }

std::string TProgram::ReadOnlyFileName(std::string_view name) const {
    const std::string own = FileName(name);
    return FileExists(own) || DirectoryExists(own) ? own : PathJoin(FProgramFolder, name);
}

std::string TProgram::IniFileName() const { return FIni.FileName(); }

std::string TProgram::ShortcutText(int n) const { return FSettings.ShortcutWords.at(static_cast<std::size_t>(n - 1)); }

bool TProgram::EditSettings() {
    const TServerAccount& account = FSession->Sync().Account();
    TSettingsDialog& dialog = SettingsDialog();
    dialog.ShowServer(account.StateText(), account.Pinned(), account.Refused());
    dialog.Edit(FSettings);
    return ShowModal(dialog) == QDialog::Accepted;
}

void TProgram::ApplySettings(const TSettingsValues& values) {
    // A failed write ends here: the dialog stays open and nothing is taken.
    SaveDialogSettings(FIni, values);
    // The password and the certificate's acceptance are acts, not settings.
    TSettingsValues kept = values;
    kept.Password.clear();
    kept.AcceptCertificate = false;
    const TSettingsValues before = std::exchange(FSettings, kept);
    FMainWindow->SettingsApplied(before, values);
    ApplyAccount(values);
}

void TProgram::EditSkin() {
    // The skin worn, its title buttons where the main window has them.
    TSkinDat skin = FSkins->Current();
    const std::array<QPoint, 3> at = FMainWindow->TitleButtonPositions();
    skin.Button1Top = at[0].y();
    skin.Button1Left = at[0].x();
    skin.Button2Top = at[1].y();
    skin.Button2Left = at[1].x();
    skin.Button3Top = at[2].y();
    skin.Button3Left = at[2].x();
    SkinDialog().Edit(skin);
    ShowModal(SkinDialog());
}

QColor TProgram::TitleTextColour() const { return FMainWindow->TitleTextColour(); }

std::vector<TSkinnedWindow*> TProgram::SkinnedWindows() {
    // The dialogs made so far; one made later is dressed at its making.
    std::vector<TSkinnedWindow*> windows;
    for (TSkinnedWindow* w : std::initializer_list<TSkinnedWindow*>{FMainWindow.get(), FEntryDialog.get(), FJumpDialog.get(),
                                                                   FSettingsDialog.get(), FSkinDialog.get()})
        if (w) windows.push_back(w);
    return windows;
}

int TProgram::Run() {
    // The program ends with the main window, not with its last visible
    // window: it may be hidden in the tray while a dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(FMainWindow.get(), &TMainWindow::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The start benchmark's end: the window painted as the user first sees it.
    if (StartBenchRequested()) ExitAtFirstPaint(*FMainWindow, [form = FMainWindow.get()] { return form->Activated(); });
    FMainWindow->show();
    return QApplication::exec();
}
