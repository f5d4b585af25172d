#pragma once
// A program in a temporary folder with the clock fixed on 2001-04-11, its
// main window created and activated, and a dialog script in force. Its
// settings file says "work locally", so the activation opens no dialog and no
// connection.
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/base/DateTime.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Files.h"
#include "platform/widgets/IconTray.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/Toolbar97.h"
#include "tests/ProgramHarness.h"
#include "tests/TestUtil.h"

struct MainWindowFixture : ProgramHarness {
    MainWindowFixture() {
        WriteFile("Kuralo.ini", "[NetWork]\r\nLocal=1\r\n");
        Create();
        form->Activate();
    }
    ~MainWindowFixture() override {
        program.reset();
        TIconTray::SetAvailableForTesting({});
    }

    // Where all three views are, as y-m-d.
    std::string Views() const {
        auto ymd = [](TCustomCalendarEx* c) {
            return std::to_string(c->Year()) + "-" + std::to_string(c->Month()) + "-" + std::to_string(c->Day());
        };
        return ymd(MonthView(*form)) + " " + ymd(WeekView(*form)) + " " + ymd(DayView(*form));
    }
    static std::string Same(const std::string& ymd) { return ymd + " " + ymd + " " + ymd; }
    QString Caption() const { return MonthCaption(*form)->Caption(); }
};
