#pragma once
// A program in a temporary folder with the clock on 2001-04-11, given its
// yotei.dat, User.dat and Kuralo.ini before it starts, its main window
// activated and a dialog script in force; with helpers that act in the entry
// dialog as a user would.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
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
#include "platform/widgets/Controls.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/SjisQt.h"
#include "net/TCPClient.h"
#include "platform/widgets/Toolbar97.h"
#include "schedule/EntryDialog.h"
#include "settings/SettingsDialog.h"
#include "tests/FindControl.h"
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
        entry = &program->EntryDialog();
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
    QString Picked() const { return DatePicker()->date().toString(Qt::ISODate); }

    // The dialog as the user meets it: shown and active.
    void Activate() {
        entry->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
    }
    // Sets the person box, the content box and the date picker.
    void Fill(const QString& person, const QString& content, QDate date = QDate(2001, 4, 5)) {
        PersonBox()->setEditText(person);
        ContentEdit()->setText(content);
        DatePicker()->setDate(date);
    }
    void Apply() { QTest::mouseClick(ApplyButton(), Qt::LeftButton, {}, QPoint(30, 10)); }

    // The entry dialog's controls.
    QComboBox* PersonBox() const { return Control<QComboBox>(*entry, "PersonBox"); }
    QLineEdit* ContentEdit() const { return Control<QLineEdit>(*entry, "ContentEdit"); }
    QDateEdit* DatePicker() const { return Control<QDateEdit>(*entry, "DatePicker"); }
    TRgnBtn* ApplyButton() const { return Control<TRgnBtn>(*entry, "ApplyButton"); }
    TLabel* ApplyCaption() const { return Control<TLabel>(*entry, "ApplyCaption"); }
    TRgnBtn* CloseButton() const { return Control<TRgnBtn>(*entry, "CloseButton"); }
    TRgnBtn* ShortcutButton(int n) const {
        return Control<TRgnBtn>(*entry, ("ShortcutButton" + std::to_string(n)).c_str());
    }
    QAction* DeletePerson() const { return Control<QAction>(*entry, "DeletePerson"); }

    TEntryDialog* entry = nullptr;
};
