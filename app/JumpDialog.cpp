/*
 * A small fixed-size dialog with a date picker and two skinned buttons that moves the main
 * window's month view. Jump turns the picked calendar date into a day number, hands it to the main
 * window's GoToDay and accepts the dialog; Cancel rejects it. Enter and Escape pressed in the
 * picker are caught by eventFilter, mapped to the codes 13 and 27 and sent to PickerKeyDown, which
 * calls Jump or Cancel. The skin methods repaint the wallpaper, both buttons and their caption
 * colours.
 */
#include "app/JumpDialog.h"

#include <QKeyEvent>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/base/DayNumber.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/RgnBtn.h"

TJumpDialog::TJumpDialog(TProgram& program) : FProgram(program) {
    setObjectName(QStringLiteral("JumpDialog"));
    SetupFixedDialog(*this, QStringLiteral("ジャンプ"), 285, 67);

    Wallpaper = new TMDIWallpaper(this, QStringLiteral("Wallpaper"));

    PromptLabel = new TLabel(this, QStringLiteral("PromptLabel"), QStringLiteral("ジャンプ先日付は？"));
    PromptLabel->move(8, 8);

    DatePicker = new QDateEdit(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setGeometry(8, 32, 186, 20);
    // The picker's earliest date is 1 January of year 100; SetPickedDate keeps earlier dates
    // within this range.
    SetupDatePicker(*DatePicker, QDate(100, 1, 1));
    // The filter sees key presses before the picker, so Enter and Escape can be taken away from
    // it.
    DatePicker->installEventFilter(this);

    // The skin's push-button pictures; a bad one is reported under the
    // button's name, Button1 or Button2.
    JumpButton = MakePushButton(this, QStringLiteral("Button1"), 216, 8, JumpCaption, QStringLiteral("JumpCaption"),
                                QStringLiteral("ｼﾞｬﾝﾌﾟ"));
    CancelButton = MakePushButton(this, QStringLiteral("Button2"), 216, 40, CancelCaption,
                                  QStringLiteral("CancelCaption"), QStringLiteral("ｷｬﾝｾﾙ"));
    connect(JumpButton, &TRgnBtn::clicked, this, &TJumpDialog::Jump);
    connect(CancelButton, &TRgnBtn::clicked, this, &TJumpDialog::Cancel);
}

TCivilDate TJumpDialog::PickedDate() const { return DatePickerValue(*DatePicker); }

// Dates before year 100 show as the picker's first day.
void TJumpDialog::SetPickedDate(const TCivilDate& value) { SetDatePickerValue(*DatePicker, value); }

void TJumpDialog::MarkHolidays(std::function<bool(const QDate&)> isHoliday) {
    SetDatePickerHolidays(*DatePicker, std::move(isHoliday));
}

void TJumpDialog::Jump() {
    // Only the month view is set here; OpenJumpDialog updates the month caption once the modal
    // dialog returns.
    FProgram.MainWindow().GoToDay(DayNumberFromDate(PickedDate()));
    accept();
}

void TJumpDialog::Cancel() { reject(); }

void TJumpDialog::PickerKeyDown(int& key) {
    if (key == 13)
        Jump();
    else if (key == 27)
        Cancel();
}

bool TJumpDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DatePicker && event->type() == QEvent::KeyPress) {
        const int qtKey = static_cast<QKeyEvent*>(event)->key();
        // Return and keypad Enter both become 13 and Escape 27; every other key gives 0 and goes
        // to the picker as usual.
        int key = qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter ? 13 : qtKey == Qt::Key_Escape ? 27 : 0;
        if (key) {
            PickerKeyDown(key);
            // Consumed, so the key does not also reach the picker or the dialog's default
            // handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TJumpDialog::PutSkinPushButtons(const TSkin& skin) {
    PutPush(JumpButton, skin, false);
    PutPush(CancelButton, skin, false);
}

void TJumpDialog::PutSkin(const TSkin& skin) {
    Wallpaper->SetPicture(skin.Wall);
    PutSkinPushButtons(skin);
}

void TJumpDialog::PutSkinColours(TColor, TColor caption) {
    // Only the caption colour is used; the title colour is ignored in this dialog.
    for (TLabel* label : {CancelCaption, JumpCaption}) label->SetFontColor(ColorToQColor(caption));
}
