#pragma once
// The jump dialog: pick a date and the month view goes there.
#include <QDateEdit>
#include <QDialog>
#include <functional>

#include "platform/base/DayNumber.h"
#include "platform/widgets/Skin.h"

class TLabel;
class TMDIWallpaper;
class TProgram;
class TRgnBtn;

class TJumpDialog : public QDialog, public TSkinnedWindow {
    Q_OBJECT
public:
    explicit TJumpDialog(TProgram& program);

    // ---- the skin: the background, ｼﾞｬﾝﾌﾟ and ｷｬﾝｾﾙ, their captions ----
    void PutSkinPushButtons(const TSkin& skin) override;
    void PutSkin(const TSkin& skin) override;
    void PutSkinColours(TColor title, TColor caption) override;

    TProgram& Program() const { return FProgram; }

    // The picker's date as written.
    TCivilDate PickedDate() const;
    // Shows a date as written in the picker (kept within its range).
    void SetPickedDate(const TCivilDate& value);
    // The picker's drop-down month marks the days isHoliday tells.
    void MarkHolidays(std::function<bool(const QDate&)> isHoliday);

    // Jump: the month view takes the picked date; the dialog closes.
    void Jump();
    // Cancel: the dialog closes without a change.
    void Cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Enter jumps, Escape cancels.
    void PickerKeyDown(int& key);

    TLabel* PromptLabel;         // ジャンプ先日付は？
    QDateEdit* DatePicker;
    TRgnBtn* JumpButton;         // ｼﾞｬﾝﾌﾟ
    TLabel* JumpCaption;
    TRgnBtn* CancelButton;       // ｷｬﾝｾﾙ
    TLabel* CancelCaption;
    TMDIWallpaper* Wallpaper;
    TProgram& FProgram;
};
