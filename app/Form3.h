#pragma once
// The jump dialog: pick a date and the month view goes there.
#include <QDateEdit>
#include <QDialog>

#include "platform/base/DayNumber.h"
#include "platform/widgets/Skin.h"

class TLabel;
class TMDIWallpaper;
class TProgram;
class TRgnBtn;

class TForm3 : public QDialog, public TSkinnedWindow {
    Q_OBJECT
public:
    explicit TForm3(TProgram& program);

    // ---- the skin: the background, ｼﾞｬﾝﾌﾟ and ｷｬﾝｾﾙ, their captions ----
    void PutSkinPushButtons(const TSkin& skin) override;
    void PutSkin(const TSkin& skin) override;
    void PutSkinColours(TColor title, TColor caption) override;

    TProgram& Program() const { return FProgram; }

    TLabel* Label1;
    QDateEdit* DateTimePicker1;
    TRgnBtn* Button1;  // ｼﾞｬﾝﾌﾟ
    TLabel* Label3;
    TRgnBtn* Button2;  // ｷｬﾝｾﾙ
    TLabel* Label2;
    TMDIWallpaper* MDIWallpaper1;

    // The picker's date as written.
    TCivilDate PickedDate() const;
    // Shows a date as written in the picker (kept within its range).
    void SetPickedDate(const TCivilDate& value);

    // Jump: the month view takes the picked date; the dialog closes.
    void Button1Click();
    // Cancel: the dialog closes without a change.
    void Button2Click();
    // Enter jumps, Escape cancels.
    void DateTimePicker1KeyDown(int& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TProgram& FProgram;
};
