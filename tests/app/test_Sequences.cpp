// The main window's activation and close sequences, the tray menu's exit,
// the fortune panel and a start with a schedule file the calendars cannot
// wholly read.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

#include "app/MainWindow.h"
#include "app/JumpDialog.h"
#include "app/Fortune.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "calendar/DayRules.h"
#include "platform/widgets/Controls.h"
#include "platform/base/DateTime.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Files.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/RgnBtn.h"
#include "schedule/EntryDialog.h"
#include "platform/widgets/Toolbar97.h"
#include "net/TCPClient.h"
#include "session/ScheduleSession.h"
#include "schedule/EntryLine.h"
#include "settings/SettingsDialog.h"
#include "settings/IniFile.h"
#include "skins/SkinDialog.h"
#include "tests/NetTestUtil.h"
#include "tests/ProgramHarness.h"
#include "tests/TestUtil.h"
#include "tests/skins/SkinFixture.h"
#include "tests/FindControl.h"

namespace {

const char* const kLocalIni = "[NetWork]\r\nLocal=1\r\n";

struct Sequences : ProgramHarness {
    Sequences() : ProgramHarness(HarnessNoon(std::chrono::milliseconds(4321))) {}
    ~Sequences() override {
        program.reset();
        ExpectNoUnscriptedTexts();
    }
    // A program in `folder` (the test's own by default), created, not yet activated.
    void Create(const TempFolder* folder = nullptr) {
        ProgramHarness::Create(folder);
        closed = 0;
        QObject::connect(form, &TMainWindow::Closed, [this] { ++closed; });
    }
    void CreateWithIni(const std::string& ini) {
        WriteFile("Kuralo.ini", ini);
        Create();
    }
    std::string Ini(const TempFolder& folder) const { return ReadWholeFile(folder.File("Kuralo.ini")); }
    TSettingsDialog& Settings() const { return program->SettingsDialog(); }

    int closed = 0;
};

TEST_F(Sequences, FirstStartShowsTheSettingsDialogAndGoesOnWithItsDefaults) {
    Create();
    struct {
        bool Shown = false, TitleButtons = false, PersonFile = false;
        QPoint Title;
        QString Server, Port;
        bool Local = true;
    } seen;
    script.Act([&](QDialog& d) {
        seen.Shown = &d == &Settings() && d.isVisible();
        // The window behind the dialog is whole: title text centred, title buttons shown.
        seen.TitleButtons = CloseButton(*form)->isVisibleTo(form) && ToolbarToggleButton(*form)->isVisibleTo(form);
        seen.Title = TitleLabel(*form)->pos();
        seen.PersonFile = FileExists(tmp.File("User.dat"));
        seen.Server = Control<QLineEdit>(Settings(), "ServerEdit")->text();
        seen.Port = Control<QLineEdit>(Settings(), "PortEdit")->text();
        seen.Local = Control<QCheckBox>(Settings(), "LocalModeCheck")->isChecked();
        QTest::mouseClick(Control<TLabel>(Settings(), "CloseCaption"), Qt::LeftButton);  // 終了: close without saving
    });
    form->Activate();
    TTCPClient* link = &program->Session().Sync().Client();
    const TTCPClient::TState state = link->State();
    link->Close();  // before any event: nothing listens on 901 here
    EXPECT_TRUE(seen.Shown);
    EXPECT_TRUE(seen.TitleButtons);
    EXPECT_EQ(seen.Title, QPoint(TitleStrip(*form)->width() / 2 - TitleLabel(*form)->width() / 2,
                                 TitleStrip(*form)->height() / 2 - TitleLabel(*form)->height() / 2));
    EXPECT_TRUE(seen.PersonFile);
    EXPECT_EQ(seen.Server, "127.0.0.1");
    EXPECT_EQ(seen.Port, "901");
    EXPECT_FALSE(seen.Local);
    // Network mode with the dialog's defaults.
    EXPECT_NE(state, TTCPClient::TState::Idle);
    EXPECT_EQ(link->Host, "127.0.0.1");
    EXPECT_EQ(link->Port, "901");
    EXPECT_EQ(StatusBar(*form)->PanelText(0), "サーバー 127.0.0.1:901 に接続中…");
    EXPECT_EQ(ReadWholeFile(tmp.File("User.dat")), "");
    EXPECT_FALSE(FileExists(tmp.File("Kuralo.ini")));
    EXPECT_TRUE(CloseButton(*form)->isVisibleTo(form));
    EXPECT_TRUE(ClockColumn(*form)->isVisibleTo(form));
    EXPECT_TRUE(MonthView(*form)->ShowRokuyo());

    // Closed without saving: the first write is the exit's.
    form->move(70, 80);
    form->close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Ini(tmp), "[Skin]\r\nPath=Default\r\n[Window]\r\nPos.X=70\r\nPos.Y=80\r\n");
}

TEST_F(Sequences, TheFirstShowPlacesTheWindowBeforeAnythingIsDrawn) {
    Create();
    const int title = TitleLabel(*form)->x(), right = NextMonthButton(*form)->x();
    form->show();  // no event processed yet: nothing painted, no activation
    EXPECT_FALSE(form->Activated());
    EXPECT_NE(TitleLabel(*form)->x(), title);
    EXPECT_EQ(TitleLabel(*form)->x(), TitleStrip(*form)->width() / 2 - TitleLabel(*form)->width() / 2);
    EXPECT_NE(NextMonthButton(*form)->x(), right);
    EXPECT_EQ(NextMonthButton(*form)->x(), MonthCaption(*form)->width() - NextMonthButton(*form)->width());
    EXPECT_EQ(NextDayButton(*form)->x(), MonthCaption(*form)->width() - 2 * NextDayButton(*form)->width());
    for (QWidget* b : {static_cast<QWidget*>(CloseButton(*form)), static_cast<QWidget*>(ShadeButton(*form)),
                       static_cast<QWidget*>(ToolbarToggleButton(*form))})
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    form->hide();
}

// Each step of the activation stands on its own: a person list that cannot
// be written is reported, and the settings, the server link, the fortune and
// the title buttons all still come.
TEST_F(Sequences, AFailingStepIsReportedAndTheNextStepsStillRun) {
    ASSERT_TRUE(ForceDirectories(tmp.File("User.dat")));  // a folder in its place: no file can be written
    CreateWithIni("[NetWork]\r\nServer=127.0.0.1\r\nPort=1\r\nTokei=0\r\nRokuyou=0\r\n");
    script.Press();
    form->Activate();
    TTCPClient* link = &program->Session().Sync().Client();
    const TTCPClient::TState state = link->State();
    link->Close();  // before any event
    ASSERT_EQ(script.Texts().size(), 1);
    EXPECT_TRUE(script.Texts()[0].contains("User.dat")) << script.Texts()[0].toStdString();
    EXPECT_FALSE(MonthView(*form)->ShowRokuyo());  // the settings were read
    EXPECT_TRUE(ClockColumn(*form)->isHidden());
    EXPECT_NE(state, TTCPClient::TState::Idle);  // and the link opened with them
    EXPECT_EQ(link->Port, "1");
    EXPECT_FALSE(FortunePanel(*form)->Caption().isEmpty());
    EXPECT_TRUE(CloseButton(*form)->isVisibleTo(form));
    EXPECT_TRUE(ShadeButton(*form)->isVisibleTo(form));
    EXPECT_TRUE(ToolbarToggleButton(*form)->isVisibleTo(form));
}

TEST_F(Sequences, ActivationRunsOnceAfterTheFirstShow) {
    CreateWithIni(kLocalIni);
    WriteFileAtomic(tmp.File("User.dat"), S(u8"山田\r\n"));
    EXPECT_FALSE(form->Activated());
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return form->Activated(); }));
    EXPECT_EQ(StatusBar(*form)->PanelText(0), "ローカルで利用します。");
    EXPECT_EQ(ReadWholeFile(tmp.File("User.dat")), S(u8"山田\r\n"));  // an existing person list stays
    FortunePanel(*form)->SetCaption("x");
    form->hide();
    form->show();
    form->Activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(FortunePanel(*form)->Caption(), "x");
}

TEST_F(Sequences, AStartWithSettingsTakesThePositionAndEverySetting) {
    CreateWithIni("[NetWork]\r\nServer=srv.example\r\nLocal=1\r\nTokei=0\r\nRokuyou=0\r\nSkin=1\r\nSkinPath=" +
                  S(u8"/tmp/スキン") + "\r\n[Tansyuku]\r\n1=" + S(u8"休暇") + "\r\n[Window]\r\nPos.X=-20\r\nPos.Y=33\r\n");
    form->Activate();
    EXPECT_EQ(script.Log().size(), 0u);
    EXPECT_EQ(form->pos(), QPoint(-20, 33));  // nothing clamps it
    const TSettingsValues& v = program->Settings();
    EXPECT_EQ(v.Server, "srv.example");
    EXPECT_EQ(v.Port, "901");  // missing: the value it had
    EXPECT_TRUE(v.Local);
    EXPECT_FALSE(v.ShowClock);
    EXPECT_FALSE(v.ShowRokuyo);
    EXPECT_TRUE(v.LocalSkin);
    EXPECT_EQ(v.SkinPath, S(u8"/tmp/スキン"));
    EXPECT_EQ(v.ShortcutWords[0], S(u8"休暇"));
    EXPECT_EQ(v.ShortcutWords[1], S(u8"午前半休"));
    // The settings dialog opens on them.
    script.Act([&](QDialog&) {
        EXPECT_EQ(Control<QLineEdit>(Settings(), "ServerEdit")->text(), "srv.example");
        EXPECT_TRUE(Control<QCheckBox>(Settings(), "LocalSkinCheck")->isChecked());
        EXPECT_EQ(Control<QLineEdit>(Settings(), "SkinFolderEdit")->text(), "/tmp/スキン");
        EXPECT_EQ(Control<QLineEdit>(Settings(), "ShortcutEdit1")->text(), "休暇");
    });
    SettingsButton(*form)->click();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_FALSE(MonthView(*form)->ShowRokuyo());
    EXPECT_EQ(StatusBar(*form)->PanelText(0), "ローカルで利用します。");
    EXPECT_EQ(program->Session().Sync().Client().State(), TTCPClient::TState::Idle);
    // The clock column is hidden and the list widens into its place; the
    // fortune is drawn all the same.
    EXPECT_TRUE(ClockColumn(*form)->isHidden());
    Realign(BodyPanel(*form));
    EXPECT_EQ(ListPanel(*form)->geometry().right(), BodyPanel(*form)->width() - 1);
    EXPECT_FALSE(FortunePanel(*form)->Caption().isEmpty());
}

TEST_F(Sequences, CloseWritesSkinAndPositionAndTheNextStartUsesThem) {
    CreateWithIni(kLocalIni);
    form->Activate();
    form->move(50, 60);
    form->ToggleShade();  // rolled up to the title
    ASSERT_EQ(form->height(), 23);
    // Another skin, applied during the run.
    SkinFixture::WriteSkin(tmp.Path(), "Night", 2);
    Control<QComboBox>(program->SkinDialog(), "SkinNameBox")->setEditText("Night");
    program->SkinDialog().ApplySkin();
    ASSERT_EQ(program->Skins().Current().Name, "Night");
    form->close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Ini(tmp), "[NetWork]\r\nLocal=1\r\n[Skin]\r\nPath=Night\r\n[Window]\r\nPos.X=50\r\nPos.Y=60\r\n");

    Create();
    form->Activate();
    EXPECT_EQ(form->pos(), QPoint(50, 60));
    EXPECT_EQ(form->height(), 423);  // the full window, not the rolled-up one
}

TEST_F(Sequences, TheTrayExitWritesTwiceWithTheSameResultAsOneClose) {
    TempFolder other;
    std::string written[2];
    for (int way = 0; way < 2; ++way) {
        const TempFolder& folder = way ? other : tmp;
        WriteFileAtomic(folder.File("Kuralo.ini"), kLocalIni);
        Create(&folder);
        form->Activate();
        form->move(12, 34);
        SkinFixture::WriteSkin(folder.Path(), "Spring", 1);
        Control<QComboBox>(program->SkinDialog(), "SkinNameBox")->setEditText("Spring");
        program->SkinDialog().ApplySkin();
        if (way == 0)
            TrayExitAction(*form)->trigger();
        else
            form->close();
        EXPECT_EQ(closed, 1);
        written[way] = Ini(folder);
    }
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(TIniGT(tmp.File("Kuralo.ini")).ReadInteger("Window", "Pos.Y", 0), 34);
}

TEST_F(Sequences, AFailedWriteAtExitIsShownAndTheProgramStillEnds) {
    for (bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "exit" : "close");
        CreateWithIni(kLocalIni);
        form->Activate();
        ASSERT_EQ(::chmod(tmp.File("Kuralo.ini").c_str(), 0444), 0);
        const auto shown = script.Log().size();
        script.Press();
        if (byExit)
            TrayExitAction(*form)->trigger();
        else
            form->close();
        EXPECT_EQ(closed, 1);
        // One error box, even when the exit command writes first.
        ASSERT_EQ(script.Log().size(), shown + 1);
        EXPECT_EQ(script.Log().back().Text, QString::fromStdString(tmp.File("Kuralo.ini") + " に書き込めません"));
        EXPECT_EQ(Ini(tmp), kLocalIni);
        ::chmod(tmp.File("Kuralo.ini").c_str(), 0644);
    }
}

TEST_F(Sequences, TheFortunePanelShowsTheWordAndOneRowOfTheMessage) {
    CreateWithIni(kLocalIni);
    form->Activate();
    TFortune expected;
    EXPECT_EQ(FortunePanel(*form)->Caption().toStdString(), expected.DrawWord());
    // Colour, item and sentence of one row.
    expected.Randomize(TFortuneDraw::Message);
    const uint32_t row = expected.Random(15);
    script.Press();
    QTest::mouseDClick(FortunePanel(*form), Qt::LeftButton, {}, QPoint(40, 60));
    ASSERT_EQ(script.Texts().size(), 1);
    // One line break between lines, not the message's LF CR (an empty line each).
    std::string shown = FortuneMessage(row, row, row);
    for (std::size_t at; (at = shown.find("\n\r")) != std::string::npos;) shown.erase(at + 1, 1);
    EXPECT_EQ(script.Texts()[0].toStdString(), shown);
    EXPECT_EQ(script.Texts()[0].count('\n'), 5);
    // Its header has no double click of its own.
    QTest::mouseDClick(FortuneCaption(*form), Qt::LeftButton, {}, QPoint(40, 8));
    EXPECT_EQ(script.Texts().size(), 1);
}

// One person sees the same fortune at every start of a day, and the next
// day's once midnight has passed.
TEST_F(Sequences, TheFortuneIsTheDaysForOnePerson) {
    using namespace std::chrono;
    // Hours of local time from the midnight that begins 2001-04-11.
    const auto at = [](int hour) { return LocalTime(2001, 4, 11, hour); };
    auto now = std::make_shared<std::atomic<system_clock::time_point>>(at(0));
    SetClock([now] { return now->load(); });
    const auto start = [&] {
        program.reset();
        CreateWithIni(kLocalIni);
        form->Fortune().User = "yamada";
        form->Activate();
        script.Press();
        QTest::mouseDClick(FortunePanel(*form), Qt::LeftButton, {}, QPoint(40, 60));
        return std::pair(FortunePanel(*form)->Caption(), script.Texts().last());
    };
    const auto first = start();
    now->store(at(23) + minutes(59));
    EXPECT_EQ(start(), first) << "a start late in the day";

    // The first later day with another word for yamada, at its midnight.
    TFortune other;
    other.User = "yamada";
    for (int day = 1; other.DrawWord() == first.first.toStdString(); ++day) now->store(at(24 * day));
    const std::string next = other.DrawWord();
    QSignalSpy fired(TodayTimer(*form), &QTimer::timeout);
    TodayTimer(*form)->start(0);
    ASSERT_TRUE(fired.wait());
    EXPECT_EQ(FortunePanel(*form)->Caption().toStdString(), next);
}

TEST_F(Sequences, AScheduleLineThatDoesNotReadIsReportedAndNeverLost) {
    const std::string a = MakeEntryLine(2001, 4, 5, "A"), bad = "2001,2001,04,xx,,,[bad]",
                      b = MakeEntryLine(2001, 4, 20, "B"), c = MakeEntryLine(2001, 4, 25, "C");
    WriteFileAtomic(tmp.File("yotei.dat"), a + "\r\n" + bad + "\r\n" + b + "\r\n");
    CreateWithIni(kLocalIni);
    script.Press();
    form->Activate();
    ASSERT_EQ(script.Texts().size(), 1);
    EXPECT_TRUE(script.Texts()[0].startsWith("yotei.dat の 2 行目を読めません（'xx' は整数ではありません）"))
        << script.Texts()[0].toStdString();
    auto views = [&] { return CalendarViews(); };
    EXPECT_EQ(views(), std::vector<std::string>(3, a + "\r\n" + bad + "\r\n" + b + "\r\n"));
    EXPECT_EQ(ScheduleList(*form)->Count(), 3);
    // The calendars show every line but the bad one, all three of them.
    for (TCustomCalendarEx* view : std::initializer_list<TCustomCalendarEx*>{
             MonthView(*form), WeekView(*form), DayView(*form)}) {
        EXPECT_TRUE(view->GetDayKinds(2001, 4, 5) & dkSpecialDay) << view->objectName().toStdString();
        EXPECT_TRUE(view->GetDayKinds(2001, 4, 20) & dkSpecialDay) << view->objectName().toStdString();
    }

    // Later changes keep every line, in the views, the list and the file.
    program->Session().Store().Add(c);
    program->Session().Document().Save();
    EXPECT_EQ(ReadWholeFile(tmp.File("yotei.dat")), a + "\r\n" + bad + "\r\n" + b + "\r\n" + c + "\r\n");
    EXPECT_EQ(ScheduleList(*form)->Count(), 4);
    ASSERT_TRUE(program->Session().Store().RemoveListLine(ScheduleList(*form)->Strings(0)));  // A
    program->Session().Document().Save();
    const std::string rest = bad + "\r\n" + b + "\r\n" + c + "\r\n";
    EXPECT_EQ(ReadWholeFile(tmp.File("yotei.dat")), rest);
    EXPECT_EQ(views(), std::vector<std::string>(3, rest));
    EXPECT_EQ(ScheduleList(*form)->Count(), 3);
    EXPECT_EQ(script.Texts().size(), 1);  // reported once, at the start
}

}  // namespace

TEST_F(Sequences, HolidayDatReplacesTheBuiltInHolidaysAndNamesItsBadLine) {
    const std::string office = S(u8",,12,28,,,仕事納め"), bad = S(u8",,12,x,,,壊れた行"),
                      newYear = S(u8",,1,1,,,元日");
    WriteFileAtomic(tmp.File("Holiday.dat"), office + "\r\n" + bad + "\r\n" + newYear + "\r\n");
    CreateWithIni(kLocalIni);
    script.Press();
    form->Activate();
    ASSERT_EQ(script.Texts().size(), 1);
    EXPECT_TRUE(script.Texts()[0].startsWith("Holiday.dat の 2 行目を読めません（'x' は整数ではありません）"))
        << script.Texts()[0].toStdString();
    for (TCustomCalendarEx* view : std::initializer_list<TCustomCalendarEx*>{
             MonthView(*form), WeekView(*form), DayView(*form)}) {
        const std::string name = view->objectName().toStdString();
        EXPECT_EQ(&view->Holidays(), &program->Holidays()) << name << ": the program's one calendar";
        EXPECT_EQ(view->Holidays().Lines(), (std::vector<std::string>{office, newYear})) << name;
        EXPECT_TRUE(view->GetDayKinds(2001, 12, 28) & dkHoliday) << name;
        // The line after the bad one applies too; the built-in days do not.
        EXPECT_TRUE(view->GetDayKinds(2001, 1, 1) & dkHoliday) << name;
        EXPECT_FALSE(view->GetDayKinds(2001, 11, 23) & dkHoliday) << name;
    }
    // The date pickers' months mark the same days.
    for (QDateEdit* picker :
         {Control<QDateEdit>(program->EntryDialog(), "DatePicker"), DatePicker(program->JumpDialog())}) {
        QCalendarWidget* month = picker->calendarWidget();
        month->setCurrentPage(2001, 12);
        EXPECT_EQ(month->dateTextFormat(QDate(2001, 12, 28)).foreground().color(), QColor(Qt::red));
        month->setCurrentPage(2001, 11);
        EXPECT_FALSE(month->dateTextFormat().contains(QDate(2001, 11, 23)));
    }
    // Reported once: a second activation says nothing.
    form->Activate();
    EXPECT_EQ(script.Texts().size(), 1);
}

TEST_F(Sequences, WithoutHolidayDatTheViewsHoldTheBuiltInHolidays) {
    CreateWithIni(kLocalIni);
    form->Activate();
    EXPECT_EQ(program->Holidays().Lines(), DefaultHolidayLines());
    for (TCustomCalendarEx* view : std::initializer_list<TCustomCalendarEx*>{
             MonthView(*form), WeekView(*form), DayView(*form)})
        EXPECT_EQ(&view->Holidays(), &program->Holidays()) << view->objectName().toStdString();
    EXPECT_EQ(script.Texts().size(), 0);
}
