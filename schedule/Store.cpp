// The schedule store on the main window: the window's TScheduleStore, read by
// the three calendars through its rules and shown by ListBox1.
#include "app/Form1.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/Exception.h"
#include "platform/ProListBox.h"
#include "schedule/EntryLine.h"
#include "settings/Form5.h"

#include <QCheckBox>

namespace {

const char* const kScheduleFile = "yotei.dat";

}  // namespace

void TForm1::ConnectStore() {
    // Each calendar gets the address of the store's own rule index rather than a copy. The store
    // updates that index on every change, and ScheduleChanged tells the calendars to read it
    // again.
    for (TCustomCalendarEx* c : {static_cast<TCustomCalendarEx*>(MonthlyCalendar1),
                                 static_cast<TCustomCalendarEx*>(WeeklyCalendar1),
                                 static_cast<TCustomCalendarEx*>(DailyCalendar1)})
        c->SetSharedSpecialDays(&FStore.Rules());
    ListBox1->SetLines(&FStore);
    FStore.OnChange = [this](const TScheduleChange& change) { ScheduleChanged(change); };
}

// Every change redraws the special days on all three calendars, RulesOnly included. Only the list
// follows the kind: one line in or out at its list position, or a full reload on Reset.
void TForm1::ScheduleChanged(const TScheduleChange& change) {
    MonthlyCalendar1->SpecialDaysChanged();
    WeeklyCalendar1->SpecialDaysChanged();
    DailyCalendar1->SpecialDaysChanged();
    switch (change.Kind) {
    case TScheduleChange::Reset:
        ListBox1->LinesReset();
        break;
    case TScheduleChange::ListInserted:
        ListBox1->LineInserted(change.ListPosition);
        break;
    case TScheduleChange::ListRemoved:
        ListBox1->LineRemoved(change.ListPosition);
        break;
    case TScheduleChange::RulesOnly:
        break;
    }
}

// Both outcomes of the load end up as text in FLoadError. An unreadable line still leaves every
// other line loaded and counted. An Exception from a file that exists but cannot be read leaves
// the store empty.
void TForm1::LoadSchedule() {
    try {
        // This runs while the window is being made: an error waits for its activation.
        if (auto bad = FStore.LoadFromFile(Program().FileName(kScheduleFile)))
            FLoadError = QString::fromStdString(UnreadableLineText(*bad));
    } catch (const Exception& e) {
        FLoadError = QString::fromStdString(e.Message());
    }
}

void TForm1::AddEntryLine(const std::string& entryLine) { FStore.Add(entryLine); }

// The int argument is ignored. The store finds the line by the list line's text alone.
bool TForm1::RemoveByListLine(const std::string& listLine, int) { return FStore.RemoveListLine(listLine); }

bool TForm1::RemoveEntryLine(const std::string& entryLine) { return FStore.RemoveEntryLine(entryLine); }

void TForm1::SaveSchedule() { FStore.SaveToFile(Program().FileName(kScheduleFile)); }

// This is read from the settings window's checkbox on every call, so it follows the box as it is
// now.
bool TForm1::LocalMode() const { return Program().Form5().CheckBox1->isChecked(); }
