/*
 * Jump dialog: the user picks a date in a date picker, and ｼﾞｬﾝﾌﾟ or Enter moves the main window's
 * month view to that date's day number and accepts, while ｷｬﾝｾﾙ or Escape rejects. The event
 * filter catches key presses meant for the picker and turns them into the codes 13 and 27 for the
 * key handler. The skin calls set the wallpaper, the two region buttons and the colour of their
 * captions.
 */
#include "app/Form3.h"

#include <QKeyEvent>

#include "app/Form1.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "platform/base/DayNumber.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/RgnBtn.h"

TForm3::TForm3(TProgram& program) : FProgram(program) {
    setObjectName(QStringLiteral("Form3"));
    SetupFixedDialog(*this, QStringLiteral("ジャンプ"), 285, 67);

    MDIWallpaper1 = new TMDIWallpaper(this, QStringLiteral("MDIWallpaper1"));

    Label1 = new TLabel(this, QStringLiteral("Label1"), QStringLiteral("ジャンプ先日付は？"));
    Label1->move(8, 8);

    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(8, 32, 186, 20);
    // The picker's earliest date is 1 January of year 100, so earlier dates cannot be shown or
    // picked.
    SetupDatePicker(*DateTimePicker1, QDate(100, 1, 1));
    DateTimePicker1->installEventFilter(this);

    // The label passed with each button is its caption, which PutSkinColours colours later.
    Button1 = MakePushButton(this, QStringLiteral("Button1"), 216, 8, Label3, QStringLiteral("Label3"),
                             QStringLiteral("ｼﾞｬﾝﾌﾟ"));
    Button2 = MakePushButton(this, QStringLiteral("Button2"), 216, 40, Label2, QStringLiteral("Label2"),
                             QStringLiteral("ｷｬﾝｾﾙ"));
    connect(Button1, &TRgnBtn::clicked, this, &TForm3::Button1Click);
    connect(Button2, &TRgnBtn::clicked, this, &TForm3::Button2Click);
}

TCivilDate TForm3::PickedDate() const { return DatePickerValue(*DateTimePicker1); }

// Dates before year 100 show as the picker's first day.
void TForm3::SetPickedDate(const TCivilDate& value) { SetDatePickerValue(*DateTimePicker1, value); }

void TForm3::Button1Click() {
    // Only the month view is set here; the dialog does not touch the other views.
    FProgram.Form1().MonthlyCalendar1->SetDayNumber(DayNumberFromDate(PickedDate()));
    accept();
}

void TForm3::Button2Click() { reject(); }

void TForm3::DateTimePicker1KeyDown(int& key) {
    if (key == 13)
        Button1Click();
    else if (key == 27)
        Button2Click();
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DateTimePicker1 && event->type() == QEvent::KeyPress) {
        const int qtKey = static_cast<QKeyEvent*>(event)->key();
        // Return and keypad Enter both become 13 and Escape becomes 27; any other key gives 0 and
        // goes on to the picker.
        int key = qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter ? 13 : qtKey == Qt::Key_Escape ? 27 : 0;
        if (key) {
            DateTimePicker1KeyDown(key);
            // The key is consumed, so the picker never sees an Enter or Escape it has already
            // acted on.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::PutSkinPushButtons(const TSkin& skin) {
    PutPush(Button1, skin, false);
    PutPush(Button2, skin, false);
}

void TForm3::PutSkin(const TSkin& skin) {
    MDIWallpaper1->SetPicture(skin.Wall);
    PutSkinPushButtons(skin);
}

// The title colour is ignored; only the two button captions take the caption colour.
void TForm3::PutSkinColours(TColor, TColor caption) {
    for (TLabel* label : {Label2, Label3}) label->SetFontColor(ColorToQColor(caption));
}
