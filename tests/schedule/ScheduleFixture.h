#pragma once
// A program in a temporary folder with the clock on 2001-04-11, given its
// yotei.dat, User.dat and Kuralo.ini before it starts, its main window
// activated and a dialog script in force; with helpers that act in the entry
// dialog as a user would.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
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
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/SjisQt.h"
#include "net/TCPClient.h"
#include "platform/widgets/Toolbar97.h"
#include "schedule/Form2.h"
#include "settings/Form5.h"
#include "tests/ProgramHarness.h"
#include "tests/TestUtil.h"

inline const char* const kLocalIni = "[NetWork]\r\nLocal=1\r\n";

struct ScheduleFixture : ProgramHarness {
    // Writes the files (yotei.dat only when given) and starts the program.
    void Start(const std::string& yotei, const std::string& users, const std::string& ini = kLocalIni) {
        if (!yotei.empty()) WriteFile("yotei.dat", yotei);
        WriteFile("User.dat", users);
        WriteFile("Kuralo.ini", ini);
        Create();
        entry = &program->Form2();
        form->Activate();  // reads the settings; in network mode, connects
    }
    void TearDown() override { ExpectNoUnscriptedTexts(); }
    std::vector<std::string> List() const { return ScheduleList(*form)->Lines(); }
    std::string Store() const { return program->Session().Store().Text(); }
    // The three views read the store's rules, and the list shows its list lines.
    void ExpectViewsEqual() const {
        EXPECT_EQ(MonthView(*form)->SpecialDayIndex(), &program->Session().Store().Rules());
        EXPECT_EQ(WeekView(*form)->SpecialDayIndex(), &program->Session().Store().Rules());
        EXPECT_EQ(DayView(*form)->SpecialDayIndex(), &program->Session().Store().Rules());
        EXPECT_EQ(List(), program->Session().Store().ListLines());
    }
    QString Picked() const { return entry->DateTimePicker1->date().toString(Qt::ISODate); }

    // The dialog as the user meets it: shown and active.
    void Activate() {
        entry->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
    }
    // Sets the person box, the content box and the date picker.
    void Fill(const QString& person, const QString& content, QDate date = QDate(2001, 4, 5)) {
        entry->ComboBox1->setEditText(person);
        entry->Edit1->setText(content);
        entry->DateTimePicker1->setDate(date);
    }
    void Apply() { QTest::mouseClick(entry->Button1, Qt::LeftButton, {}, QPoint(30, 10)); }

    TForm2* entry = nullptr;
};
