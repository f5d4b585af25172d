#pragma once
// The list commands: new entry, modify, delete and jump to an entry's date,
// on the schedule store and the entry dialog. What they need of the window
// that shows the list is the narrow TListWindow.
#include <cstdint>
#include <string>

class TForm2;
class TScheduleStore;

class TListWindow {
public:
    virtual ~TListWindow() = default;
    // The selected list position, or -1.
    virtual int SelectedLine() const = 0;
    // The month view's day (Julian day number), and all views to a day.
    virtual int32_t ShownDay() const = 0;
    virtual void ShowDay(int32_t julius) = 0;
    // Local work (no server): changes are made and saved here.
    virtual bool LocalMode() const = 0;
    virtual void SaveSchedule() = 0;
    // Network work: the delete goes to the server, which echoes it back.
    virtual void SendDelete(int position, const std::string& entryLine) = 0;
    // Network work: whether a change can go to the server now; when it
    // cannot, the window has told the user why.
    virtual bool ChangesAllowed() = 0;
    // The server keeps the schedule: a modify goes to it as one replace,
    // and the entry stays in the store until the server's change comes.
    virtual bool ServerKeepsSchedule() const = 0;
};

class TListCommands {
public:
    TListCommands(TScheduleStore& store, TListWindow& window, TForm2& entry)
        : FStore(store), FWindow(window), FEntry(entry) {}

    // New entry on the shown day.
    void NewEntry();
    // Modify the selected entry: it leaves the store at once, the dialog
    // puts the new version in.
    void Modify();
    // Delete the selected entry (locally, or through the server).
    void Delete();
    // All views to the selected entry's date.
    void JumpToSelected();

private:
    TScheduleStore& FStore;
    TListWindow& FWindow;
    TForm2& FEntry;
};
