#include "schedule/EntryDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>

#include "platform/widgets/BuiltinImages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PlainText.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/SjisQt.h"
#include "platform/base/Exception.h"
#include "platform/base/StringList.h"
#include "schedule/EntryLine.h"
#include "schedule/EntryRules.h"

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

TEntryDialog::TEntryDialog(TEntryDialogHost& host) : FHost(host) {
    setObjectName(QStringLiteral("EntryDialog"));
    SetupFixedDialog(*this, QStringLiteral("予定入力"), 340, 130);

    Wallpaper = new TMDIWallpaper(this, QStringLiteral("Wallpaper"));

    PersonLabel = MakeCaption(this, "PersonLabel", "人", 8, 8);
    PersonBox = new QComboBox(this);
    PersonBox->setObjectName(QStringLiteral("PersonBox"));
    PersonBox->setGeometry(8, 24, 121, 20);
    PersonBox->setEditable(true);
    // The list changes only by the rules below: Enter adds nothing, and no
    // completion fills in a longer name over a shorter one being typed.
    PersonBox->setInsertPolicy(QComboBox::NoInsert);
    PersonBox->setCompleter(nullptr);
    // Nor does a typed name that happens to be in the list count as picked
    // when the typing ends: only a pick from the drop-down list moves a name.
    QObject::disconnect(PersonBox->lineEdit(), SIGNAL(editingFinished()), PersonBox, nullptr);
    PersonBox->installEventFilter(this);
    PersonMenu = new QMenu(this);
    PersonMenu->setObjectName(QStringLiteral("PersonMenu"));
    DeletePersonAction = PersonMenu->addAction(QStringLiteral("削除(&D)"));
    DeletePersonAction->setObjectName(QStringLiteral("DeletePerson"));
    PersonBox->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PersonBox->lineEdit(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PersonMenu->popup(PersonBox->lineEdit()->mapToGlobal(at)); });

    ShortcutLabel = MakeCaption(this, "ShortcutLabel", "短縮", 192, 8);
    for (int n = 1; n <= 6; ++n) {
        auto* b = new TRgnBtn(this, QStringLiteral("ShortcutButton%1").arg(n));
        b->setGeometry(192 + 24 * (n - 1), 24, 19, 21);
        const QImage normal = BuiltinImage(QStringLiteral("short%1.png").arg(n));
        b->SetGlyph(1, normal);
        b->SetGlyph(2, BuiltinImage(QStringLiteral("short%1b.png").arg(n)));
        b->SetRgnData(OutlineOfImage(normal));
        b->RefreshRgn();
        connect(b, &TRgnBtn::clicked, this, [this, n] { PickShortcutWord(n); });
        ShortcutButtons[n - 1] = b;
    }

    ContentLabel = MakeCaption(this, "ContentLabel", "内容", 8, 48);
    ContentEdit = new QLineEdit(this);
    ContentEdit->setObjectName(QStringLiteral("ContentEdit"));
    ContentEdit->setGeometry(8, 64, 329, 20);
    ContentEdit->installEventFilter(this);

    DateLabel = MakeCaption(this, "DateLabel", "予定日付", 8, 88);
    DatePicker = new QDateEdit(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setGeometry(8, 104, 97, 17);
    // Four-digit years only: a list line maps back to its entry by fixed
    // byte positions that assume them.
    SetupDatePicker(*DatePicker, QDate(1000, 1, 1));
    DatePicker->installEventFilter(this);

    ApplyButton = MakePushButton(this, QStringLiteral("ApplyButton"), 200, 104, ApplyCaption,
                                 QStringLiteral("ApplyCaption"), QStringLiteral("反映"));
    CloseButton = MakePushButton(this, QStringLiteral("CloseButton"), 272, 104, CloseCaption,
                                 QStringLiteral("CloseCaption"), QStringLiteral("終了"));

    for (QLineEdit* box : {PersonBox->lineEdit(), ContentEdit})
        connect(box, &QLineEdit::textChanged, this, [this, box] { KeepWritable(box); });

    connect(ApplyButton, &TRgnBtn::clicked, this, &TEntryDialog::ApplyEntry);
    connect(CloseButton, &TRgnBtn::clicked, this, &TEntryDialog::Leave);
    connect(PersonBox, &QComboBox::activated, this, &TEntryDialog::PickPerson);
    connect(DeletePersonAction, &QAction::triggered, this, &TEntryDialog::DeletePerson);
}

// ---- the person list ----

std::vector<std::string> TEntryDialog::PersonList() const {
    std::vector<std::string> names;
    for (int i = 0; i < PersonBox->count(); ++i) names.push_back(PersonBox->itemData(i).toByteArray().toStdString());
    return names;
}

void TEntryDialog::LoadPersonList() {
    TStringList lines;
    lines.LoadFromFile(FHost.FileName(kPersonFile));
    const QString text = PersonBox->currentText();
    PersonBox->clear();
    for (const std::string& name : lines.Lines()) PersonBox->addItem(SjisToQString(name), NameBytes(name));
    PersonBox->setCurrentIndex(-1);
    PersonBox->setEditText(text);
}

void TEntryDialog::SavePersonList() const {
    TStringList lines;
    lines.Assign(PersonList());
    lines.SaveToFile(FHost.FileName(kPersonFile));
}

QString TEntryDialog::FirstPerson() const { return PersonBox->count() > 0 ? PersonBox->itemText(0) : QString(); }

// ---- start values ----

void TEntryDialog::StartNewEntry(const QString& person, const TCivilDate& date) {
    setWindowTitle(QStringLiteral("予定入力"));
    PersonBox->setEditText(person);
    ContentEdit->clear();
    SetPickedDate(date);
}

void TEntryDialog::StartModify(const std::string& text, const TCivilDate& date) {
    setWindowTitle(QStringLiteral("予定修正"));
    // The names as User.dat holds them now (the opening reports a file that
    // cannot be read): the entry's text splits as it was entered.
    try {
        LoadPersonList();
    } catch (const Exception&) {
    }
    const TPersonAndContent split = SplitPersonAndContent(text, PersonList());
    PersonBox->setEditText(SjisToQString(split.Person));
    ContentEdit->setText(SjisToQString(split.Content));
    SetPickedDate(date);
}

TEntryDraft TEntryDialog::Draft() const {
    const QDate date = DatePicker->date();
    return {QStringToSjis(PersonBox->currentText()), QStringToSjis(ContentEdit->text()), date.year(), date.month(),
            date.day()};
}

TCivilDate TEntryDialog::PickedDate() const { return DatePickerValue(*DatePicker); }

void TEntryDialog::SetPickedDate(const TCivilDate& value) { SetDatePickerValue(*DatePicker, value); }

// ---- the skin ----

void TEntryDialog::PutSkinPushButtons(const TSkin& skin) {
    PutPush(ApplyButton, skin, false);
    PutPush(CloseButton, skin, true);
}

void TEntryDialog::PutSkin(const TSkin& skin) {
    Wallpaper->SetPicture(skin.Wall);
    PutSkinPushButtons(skin);
}

void TEntryDialog::PutSkinColours(TColor, TColor caption) {
    for (TLabel* label : {ApplyCaption, CloseCaption}) label->SetFontColor(ColorToQColor(caption));
}

// ---- handlers ----

void TEntryDialog::PrepareShowing() {
    for (int n = 1; n <= 6; ++n) ShortcutButtons[n - 1]->setToolTip(PlainToolTip(ShortcutText(n)));
    LoadPersonList();
    PersonBox->setFocus();
}

void TEntryDialog::ApplyEntry() {
    QLineEdit* const person = PersonBox->lineEdit();
    // Only a text put in from elsewhere can still hold half-width commas or
    // blanks: made full-width, and shown before it is taken.
    const QString typed = person->text() + QChar(0) + ContentEdit->text();
    KeepWritable(person);
    KeepWritable(ContentEdit);
    if (person->text() + QChar(0) + ContentEdit->text() != typed) return;
    const std::string personText = person->text().toStdString();
    const std::string contentText = ContentEdit->text().toStdString();
    const TEntryCheck check = CheckTypedEntry(personText, contentText);
    if (check.Fault) {
        // What breaks the rule is selected, to be put right.
        const bool inPerson = check.Fault->Field == TEntryField::Person;
        const std::string& text = inPerson ? personText : contentText;
        const auto chars = [&text](std::size_t from, std::size_t length) {
            return static_cast<int>(QString::fromUtf8(text.data() + from, static_cast<qsizetype>(length)).size());
        };
        PointAt(inPerson ? person : ContentEdit, chars(0, check.Fault->From),
                chars(check.Fault->From, check.Fault->Length), QString::fromStdString(check.Fault->Message));
        return;
    }
    accept();
}

void TEntryDialog::PointAt(QLineEdit* box, int from, int length, const QString& message) {
    ShowMessage(message);
    box->setFocus();
    box->setSelection(from, length);
}

void TEntryDialog::KeepWritable(QLineEdit* box) {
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

void TEntryDialog::Leave() { reject(); }

void TEntryDialog::PickPerson(int index) {
    if (index <= 0) return;
    const QString name = PersonBox->itemText(index);
    const QVariant bytes = PersonBox->itemData(index);
    PersonBox->removeItem(index);
    PersonBox->insertItem(0, name, bytes);
    PersonBox->setCurrentIndex(0);
}

void TEntryDialog::AddTypedPerson() {
    const QString text = PersonBox->currentText();
    if (text.isEmpty()) return;
    const std::string name = QStringToSjis(text);
    for (const std::string& known : PersonList())
        if (SameText(known, name)) return;
    PersonBox->addItem(text, NameBytes(name));
    SavePersonList();
}

void TEntryDialog::DeletePerson() {
    // The selected name: the one the box shows, picked or typed.
    const int index = PersonBox->findText(PersonBox->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0 || PersonBox->currentText().isEmpty()) return;
    PersonBox->removeItem(index);
    // The box no longer shows the name, or leaving it would add it again.
    PersonBox->setCurrentIndex(-1);
    PersonBox->setEditText(QString());
}

void TEntryDialog::PickShortcutWord(int n) {
    ContentEdit->clear();
    ContentEdit->setText(ShortcutText(n));
}

QString TEntryDialog::ShortcutText(int n) const { return SjisToQString(FHost.ShortcutText(n)); }

void TEntryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    PrepareShowing();
}

void TEntryDialog::keyPressEvent(QKeyEvent* event) {
    // Escape belongs to the three boxes, never to the dialog's own reject.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TEntryDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (watched == PersonBox || watched == ContentEdit || watched == DatePicker)) {
        Leave();
        return true;
    }
    if (watched == PersonBox) {
        if (type == QEvent::KeyRelease) {
            const int qtKey = static_cast<QKeyEvent*>(event)->key();
            // Enter released moves on to the content box.
            if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) ContentEdit->setFocus();
        } else if (type == QEvent::KeyPress) {
            // Up and Down open the list rather than step through it: a pick
            // moves the name to the top, which would make stepping go round
            // between two names.
            auto* e = static_cast<QKeyEvent*>(event);
            if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && !(e->modifiers() & Qt::AltModifier)) {
                PersonBox->showPopup();
                return true;
            }
        } else if (type == QEvent::Wheel) {
            return true;  // likewise: the wheel would pick names one by one
        } else if (type == QEvent::FocusOut) {
            // Leaving for another control of the dialog; not the drop-down
            // list opening, nor the window losing the focus.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) AddTypedPerson();
        }
    }
    return QDialog::eventFilter(watched, event);
}
