#pragma once
// The schedule entry dialog: who (the person box), what (the content box,
// typed or set by a shortcut button) and when (the date picker). "反映"
// checks the text and closes; the dialog's value is then a draft (Draft()),
// which the caller makes into an edit of the schedule. Created once at
// start-up by the program and shown modally, as the same object, as often as
// needed.
//
// It opens for a new entry or to modify one; either way it can be left
// without a change ("終了", Escape, the close box). It never throws away what
// was typed: half-width commas and blanks become full-width as they are
// typed, and what an entry still cannot hold is pointed at, the text kept.
#include <QDialog>

#include "platform/base/DayNumber.h"
#include "platform/widgets/Skin.h"
#include "schedule/ScheduleEdit.h"
#include <array>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class TLabel;
class TMDIWallpaper;
class TRgnBtn;

// What the entry dialog needs of the program: the person list's file and
// the shortcut texts of the settings.
class TEntryDialogHost {
public:
    virtual ~TEntryDialogHost() = default;
    // A file of the program folder (User.dat).
    virtual std::string FileName(std::string_view name) const = 0;
    // Shortcut text n (1 … 6), code page 932.
    virtual std::string ShortcutText(int n) const = 0;
};

class TEntryDialog : public QDialog, public TSkinnedWindow {
    Q_OBJECT
public:
    explicit TEntryDialog(TEntryDialogHost& host);

    // ---- the skin: the background, 反映 and 終了 (with its disabled image), the captions ----
    void PutSkinPushButtons(const TSkin& skin) override;
    void PutSkin(const TSkin& skin) override;
    void PutSkinColours(TColor title, TColor caption) override;

    // ---- the person list (User.dat in the program folder) ----
    // The names of the person box, as code page 932 bytes.
    std::vector<std::string> PersonList() const;
    // Replaces the names by the lines of User.dat; raises EFOpenError when
    // it cannot be read, leaving the names as they were. The box's text stays.
    void LoadPersonList();
    // Writes the names to User.dat (whole file, CR LF, atomic).
    void SavePersonList() const;
    // The first name of the list as it stands, or an empty text.
    QString FirstPerson() const;

    // ---- start values and the value ----
    // A new entry ("予定入力") with a person, no content, on a day (as
    // written).
    void StartNewEntry(const QString& person, const TCivilDate& date);
    // A modify ("予定修正") of an entry's text (code page 932), on its day:
    // a name of User.dat that begins the text goes into the person box.
    void StartModify(const std::string& text, const TCivilDate& date);
    // What was applied: the person and content boxes and the day.
    TEntryDraft Draft() const;
    // The picker's date as written; setting keeps it within the picker's
    // range (years of four digits).
    TCivilDate PickedDate() const;
    void SetPickedDate(const TCivilDate& value);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Apply: check the text; when an entry line can hold it, close (accepted).
    void ApplyEntry();
    // Content := shortcut word n (1 … 6), read from the settings now.
    void PickShortcutWord(int n);
    // Each showing: shortcut hints, the person list from User.dat, focus on
    // the person box.
    void PrepareShowing();
    // Close, in new-entry mode only.
    void Leave();
    // A name picked from the drop-down list moves to the top.
    void PickPerson(int index);
    // Leaving the person box: a new name joins the list and User.dat.
    void AddTypedPerson();
    // Removes the selected name from the list (written with the next save).
    void DeletePerson();
    // Half-width commas and blanks in a box become full-width, the cursor
    // where it was, and the user is told so beside the box.
    void KeepWritable(QLineEdit* box);
    // Points at part of a box's text (selected, focused) and says why.
    void PointAt(QLineEdit* box, int from, int length, const QString& message);
    // The shortcut word n (1 … 6) of the settings.
    QString ShortcutText(int n) const;

    TEntryDialogHost& FHost;

    TMDIWallpaper* Wallpaper;
    TLabel* PersonLabel;                      // 人
    QComboBox* PersonBox;                     // the person box: working copy of User.dat
    QMenu* PersonMenu;                        //   its popup menu
    QAction* DeletePersonAction;              //     削除(&D)
    TLabel* ShortcutLabel;                    // 短縮
    std::array<TRgnBtn*, 6> ShortcutButtons;  // shortcut words 1 … 6
    TLabel* ContentLabel;                     // 内容
    QLineEdit* ContentEdit;                   // the content box
    TLabel* DateLabel;                        // 予定日付
    QDateEdit* DatePicker;
    TRgnBtn* ApplyButton;                     // 反映
    TLabel* ApplyCaption;
    TRgnBtn* CloseButton;                     // 終了 (disabled image push1c)
    TLabel* CloseCaption;
};
