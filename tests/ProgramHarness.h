#pragma once
// One whole program for a test: its own temporary program folder with the
// files it should find, the clock fixed (2001-04-11 12:00 unless told), and a
// dialog script in force. The program is made when the test asks, once its
// files are written, and goes before the clock is given back.
#include <QStringList>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/base/DateTime.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Files.h"
#include "net/ServerLink.h"
#include "session/ScheduleSession.h"
#include "tests/TestUtil.h"
#include "tests/WindowControls.h"

inline std::chrono::system_clock::time_point HarnessNoon(std::chrono::milliseconds past = {}) {
    using namespace std::chrono;
    return system_clock::time_point(sys_days(year(2001) / 4 / 11) + hours(12) + past);
}

struct ProgramHarness : ::testing::Test {
    explicit ProgramHarness(std::chrono::system_clock::time_point now = HarnessNoon()) {
        SetClock([now] { return now; });
    }
    ~ProgramHarness() override {
        program.reset();
        SetClock({});
    }

    // The program in the test's folder (or another one), not yet activated.
    TProgram& Create(const TempFolder* folder = nullptr) {
        program = std::make_unique<TProgram>((folder ? folder : &tmp)->Path());
        form = &program->MainWindow();
        return *program;
    }

    // A file of the test's folder, written whole (atomically) or read whole.
    void WriteFile(const std::string& name, const std::string& bytes) const { WriteFileAtomic(tmp.File(name), bytes); }
    std::string File(const std::string& name) const { return ReadWholeFile(tmp.File(name)); }
    // What each calendar of the main window reads: the store's text when it
    // reads the store's rules, else its own list.
    std::vector<std::string> CalendarViews() const {
        std::vector<std::string> views;
        for (TCustomCalendarEx* c : std::initializer_list<TCustomCalendarEx*>{
                 MonthView(*form), WeekView(*form), DayView(*form)})
            views.push_back(c->SpecialDayIndex() == &program->Session().Store().Rules() ? program->Session().Store().Text()
                                                                         : "own list: " + c->SpecialDayList().Text());
        return views;
    }
    // Every text a dialog showed that no step of the script expected.
    void ExpectNoUnscriptedTexts() const {
        EXPECT_TRUE(script.UnscriptedTexts.isEmpty()) << script.UnscriptedTexts.join('|').toStdString();
    }

    TempFolder tmp;
    TDialogScript script;
    std::unique_ptr<TProgram> program;
    TMainWindow* form = nullptr;
};
