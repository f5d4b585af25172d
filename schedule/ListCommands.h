#pragma once
// The list commands: new entry, modify, delete, import and jump to an
// entry's date. Each change is one edit handed to whoever holds the
// schedule (TScheduleEditor), from the entry dialog's draft or the list's
// selected line; what the commands need of the window that shows the list
// is the narrow TListWindow.
#include <cstdint>
#include <functional>
#include <string>

#include "schedule/ScheduleEdit.h"

class QString;
class QWidget;
class TEntryDialog;

class TListWindow {
public:
    virtual ~TListWindow() = default;
    // The selected list position, or -1.
    virtual int SelectedLine() const = 0;
    // The month view's day (a day number), and all views to a day.
    virtual int32_t ShownDay() const = 0;
    virtual void ShowDay(int32_t day) = 0;
    // The status bar's text.
    virtual void ShowStatus(const QString& text) = 0;
    // The window the commands' own dialogs open over.
    virtual QWidget* DialogParent() = 0;
};

class TListCommands {
public:
    TListCommands(TScheduleEditor& editor, TListWindow& window, TEntryDialog& entry)
        : FEditor(editor), FWindow(window), FEntry(entry) {}

    // New entry on the shown day.
    void NewEntry();
    // Modify the selected entry: one edit, the old line for the new one.
    // The dialog can be left without a change.
    void Modify();
    // Delete the selected entry.
    void Delete();
    // Adds the all-day events of an .ics file the user picks, after a
    // preview: one edit for all of them.
    void Import();
    // All views to the selected entry's date.
    void JumpToSelected();
    // Takes the user's last edit back, or makes the last one taken back
    // again; refused with the reason when the schedule has changed since.
    void Undo();
    void Redo();

private:
    // Whether the schedule can change now; when it cannot, the user is told why.
    bool Editable();
    // Submits; false when the server cannot take it now (the user is told).
    bool Submit(const TScheduleEdit& edit, TScheduleEditor::TOutcome* outcome = nullptr);
    // Shows the entry dialog until its edit is taken or the dialog is left:
    // should the server go away while it is open, the dialog comes back with
    // everything typed.
    void EditInDialog(const std::function<TScheduleEdit(const TEntryDraft&)>& editOf);
    void TakeStep(bool undo);

    TScheduleEditor& FEditor;
    TListWindow& FWindow;
    TEntryDialog& FEntry;
};
