#include "app/Program.h"

#include <QApplication>
#include <utility>

#include "app/Form1.h"
#include "app/Form3.h"
#include "app/Form6.h"
#include "calendar/HolidayFile.h"
#include "calendar/Julius.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FirstPaint.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "schedule/Form2.h"
#include "settings/Form5.h"
#include "settings/IniFile.h"
#include "platform/widgets/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/RgnBtn.h"
#include "session/ScheduleSession.h"
#include "session/ServerAccount.h"
#include "session/StatusPresenter.h"
#include "skins/Form4.h"
#include "skins/SkinDat.h"
#include "skins/SkinManager.h"

TProgram::TProgram(std::string programFolder, std::string dataFolder)
    : FProgramFolder(std::move(programFolder)),
      FDataFolder(dataFolder.empty() ? FProgramFolder : std::move(dataFolder)),
      FIni(IniFileNameForProgram(PathJoin(FDataFolder, "kuralo"))) {
    // The month view's rokuyo around today, worked out beside the making of
    // the windows.
    FOldDatesAhead = std::async(std::launch::async, [today = DateTimeToJulius(Date())] { PrepareOldDatesAround(today); });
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
    FForm1 = std::make_unique<TForm1>(*this);
    // The dialogs are not needed to show the main window: made once it is
    // painted (or sooner, when something asks for one).
    AfterFirstPaint(
        *FForm1,
        [this] {
            Form2();
            Form3();
            Form4();
            Form5();
        },
        [form = FForm1.get()] { return form->Activated(); });
    ConnectAccount();
}

// The dialogs go first: the main window outlives every window that may reach it.
TProgram::~TProgram() {
    FForm6.reset();
    FForm5.reset();
    FForm4.reset();
    FForm3.reset();
    FForm2.reset();
    FForm1.reset();
}

template <class Form>
Form& TProgram::Dialog(std::unique_ptr<Form>& slot) const {
    if (slot) return *slot;
    TProgram& program = const_cast<TProgram&>(*this);
    slot = std::make_unique<Form>(program);
    // It opens over the main window, wherever that is.
    slot->setParent(FForm1.get(), slot->windowFlags());
    // A picker's drop-down month marks the holidays the calendars mark.
    if constexpr (requires { slot->DateTimePicker1; })
        SetDatePickerHolidays(*slot->DateTimePicker1, [&holidays = FHolidays](const QDate& d) {
            // No holidays before the calendar of today's law; nor the days the
            // switch to the Gregorian calendar skipped, which QDate still counts.
            if (d.year() < 1873) return false;
            return (holidays.GetDayKinds(d.year(), static_cast<uint8_t>(d.month()), static_cast<uint8_t>(d.day())) &
                    (dkHoliday | dkFurikae)) != 0;
        });
    FSkins->Dress(*slot);
    return *slot;
}

TForm2& TProgram::Form2() const { return Dialog(FForm2); }
TForm3& TProgram::Form3() const { return Dialog(FForm3); }
TForm4& TProgram::Form4() const { return Dialog(FForm4); }
TForm5& TProgram::Form5() const { return Dialog(FForm5); }

std::string TProgram::FileName(std::string_view name) const { return PathJoin(FDataFolder, name); }

std::string TProgram::ReadOnlyFileName(std::string_view name) const {
    const std::string own = FileName(name);
    return FileExists(own) || DirectoryExists(own) ? own : PathJoin(FProgramFolder, name);
}

std::string TProgram::IniFileName() const { return FIni.FileName(); }

std::string TProgram::ShortcutText(int n) const { return FSettings.Tansyuku.at(static_cast<std::size_t>(n - 1)); }

bool TProgram::EditSettings() {
    const TServerAccount& account = FSession->Sync().Account();
    TForm5& dialog = Form5();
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
    FForm1->SettingsApplied(before, values);
    ApplyAccount(values);
}

void TProgram::EditSkin() {
    // The skin worn, its title buttons where the main window has them.
    TSkinDat skin = FSkins->Current();
    skin.Button1Top = FForm1->RgnBtn1->y();
    skin.Button1Left = FForm1->RgnBtn1->x();
    skin.Button2Top = FForm1->RgnBtn2->y();
    skin.Button2Left = FForm1->RgnBtn2->x();
    skin.Button3Top = FForm1->RgnBtn3->y();
    skin.Button3Left = FForm1->RgnBtn3->x();
    Form4().Edit(skin);
    ShowModal(Form4());
}

QColor TProgram::TitleTextColour() const { return FForm1->Label1->FontColor(); }

std::vector<TSkinnedWindow*> TProgram::SkinnedWindows() {
    // The dialogs made so far; one made later is dressed at its making.
    std::vector<TSkinnedWindow*> windows;
    for (TSkinnedWindow* w : std::initializer_list<TSkinnedWindow*>{FForm1.get(), FForm2.get(), FForm3.get(),
                                                                   FForm5.get(), FForm4.get()})
        if (w) windows.push_back(w);
    return windows;
}

int TProgram::Run() {
    // The program ends with the main window, not with its last visible
    // window: it may be hidden in the tray while a dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(FForm1.get(), &TForm1::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The start benchmark's end: the window painted as the user first sees it.
    if (StartBenchRequested()) ExitAtFirstPaint(*FForm1, [form = FForm1.get()] { return form->Activated(); });
    FForm1->show();
    return QApplication::exec();
}
