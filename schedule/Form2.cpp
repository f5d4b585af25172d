#include "schedule/Form2.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>

#include "platform/widgets/BuiltinImages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/SjisQt.h"
#include "platform/base/Exception.h"
#include "platform/base/StringList.h"
#include "schedule/EntryLine.h"

namespace {

const char* const kPersonFile = "User.dat";

// Each name keeps the bytes it was read with, so that a name code page 932
// cannot show still goes back into User.dat unchanged.
QByteArray NameBytes(const std::string& name) { return QByteArray(name.data(), static_cast<qsizetype>(name.size())); }

TLabel* MakeCaption(QWidget* parent, const char* name, const char* caption, int left, int top) {
    auto* label = new TLabel(parent, QString::fromLatin1(name), QString::fromUtf8(caption));
    label->move(left, top);
    return label;
}

}  // namespace

TForm2::TForm2(TEntryDialogHost& host) : FHost(host) {
    setObjectName(QStringLiteral("Form2"));
    SetupFixedDialog(*this, QStringLiteral("予定入力"), 340, 130);

    MDIWallpaper1 = new TMDIWallpaper(this, QStringLiteral("MDIWallpaper1"));

    Label5 = MakeCaption(this, "Label5", "人", 8, 8);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(8, 24, 121, 20);
    ComboBox1->setEditable(true);
    // The list changes only by the rules below: Enter adds nothing, and no
    // completion fills in a longer name over a shorter one being typed.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr);
    // Nor does a typed name that happens to be in the list count as picked
    // when the typing ends: only a pick from the drop-down list moves a name.
    QObject::disconnect(ComboBox1->lineEdit(), SIGNAL(editingFinished()), ComboBox1, nullptr);
    ComboBox1->installEventFilter(this);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Delete1 = PopupMenu1->addAction(QStringLiteral("削除(&D)"));
    Delete1->setObjectName(QStringLiteral("Delete1"));
    ComboBox1->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ComboBox1->lineEdit(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ComboBox1->lineEdit()->mapToGlobal(at)); });

    Label6 = MakeCaption(this, "Label6", "短縮", 192, 8);
    TRgnBtn** shortcuts[] = {&RgnBtn1, &RgnBtn2, &RgnBtn3, &RgnBtn4, &RgnBtn5, &RgnBtn6};
    for (int n = 1; n <= 6; ++n) {
        auto* b = new TRgnBtn(this, QStringLiteral("RgnBtn%1").arg(n));
        b->setGeometry(192 + 24 * (n - 1), 24, 19, 21);
        const QImage normal = BuiltinImage(QStringLiteral("short%1.png").arg(n));
        b->SetGlyph(1, normal);
        b->SetGlyph(2, BuiltinImage(QStringLiteral("short%1b.png").arg(n)));
        b->SetRgnData(OutlineOfImage(normal));
        b->RefreshRgn();
        connect(b, &TRgnBtn::clicked, this, [this, n] { RgnBtnClick(n); });
        *shortcuts[n - 1] = b;
    }

    Label2 = MakeCaption(this, "Label2", "内容", 8, 48);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 64, 329, 20);
    Edit1->installEventFilter(this);

    Label1 = MakeCaption(this, "Label1", "予定日付", 8, 88);
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(8, 104, 97, 17);
    // Four-digit years only: a list line maps back to its entry by fixed
    // byte positions that assume them.
    SetupDatePicker(*DateTimePicker1, QDate(1000, 1, 1));
    DateTimePicker1->installEventFilter(this);

    Button1 = MakePushButton(this, QStringLiteral("Button1"), 200, 104, Label3, QStringLiteral("Label3"),
                             QStringLiteral("反映"));
    Button2 = MakePushButton(this, QStringLiteral("Button2"), 272, 104, Label4, QStringLiteral("Label4"),
                             QStringLiteral("終了"));

    for (QLineEdit* box : {ComboBox1->lineEdit(), Edit1})
        connect(box, &QLineEdit::textChanged, this, [this, box] { KeepWritable(box); });

    connect(Button1, &TRgnBtn::clicked, this, &TForm2::Button1Click);
    connect(Button2, &TRgnBtn::clicked, this, &TForm2::Button2Click);
    connect(ComboBox1, &QComboBox::activated, this, &TForm2::ComboBox1Click);
    connect(Delete1, &QAction::triggered, this, &TForm2::Delete1Click);
}

// ---- the person list ----

std::vector<std::string> TForm2::PersonList() const {
    std::vector<std::string> names;
    for (int i = 0; i < ComboBox1->count(); ++i) names.push_back(ComboBox1->itemData(i).toByteArray().toStdString());
    return names;
}

void TForm2::LoadPersonList() {
    TStringList lines;
    lines.LoadFromFile(FHost.FileName(kPersonFile));
    const QString text = ComboBox1->currentText();
    ComboBox1->clear();
    for (const std::string& name : lines.Lines()) ComboBox1->addItem(SjisToQString(name), NameBytes(name));
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(text);
}

void TForm2::SavePersonList() const {
    TStringList lines;
    lines.Assign(PersonList());
    lines.SaveToFile(FHost.FileName(kPersonFile));
}

QString TForm2::FirstPerson() const { return ComboBox1->count() > 0 ? ComboBox1->itemText(0) : QString(); }

// ---- start values ----

void TForm2::StartNewEntry(const QString& person, const TCivilDate& date) {
    setWindowTitle(QStringLiteral("予定入力"));
    ComboBox1->setEditText(person);
    Edit1->clear();
    SetPickedDate(date);
}

void TForm2::StartModify(const std::string& text, const TCivilDate& date) {
    setWindowTitle(QStringLiteral("予定修正"));
    // The names as User.dat holds them now (the opening reports a file that
    // cannot be read): the entry's text splits as it was entered.
    try {
        LoadPersonList();
    } catch (const Exception&) {
    }
    const TPersonAndContent split = SplitPersonAndContent(text, PersonList());
    ComboBox1->setEditText(SjisToQString(split.Person));
    Edit1->setText(SjisToQString(split.Content));
    SetPickedDate(date);
}

TEntryDraft TForm2::Draft() const {
    const QDate date = DateTimePicker1->date();
    return {QStringToSjis(ComboBox1->currentText()), QStringToSjis(Edit1->text()), date.year(), date.month(),
            date.day()};
}

TCivilDate TForm2::PickedDate() const { return DatePickerValue(*DateTimePicker1); }

void TForm2::SetPickedDate(const TCivilDate& value) { SetDatePickerValue(*DateTimePicker1, value); }

// ---- the skin ----

void TForm2::PutSkinPushButtons(const TSkin& skin) {
    PutPush(Button1, skin, false);
    PutPush(Button2, skin, true);
}

void TForm2::PutSkin(const TSkin& skin) {
    MDIWallpaper1->SetPicture(skin.Wall);
    PutSkinPushButtons(skin);
}

void TForm2::PutSkinColours(TColor, TColor caption) {
    for (TLabel* label : {Label3, Label4}) label->SetFontColor(ColorToQColor(caption));
}

// ---- handlers ----

void TForm2::FormActivate() {
    for (int n = 1; n <= 6; ++n) ShortcutButton(n)->setToolTip(ShortcutText(n));
    LoadPersonList();
    ComboBox1->setFocus();
}

void TForm2::Button1Click() {
    if (Edit1->text().isEmpty()) {
        ShowMessage(QStringLiteral("内容が記述されてませんよ？"));
        Edit1->setFocus();
        return;
    }
    QLineEdit* const person = ComboBox1->lineEdit();
    for (QLineEdit* box : {person, Edit1}) {
        const std::string text = box->text().toStdString();
        if (const auto at = FirstCharWithoutSjis(text)) {
            const int from = static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(*at)).size());
            const int length = box->text().at(from).isHighSurrogate() ? 2 : 1;
            PointAt(box, from, length,
                    QStringLiteral("「%1」は予定に使えない文字です。ほかの文字に書き換えてください。")
                        .arg(box->text().mid(from, length)));
            return;
        }
    }
    switch (Draft().Fault()) {
    case TEntryTextFault::Comma:
    case TEntryTextFault::Blank:
        // Only a text put in from elsewhere can still hold them: made full-width, and shown.
        KeepWritable(person);
        KeepWritable(Edit1);
        return;
    case TEntryTextFault::TooLong: {
        // Such an entry could never be found again from its list line, so
        // never deleted or modified: what does not fit is selected, to be cut.
        const std::size_t most = ListTextMaxBytes - 2;
        const std::string name = QStringToSjis(person->text());
        const std::string content = QStringToSjis(Edit1->text());
        const QString message = QStringLiteral("内容が長すぎます。選ばれた部分を削ってください"
                                               "（人と内容を合わせて、半角で %1 文字、全角で %2 文字まで）。")
                                    .arg(most)
                                    .arg(most / 2);
        if (name.size() >= most) {
            const int fits = static_cast<int>(SjisToQString(name.substr(0, FittingBytes(name, most))).size());
            PointAt(person, fits, static_cast<int>(person->text().size()) - fits, message);
        } else {
            const std::string kept = content.substr(0, FittingBytes(content, most - name.size()));
            const int fits = static_cast<int>(SjisToQString(kept).size());
            PointAt(Edit1, fits, static_cast<int>(Edit1->text().size()) - fits, message);
        }
        return;
    }
    case TEntryTextFault::None:
        break;
    }
    accept();
}

void TForm2::PointAt(QLineEdit* box, int from, int length, const QString& message) {
    ShowMessage(message);
    box->setFocus();
    box->setSelection(from, length);
}

void TForm2::KeepWritable(QLineEdit* box) {
    const QString text = box->text();
    const QString writable = QString::fromStdString(WithFullWidthBlanks(text.toStdString()));
    if (writable == text) return;
    // One character for one: the cursor stays where the user was typing.
    const int cursor = box->cursorPosition();
    box->setText(writable);
    box->setCursorPosition(cursor);
    const QString note = QStringLiteral("半角の「,」と空白は予定に使えないため、全角の「，」と「　」にしました。");
    if (box->isVisible()) QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), note, box);
}

void TForm2::Button2Click() { reject(); }

void TForm2::ComboBox1KeyPress(char& key) {
    if (key == 27) Button2Click();
}

void TForm2::ComboBox1KeyUp(int& key) {
    if (key == 13) Edit1->setFocus();
}

void TForm2::ComboBox1Click(int index) {
    if (index <= 0) return;
    const QString name = ComboBox1->itemText(index);
    const QVariant bytes = ComboBox1->itemData(index);
    ComboBox1->removeItem(index);
    ComboBox1->insertItem(0, name, bytes);
    ComboBox1->setCurrentIndex(0);
}

void TForm2::ComboBox1Exit() {
    const QString text = ComboBox1->currentText();
    if (text.isEmpty()) return;
    const std::string name = QStringToSjis(text);
    for (const std::string& known : PersonList())
        if (SameText(known, name)) return;
    ComboBox1->addItem(text, NameBytes(name));
    SavePersonList();
}

void TForm2::Delete1Click() {
    // The selected name: the one the box shows, picked or typed.
    const int index = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0 || ComboBox1->currentText().isEmpty()) return;
    ComboBox1->removeItem(index);
    // The box no longer shows the name, or leaving it would add it again.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
}

void TForm2::RgnBtnClick(int n) {
    Edit1->clear();
    Edit1->setText(ShortcutText(n));
}

QString TForm2::ShortcutText(int n) const {
    return SjisToQString(FHost.ShortcutText(n));
}

TRgnBtn* TForm2::ShortcutButton(int n) const {
    TRgnBtn* const buttons[] = {RgnBtn1, RgnBtn2, RgnBtn3, RgnBtn4, RgnBtn5, RgnBtn6};
    return buttons[n - 1];
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Escape belongs to the three boxes, never to the dialog's own reject.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (watched == ComboBox1 || watched == Edit1 || watched == DateTimePicker1)) {
        char key = 27;
        ComboBox1KeyPress(key);
        return true;
    }
    if (watched == ComboBox1) {
        if (type == QEvent::KeyRelease) {
            const int qtKey = static_cast<QKeyEvent*>(event)->key();
            if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
                int key = 13;
                ComboBox1KeyUp(key);
            }
        } else if (type == QEvent::KeyPress) {
            // Up and Down open the list rather than step through it: a pick
            // moves the name to the top, which would make stepping go round
            // between two names.
            auto* e = static_cast<QKeyEvent*>(event);
            if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && !(e->modifiers() & Qt::AltModifier)) {
                ComboBox1->showPopup();
                return true;
            }
        } else if (type == QEvent::Wheel) {
            return true;  // likewise: the wheel would pick names one by one
        } else if (type == QEvent::FocusOut) {
            // Leaving for another control of the dialog; not the drop-down
            // list opening, nor the window losing the focus.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) ComboBox1Exit();
        }
    }
    return QDialog::eventFilter(watched, event);
}
