/*
 * Edits a skin's layout and colours and chooses, loads and applies a skin by folder name. The
 * three title-button previews are moved one pixel at a time by twelve arrow buttons, or dragged
 * onto the caption strip. DialogSkinDat and SetDialogSkinDat convert between the preview positions
 * and colours and a TSkinDat. Folder lookup, loading, applying and the settings dialog all go
 * through FHost. Activation is queued after each show, and it may send the user to the settings
 * dialog until the skin folder exists. FRememberedName, taken at activation, is the name restored
 * on cancel or refusal. FDragSource marks a drag in progress and must pair each override cursor
 * with one restore.
 */
#include "skins/Form4.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringList>

#include "platform/widgets/Bitmap.h"
#include "platform/widgets/BuiltinImages.h"
#include "platform/widgets/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/SjisQt.h"
#include "settings/Settings.h"
#include "skins/SkinDat.h"
#include "skins/SkinManager.h"

namespace {

// A skin name as a piece of a file-system path, and back.
std::string PathPiece(const QString& name) { return name.toStdString(); }
// Both directions use UTF-8, so a name survives the trip through a path unchanged.
QString FromPathPiece(const std::string& piece) { return QString::fromStdString(piece); }

// A push button of this dialog, its caption label in the 11-pixel face at
// its own place.
TRgnBtn* PushButton(QWidget* parent, const char* name, QPoint at, TLabel*& label, const char* labelName,
                    const QString& caption, QPoint labelAt) {
    const QFont captionFont = GothicFont(11);
    TRgnBtn* button = MakePushButton(parent, QString::fromLatin1(name), at.x(), at.y(), label,
                                     QString::fromLatin1(labelName), caption, &captionFont);
    // MakePushButton places the label first; it is then moved to its own point, given in the
    // parent's coordinates.
    label->move(labelAt);
    return button;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, QRect geometry) {
    auto* group = new TGroupBox(title, parent, QString::fromLatin1(name));
    group->setGeometry(geometry);
    return group;
}

// Escape maps to 27 and both Return keys map to 13. Any other key gives 0, which eventFilter
// treats as "not ours".
int KeyCode(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: return 0;
    }
}

}  // namespace

namespace {

void SetCaptionColour(TLabel* label, TColor color) { label->SetFontColor(ColorToQColor(color)); }

}  // namespace

TForm4::TForm4(TSkinHost& host) : FHost(host) {
    setObjectName(QStringLiteral("Form4"));
    SetupFixedDialog(*this, QStringLiteral("スキン設定"), 640, 165);
    // The controls must exist before ConnectHandlers wires them.
    CreateControls();
    ConnectHandlers();
}

// A drag still in progress would otherwise leave its override cursor on the application's stack.
TForm4::~TForm4() { EndDrag(); }

void TForm4::CreateControls() {
    MDIWallpaper1 = new TMDIWallpaper(this, QStringLiteral("MDIWallpaper1"));

    Image1 = new TImage(this, QStringLiteral("Image1"));
    // The caption strip across the top shows the skin's caption image and is the only drop target
    // for the previews.
    Image1->setGeometry(0, 0, 640, 28);

    Label4 = new TLabel(this, QStringLiteral("Label4"));
    Label4->setFont(GothicFont(12, true));
    Label4->SetFontColor(Qt::white);
    Label4->SetCaption(QStringLiteral("くらろん！"));

    // The previews start as the main window's buttons do: built-in images,
    // outlines made from them.
    const int lefts[] = {8, 30, 46};
    // These are addresses of the member pointers, so the loop can set RgnBtn1 to RgnBtn3.
    TRgnBtn** previews[] = {&RgnBtn1, &RgnBtn2, &RgnBtn3};
    for (int i = 0; i < 3; ++i) {
        auto* b = new TRgnBtn(this, QStringLiteral("RgnBtn%1").arg(i + 1));
        b->setGeometry(lefts[i], -2, 19, 21);
        const QImage normal = BuiltinImage(QStringLiteral("button%1.png").arg(i + 1));
        b->SetGlyph(1, normal);
        b->SetGlyph(2, BuiltinImage(QStringLiteral("button%1b.png").arg(i + 1)));
        // The button's outline is built from the normal image, and RefreshRgn puts it into effect.
        b->SetRgnData(OutlineOfImage(normal));
        b->RefreshRgn();
        // Mouse press, move and release on the previews reach eventFilter, which drives the drag.
        b->installEventFilter(this);
        *previews[i] = b;
    }

    GroupBox1 = MakeGroup(this, "GroupBox1", QStringLiteral("終了ﾎﾞﾀﾝ位置"), QRect(5, 32, 110, 70));
    GroupBox2 = MakeGroup(this, "GroupBox2", QStringLiteral("ｼｪｰﾄﾞﾎﾞﾀﾝ位置"), QRect(136, 32, 110, 70));
    GroupBox3 = MakeGroup(this, "GroupBox3", QStringLiteral("ﾂｰﾙﾊﾞｰﾎﾞﾀﾝ位置"), QRect(263, 32, 110, 70));
    // Button is a reference to the member pointer, so assigning through it sets Button2 to
    // Button13.
    struct Arrow {
        TButton*& Button;
        QGroupBox* Group;
        const char* Caption;
        int Left, Top;
    };
    const Arrow arrows[] = {
        {Button2, GroupBox1, "↑", 45, 14},  {Button3, GroupBox1, "↓", 45, 39},
        {Button4, GroupBox1, "←", 20, 28},  {Button5, GroupBox1, "→", 70, 27},
        {Button6, GroupBox2, "↑", 44, 14},  {Button7, GroupBox2, "↓", 44, 39},
        {Button8, GroupBox2, "←", 19, 28},  {Button9, GroupBox2, "→", 69, 27},
        {Button10, GroupBox3, "↑", 43, 15}, {Button11, GroupBox3, "↓", 43, 40},
        {Button12, GroupBox3, "←", 18, 29}, {Button13, GroupBox3, "→", 68, 28},
    };
    // Numbering starts at 2, so the object names Button2 to Button13 follow the table's order, the
    // same order ConnectHandlers uses.
    int number = 2;
    for (const Arrow& a : arrows) {
        a.Button = new TButton(a.Group, QStringLiteral("Button%1").arg(number++), QString::fromUtf8(a.Caption));
        a.Button->setGeometry(a.Left, a.Top, 25, 25);
        a.Button->setFocusPolicy(Qt::ClickFocus);  // out of the Tab order
        a.Button->setAutoDefault(false);           // Enter is the name box's
        // Escape on an arrow button closes the dialog through eventFilter and Button3KeyDown.
        a.Button->installEventFilter(this);
    }

    GroupBox4 = MakeGroup(this, "GroupBox4", QStringLiteral("スキンパス設定"), QRect(392, 32, 217, 70));
    ComboBox1 = new QComboBox(GroupBox4);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Typed names are never added to the list; only RefillSkinList fills it.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(8, 34, 137, 20);
    ComboBox1->setEditText(QStringLiteral("Default"));
    // Keys reach the box itself (its text field hands focus to it).
    ComboBox1->installEventFilter(this);
    // The line edit gets the filter as well, since typed keys arrive there.
    ComboBox1->lineEdit()->installEventFilter(this);
    RgnBtn6 = PushButton(GroupBox4, "RgnBtn6", {148, 34}, Label2, "Label2", QStringLiteral("読込"), {168, 39});

    GroupBox5 = MakeGroup(this, "GroupBox5", QStringLiteral("色設定"), QRect(5, 112, 161, 49));
    RgnBtn7 = PushButton(GroupBox5, "RgnBtn7", {12, 21}, Label5, "Label5", QStringLiteral("ｷｬﾌﾟｼｮﾝ"), {21, 25});
    RgnBtn8 = PushButton(GroupBox5, "RgnBtn8", {92, 21}, Label6, "Label6", QStringLiteral("ﾎﾞﾀﾝ"), {111, 25});

    RgnBtn4 = PushButton(this, "RgnBtn4", {504, 136}, Label3, "Label3", QStringLiteral("反映"), {524, 140});
    RgnBtn5 = PushButton(this, "RgnBtn5", {576, 136}, Label1, "Label1", QStringLiteral("終了"), {596, 140});

    QGroupBox* groups[] = {GroupBox1, GroupBox2, GroupBox3, GroupBox4, GroupBox5};
    TMDIWallpaper** walls[] = {&MDIWallpaper2, &MDIWallpaper3, &MDIWallpaper4, &MDIWallpaper5, &MDIWallpaper6};
    for (int i = 0; i < 5; ++i)
        *walls[i] = new TMDIWallpaper(groups[i], QStringLiteral("MDIWallpaper%1").arg(i + 2));
}

void TForm4::ConnectHandlers() {
    void (TForm4::*const arrowHandlers[])() = {
        &TForm4::Button2Click, &TForm4::Button3Click,  &TForm4::Button4Click,  &TForm4::Button5Click,
        &TForm4::Button6Click, &TForm4::Button7Click,  &TForm4::Button8Click,  &TForm4::Button9Click,
        &TForm4::Button10Click, &TForm4::Button11Click, &TForm4::Button12Click, &TForm4::Button13Click};
    TButton* arrowButtons[] = {Button2, Button3, Button4,  Button5,  Button6,  Button7,
                               Button8, Button9, Button10, Button11, Button12, Button13};
    // The i-th button is wired to the i-th handler, so both tables must keep the same order.
    for (int i = 0; i < 12; ++i) connect(arrowButtons[i], &QPushButton::clicked, this, arrowHandlers[i]);
    connect(RgnBtn4, &TRgnBtn::clicked, this, &TForm4::RgnBtn4Click);
    connect(RgnBtn5, &TRgnBtn::clicked, this, &TForm4::RgnBtn5Click);
    connect(RgnBtn6, &TRgnBtn::clicked, this, &TForm4::RgnBtn6Click);
    connect(RgnBtn7, &TRgnBtn::clicked, this, &TForm4::RgnBtn7Click);
    connect(RgnBtn8, &TRgnBtn::clicked, this, &TForm4::RgnBtn8Click);
}

// ---- skin folders ----

std::string TForm4::CurrentSkinRoot() const { return FHost.Skins().Root(); }

// The folder comes from whatever text the name box holds, typed or picked.
std::string TForm4::CurrentSkinFolder() const { return FHost.Skins().Folder(PathPiece(ComboBox1->currentText())); }

void TForm4::RefillSkinList() {
    const QString text = ComboBox1->currentText();
    // The blocker only silences signals. Adding the first item still selects it and replaces the
    // text, so the saved text is restored after clearing the selection.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    for (const std::string& name : ListSkins(CurrentSkinRoot())) ComboBox1->addItem(FromPathPiece(name));
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(text);
}

// ---- skin.dat ----

TSkinDat TForm4::DialogSkinDat() const {
    TSkinDat dat;
    dat.Name = QStringToSjis(ComboBox1->currentText());
    dat.Button1Top = RgnBtn1->y();
    dat.Button1Left = RgnBtn1->x();
    dat.Button2Top = RgnBtn2->y();
    dat.Button2Left = RgnBtn2->x();
    dat.Button3Top = RgnBtn3->y();
    dat.Button3Left = RgnBtn3->x();
    dat.TitleColor = static_cast<int32_t>(ColorToRGB(TitleColor));
    dat.CaptionColor = static_cast<int32_t>(ColorToRGB(CaptionColor));
    return dat;
}

void TForm4::SetDialogSkinDat(const TSkinDat& dat) {
    // The name box is rewritten only when the name changed, so a name with
    // characters outside code page 932 survives a file that stops early.
    if (dat.Name != QStringToSjis(ComboBox1->currentText())) ComboBox1->setEditText(SjisToQString(dat.Name));
    RgnBtn1->move(dat.Button1Left, dat.Button1Top);
    RgnBtn2->move(dat.Button2Left, dat.Button2Top);
    RgnBtn3->move(dat.Button3Left, dat.Button3Top);
    // Only the low 24 bits are kept, so any value in the top byte from the file is dropped.
    TitleColor = static_cast<TColor>(dat.TitleColor) & 0xFFFFFF;
    CaptionColor = static_cast<TColor>(dat.CaptionColor) & 0xFFFFFF;
}

void TForm4::ReadSkinDatIntoDialog(const std::string& path) {
    // The reader fills the values in file order; those read before a failing
    // line are kept, as they would be had each gone straight to its control.
    TSkinDat dat = DialogSkinDat();
    try {
        ReadSkinDat(path, dat);
    } catch (...) {
        SetDialogSkinDat(dat);
        // The partly read values are shown first, then the error goes on to the caller.
        throw;
    }
    SetDialogSkinDat(dat);
}

void TForm4::Edit(const TSkinDat& skin) { SetDialogSkinDat(skin); }

// ---- the dialog's own skin ----

void TForm4::PutSkinPushButtons(const TSkin& skin) {
    for (TRgnBtn* own : {RgnBtn4, RgnBtn5, RgnBtn6, RgnBtn7, RgnBtn8}) PutPush(own, skin, false);
}

// Only the push buttons. The previews and backgrounds come from LoadPreview.
void TForm4::PutSkin(const TSkin& skin) { PutSkinPushButtons(skin); }

void TForm4::PutSkinColours(TColor, TColor caption) {
    // The title colour is ignored; Label4 keeps its own colour, set from FHost in ActivatePass.
    for (TLabel* label : {Label1, Label2, Label3, Label5, Label6}) SetCaptionColour(label, caption);
}

// ---- activation ----

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation runs from the event loop once the dialog is up, so that the
    // messages and the settings dialog it may show open over it.
    if (!FActivationQueued) {
        FActivationQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FActivationQueued = false;
                // A dialog hidden before the queued call runs is not activated.
                if (isVisible()) FormActivate();
            },
            Qt::QueuedConnection);
    }
}

void TForm4::hideEvent(QHideEvent* event) {
    EndDrag();
    QDialog::hideEvent(event);
}

bool TForm4::ActivatePass() {
    Label4->SetFontColor(FHost.TitleTextColour());
    // Centred across, and raised by seven tenths of the label height from the strip's middle. With
    // a 28-pixel strip and a 20-pixel label, that gives 14 - 2 * 7 = 0.
    Label4->move(width() / 2 - Label4->width() / 2, Image1->height() / 2 - (Label4->height() / 10) * 7);

    FActivatedOnce = true;
    // The name is remembered before any defaulting, so cancelling restores what the box held at
    // activation.
    FRememberedName = ComboBox1->currentText();
    ComboBox1->lineEdit()->selectAll();
    if (ComboBox1->currentText().isEmpty() || RefusedSkinName(ComboBox1->currentText()))
        ComboBox1->setEditText(QStringLiteral("Default"));

    RefillSkinList();
    // The list is rebuilt after the name is settled. The result tells FormActivate whether that
    // skin's folder exists.
    return DirectoryExists(CurrentSkinFolder());
}

void TForm4::FormActivate() {
    // A missing skin folder sends the user to the settings dialog. The
    // activation starts again after it only when the user changed the skin
    // settings there (or the folder has appeared meanwhile); otherwise asking
    // again would never end. Then the dialog stays open to pick another skin
    // from its list, or closes when the skin root holds none.
    while (!ActivatePass()) {
        ShowMessage(QStringLiteral("スキン用のパスが正しく設定されていません。"));
        const bool localBefore = FHost.Settings().LocalSkin;
        // The values are taken before the settings dialog opens, so a change there can be detected
        // afterwards.
        const std::string pathBefore = FHost.Settings().SkinPath;
        FHost.EditSettings();
        const bool changed = FHost.Settings().LocalSkin != localBefore || FHost.Settings().SkinPath != pathBefore;
        if (changed || DirectoryExists(CurrentSkinFolder())) continue;
        // Returning without closing leaves the dialog open to pick another skin.
        if (ComboBox1->count() == 0) Close();
        return;
    }
    // This is reached only once ActivatePass finds the folder.
    LoadPreview(FHost.Skins().Load(CurrentSkinFolder()));
}

// ---- load and apply ----

void TForm4::LoadPreview(const TSkin& skin) {
    Image1->SetPicture(skin.Caption);
    TRgnBtn* previews[] = {RgnBtn1, RgnBtn2, RgnBtn3};
    for (std::size_t i = 0; i < 3; ++i) {
        previews[i]->SetGlyph(1, skin.Title[i]);
        previews[i]->SetGlyph(2, skin.TitleDown[i]);
    }
    for (TMDIWallpaper* wall : {MDIWallpaper1, MDIWallpaper2, MDIWallpaper3, MDIWallpaper4, MDIWallpaper5, MDIWallpaper6})
        wall->SetPicture(skin.Wall);
    // The outlines are refreshed only after all new glyphs are in place.
    for (TRgnBtn* preview : previews) preview->RefreshRgn();
}

void TForm4::RgnBtn6Click() {
    const QString name = ComboBox1->currentText();
    if (name.isEmpty()) return;
    // A refused name is put back silently, with no message.
    if (RefusedSkinName(name)) {
        ComboBox1->setEditText(FRememberedName);
        ComboBox1->lineEdit()->selectAll();
        return;
    }
    const std::string folder = CurrentSkinFolder();
    if (!DirectoryExists(folder)) {
        ShowMessage(name + QStringLiteral("は存在しないスキンフォルダです。"));
        ComboBox1->setEditText(FRememberedName);
        ComboBox1->lineEdit()->selectAll();
        return;
    }
    // Every picture is read before any window changes: a missing or bad file
    // leaves all as it was.
    const TSkin skin = FHost.Skins().Load(folder);
    LoadPreview(skin);
    // The skin's push buttons are put in place at load, before 反映 is pressed.
    FHost.Skins().PutPushButtons(skin);
    const std::string dat = folder + "skin.dat";
    // Without skin.dat, the previews keep their positions and the colours stay as they are.
    if (FileExists(dat)) {
        ReadSkinDatIntoDialog(dat);
        Label4->SetFontColor(ColorToQColor(TitleColor));
        for (TLabel* label : {Label1, Label2, Label3, Label5, Label6}) SetCaptionColour(label, CaptionColor);
    }
}

void TForm4::RgnBtn4Click() {
    const QString name = ComboBox1->currentText();
    if (name.isEmpty()) return;
    if (RefusedSkinName(name)) {
        // Before the first activation, a refused name is left in the box.
        if (FActivatedOnce) ComboBox1->setEditText(FRememberedName);
        return;
    }
    const std::string folder = CurrentSkinFolder();
    if (!DirectoryExists(folder)) {
        ShowMessage(name + QStringLiteral("は存在しないスキンフォルダです。"));
        // Before the first activation there is no remembered name to go back
        // to; the saved skin name then stays rather than being emptied.
        if (FActivatedOnce) ComboBox1->setEditText(FRememberedName);
        // The dialog also closes when the folder is missing.
        Close();
        return;
    }
    // Another skin than the one the dialog opened with: its own positions and
    // colours come first. The images below still come from `folder`.
    if (name != FRememberedName) RgnBtn6Click();
    // The dialog's current positions and colours are applied together with the folder's images.
    FHost.Skins().Apply(folder, DialogSkinDat());
    Close();
}

// ---- closing ----

void TForm4::Close() {
    // Visible: reject goes through done, which runs FormClose. Hidden: FormClose runs directly.
    // Either way it runs once.
    if (isVisible())
        reject();
    else
        FormClose();  // hidden (the apply step at start-up): only the close handling
}

// Every way of closing passes through here, so FormClose always runs before the dialog closes.
void TForm4::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TForm4::FormClose() {
    EndDrag();
    // An emptied name box gets back the name from activation.
    if (ComboBox1->currentText().isEmpty()) ComboBox1->setEditText(FRememberedName);
}

void TForm4::RgnBtn5Click() {
    // Only the name is put back; moved previews and chosen colours stay as they are in the dialog.
    ComboBox1->setEditText(FRememberedName);
    Close();
}

void TForm4::ComboBox1KeyPress(char& key) {
    // Enter loads the typed skin (as 読込 does); it does not apply it.
    if (key == 27)
        Close();
    else if (key == 13)
        RgnBtn6Click();
}

// This handles Escape from any of the twelve arrow buttons, not only Button3.
void TForm4::Button3KeyDown(int& key) {
    if (key == 27) Close();
}

// ---- colours ----

void TForm4::RgnBtn7Click() {
    // The chooser starts from the preview title's colour; cancelling it keeps
    // that colour.
    TitleColor = QColorToColor(Label4->FontColor());
    QColor color = ColorToQColor(TitleColor);
    // ChooseColor returns true only when a colour was picked; the line after shows whichever
    // colour results.
    if (ChooseColor(color, this)) TitleColor = QColorToColor(color);
    Label4->SetFontColor(ColorToQColor(TitleColor));
}

void TForm4::RgnBtn8Click() {
    // The caption colour starts from the close button's caption.
    CaptionColor = QColorToColor(Label1->FontColor());
    QColor color = ColorToQColor(CaptionColor);
    if (ChooseColor(color, this)) CaptionColor = QColorToColor(color);
    for (TLabel* label : {Label1, Label2, Label3, Label5, Label6}) SetCaptionColour(label, CaptionColor);
}

// ---- moving the title buttons ----

void TForm4::MovePreview(TRgnBtn* button, int dx, int dy) { button->move(button->x() + dx, button->y() + dy); }

// Buttons 2–5 move RgnBtn1, 6–9 move RgnBtn2 and 10–13 move RgnBtn3, each set going up, down,
// left, right.
void TForm4::Button2Click() { MovePreview(RgnBtn1, 0, -1); }
void TForm4::Button3Click() { MovePreview(RgnBtn1, 0, 1); }
void TForm4::Button4Click() { MovePreview(RgnBtn1, -1, 0); }
void TForm4::Button5Click() { MovePreview(RgnBtn1, 1, 0); }
void TForm4::Button6Click() { MovePreview(RgnBtn2, 0, -1); }
void TForm4::Button7Click() { MovePreview(RgnBtn2, 0, 1); }
void TForm4::Button8Click() { MovePreview(RgnBtn2, -1, 0); }
void TForm4::Button9Click() { MovePreview(RgnBtn2, 1, 0); }
void TForm4::Button10Click() { MovePreview(RgnBtn3, 0, -1); }
void TForm4::Button11Click() { MovePreview(RgnBtn3, 0, 1); }
void TForm4::Button12Click() { MovePreview(RgnBtn3, -1, 0); }
void TForm4::Button13Click() { MovePreview(RgnBtn3, 1, 0); }

// A press on a preview starts the drag; eventFilter then follows the mouse.
void TForm4::RgnBtn1MouseDown() { BeginDrag(RgnBtn1); }
void TForm4::RgnBtn2MouseDown() { BeginDrag(RgnBtn2); }
void TForm4::RgnBtn3MouseDown() { BeginDrag(RgnBtn3); }

void TForm4::Image1DragOver(QObject* source, int, int, bool& accept) {
    // Only a title-button preview can be dropped.
    accept = qobject_cast<TRgnBtn*>(source) != nullptr;
}

void TForm4::Image1DragDrop(QObject* source, int x, int y) {
    auto* button = qobject_cast<TRgnBtn*>(source);
    if (!button) return;
    // The button's top-left goes 8 pixels up and left of the pointer, so a drop at (40, 10) puts
    // it at (32, 2). The strip sits at the dialog's origin, so its coordinates are the dialog's.
    button->move(x - 8, y - 8);
    button->RefreshRgn();
}

void TForm4::BeginDrag(TRgnBtn* button) {
    // Any earlier drag is ended first, so each drag pushes exactly one override cursor.
    EndDrag();
    FDragSource = button;
    QApplication::setOverrideCursor(Qt::DragMoveCursor);
}

// The drag follows the mouse while the pressed button keeps it; only the
// preview strip takes the drop.
void TForm4::DragTo(const QPoint& dialogPoint, bool drop) {
    TRgnBtn* source = FDragSource;
    if (!source) return;
    const QPoint at = Image1->mapFrom(this, dialogPoint);
    bool accept = false;
    // A point outside the strip is always refused.
    if (Image1->rect().contains(at)) Image1DragOver(source, at.x(), at.y(), accept);
    if (!drop) {
        QApplication::changeOverrideCursor(accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        return;
    }
    // The drag ends before the drop, so the cursor is restored even when the drop is refused.
    EndDrag();
    if (accept) Image1DragDrop(source, at.x(), at.y());
}

void TForm4::EndDrag() {
    // The guard keeps cursor restores matched to pushes; this is called from the destructor,
    // hideEvent and FormClose.
    if (!FDragSource) return;
    FDragSource = nullptr;
    QApplication::restoreOverrideCursor();
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Preview events are never consumed, so the buttons still receive their own mouse handling.
    if (watched == RgnBtn1 || watched == RgnBtn2 || watched == RgnBtn3) {
        auto* button = static_cast<TRgnBtn*>(watched);
        if (type == QEvent::MouseButtonPress) {
            if (button == RgnBtn1)
                RgnBtn1MouseDown();
            else if (button == RgnBtn2)
                RgnBtn2MouseDown();
            else
                RgnBtn3MouseDown();
        } else if ((type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) && button == FDragSource) {
            const auto* e = static_cast<QMouseEvent*>(event);
            // The event position is in the button's coordinates; it is mapped to the dialog's
            // before DragTo maps it to the strip.
            DragTo(button->mapTo(this, e->position().toPoint()), type == QEvent::MouseButtonRelease);
        }
        return false;
    }
    if (type == QEvent::KeyPress) {
        const int code = KeyCode(static_cast<QKeyEvent*>(event));
        // Escape and Enter in the name box are taken here and do not reach the dialog's default
        // key handling.
        if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) && code) {
            char key = static_cast<char>(code);
            ComboBox1KeyPress(key);
            return true;
        }
        // A TButton whose parent is a group box is one of the arrow buttons.
        if (code == 27 && qobject_cast<TButton*>(watched) && watched->parent() &&
            qobject_cast<QGroupBox*>(watched->parent())) {
            int key = code;
            Button3KeyDown(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
