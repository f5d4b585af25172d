#include "skins/SkinDialog.h"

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
QString FromPathPiece(const std::string& piece) { return QString::fromStdString(piece); }

// A push button of this dialog, its caption label in the 11-pixel face at
// its own place.
TRgnBtn* PushButton(QWidget* parent, const char* name, QPoint at, TLabel*& label, const char* labelName,
                    const QString& caption, QPoint labelAt) {
    const QFont captionFont = GothicFont(11);
    TRgnBtn* button = MakePushButton(parent, QString::fromLatin1(name), at.x(), at.y(), label,
                                     QString::fromLatin1(labelName), caption, &captionFont);
    label->move(labelAt);
    return button;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, QRect geometry) {
    auto* group = new TGroupBox(title, parent, QString::fromLatin1(name));
    group->setGeometry(geometry);
    return group;
}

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

TSkinDialog::TSkinDialog(TSkinHost& host) : FHost(host) {
    setObjectName(QStringLiteral("SkinDialog"));
    SetupFixedDialog(*this, QStringLiteral("スキン設定"), 640, 165);
    CreateControls();
    ConnectHandlers();
}

TSkinDialog::~TSkinDialog() { EndDrag(); }

void TSkinDialog::CreateControls() {
    Wallpaper = new TMDIWallpaper(this, QStringLiteral("Wallpaper"));

    PreviewStrip = new TImage(this, QStringLiteral("PreviewStrip"));
    PreviewStrip->setGeometry(0, 0, 640, 28);

    PreviewTitle = new TLabel(this, QStringLiteral("PreviewTitle"));
    PreviewTitle->setFont(GothicFont(12, true));
    PreviewTitle->SetFontColor(Qt::white);
    PreviewTitle->SetCaption(QStringLiteral("くらろん！"));

    // The previews start as the main window's buttons do: built-in images,
    // outlines made from them.
    const int lefts[] = {8, 30, 46};
    TRgnBtn** previews[] = {&ClosePreview, &ShadePreview, &ToolbarPreview};
    for (int i = 0; i < 3; ++i) {
        // Named as the main window's buttons they stand for: a bad picture's message names them.
        auto* b = new TRgnBtn(this, QStringLiteral("RgnBtn%1").arg(i + 1));
        b->setGeometry(lefts[i], -2, 19, 21);
        const QImage normal = BuiltinImage(QStringLiteral("button%1.png").arg(i + 1));
        b->SetGlyph(1, normal);
        b->SetGlyph(2, BuiltinImage(QStringLiteral("button%1b.png").arg(i + 1)));
        b->SetRgnData(OutlineOfImage(normal));
        b->RefreshRgn();
        b->installEventFilter(this);
        *previews[i] = b;
    }

    CloseGroup = MakeGroup(this, "CloseGroup", QStringLiteral("終了ﾎﾞﾀﾝ位置"), QRect(5, 32, 110, 70));
    ShadeGroup = MakeGroup(this, "ShadeGroup", QStringLiteral("ｼｪｰﾄﾞﾎﾞﾀﾝ位置"), QRect(136, 32, 110, 70));
    ToolbarGroup = MakeGroup(this, "ToolbarGroup", QStringLiteral("ﾂｰﾙﾊﾞｰﾎﾞﾀﾝ位置"), QRect(263, 32, 110, 70));
    // The arrows of each preview: ↑ ↓ ← →, each a step of one pixel, no limits.
    struct Arrow {
        TRgnBtn* Preview;
        QGroupBox* Group;
        const char* Name;
        const char* Caption;
        int Left, Top;
        int Dx, Dy;
    };
    const Arrow arrows[] = {
        {ClosePreview, CloseGroup, "ClosePreviewUp", "↑", 45, 14, 0, -1},
        {ClosePreview, CloseGroup, "ClosePreviewDown", "↓", 45, 39, 0, 1},
        {ClosePreview, CloseGroup, "ClosePreviewLeft", "←", 20, 28, -1, 0},
        {ClosePreview, CloseGroup, "ClosePreviewRight", "→", 70, 27, 1, 0},
        {ShadePreview, ShadeGroup, "ShadePreviewUp", "↑", 44, 14, 0, -1},
        {ShadePreview, ShadeGroup, "ShadePreviewDown", "↓", 44, 39, 0, 1},
        {ShadePreview, ShadeGroup, "ShadePreviewLeft", "←", 19, 28, -1, 0},
        {ShadePreview, ShadeGroup, "ShadePreviewRight", "→", 69, 27, 1, 0},
        {ToolbarPreview, ToolbarGroup, "ToolbarPreviewUp", "↑", 43, 15, 0, -1},
        {ToolbarPreview, ToolbarGroup, "ToolbarPreviewDown", "↓", 43, 40, 0, 1},
        {ToolbarPreview, ToolbarGroup, "ToolbarPreviewLeft", "←", 18, 29, -1, 0},
        {ToolbarPreview, ToolbarGroup, "ToolbarPreviewRight", "→", 68, 28, 1, 0},
    };
    for (const Arrow& a : arrows) {
        auto* arrow = new TButton(a.Group, QString::fromLatin1(a.Name), QString::fromUtf8(a.Caption));
        arrow->setGeometry(a.Left, a.Top, 25, 25);
        arrow->setFocusPolicy(Qt::ClickFocus);  // out of the Tab order
        arrow->setAutoDefault(false);           // Enter is the name box's
        arrow->installEventFilter(this);
        connect(arrow, &QPushButton::clicked, this,
                [this, preview = a.Preview, dx = a.Dx, dy = a.Dy] { MovePreview(preview, dx, dy); });
    }

    SkinPathGroup = MakeGroup(this, "SkinPathGroup", QStringLiteral("スキンパス設定"), QRect(392, 32, 217, 70));
    SkinNameBox = new QComboBox(SkinPathGroup);
    SkinNameBox->setObjectName(QStringLiteral("SkinNameBox"));
    SkinNameBox->setEditable(true);
    SkinNameBox->setInsertPolicy(QComboBox::NoInsert);
    SkinNameBox->setGeometry(8, 34, 137, 20);
    SkinNameBox->setEditText(QStringLiteral("Default"));
    // Keys reach the box itself (its text field hands focus to it).
    SkinNameBox->installEventFilter(this);
    SkinNameBox->lineEdit()->installEventFilter(this);
    LoadButton = PushButton(SkinPathGroup, "LoadButton", {148, 34}, LoadCaption, "LoadCaption", QStringLiteral("読込"),
                            {168, 39});

    ColourGroup = MakeGroup(this, "ColourGroup", QStringLiteral("色設定"), QRect(5, 112, 161, 49));
    TitleColourButton = PushButton(ColourGroup, "TitleColourButton", {12, 21}, TitleColourCaption, "TitleColourCaption",
                                   QStringLiteral("ｷｬﾌﾟｼｮﾝ"), {21, 25});
    CaptionColourButton = PushButton(ColourGroup, "CaptionColourButton", {92, 21}, CaptionColourCaption,
                                     "CaptionColourCaption", QStringLiteral("ﾎﾞﾀﾝ"), {111, 25});

    ApplyButton =
        PushButton(this, "ApplyButton", {504, 136}, ApplyCaption, "ApplyCaption", QStringLiteral("反映"), {524, 140});
    CloseButton =
        PushButton(this, "CloseButton", {576, 136}, CloseCaption, "CloseCaption", QStringLiteral("終了"), {596, 140});

    QGroupBox* groups[] = {CloseGroup, ShadeGroup, ToolbarGroup, SkinPathGroup, ColourGroup};
    for (int i = 0; i < 5; ++i)
        GroupWallpapers[i] = new TMDIWallpaper(groups[i], groups[i]->objectName() + QStringLiteral("Wallpaper"));
}

void TSkinDialog::ConnectHandlers() {
    connect(ApplyButton, &TRgnBtn::clicked, this, &TSkinDialog::ApplySkin);
    connect(CloseButton, &TRgnBtn::clicked, this, &TSkinDialog::Leave);
    connect(LoadButton, &TRgnBtn::clicked, this, &TSkinDialog::LoadSkin);
    connect(TitleColourButton, &TRgnBtn::clicked, this, &TSkinDialog::ChooseTitleColour);
    connect(CaptionColourButton, &TRgnBtn::clicked, this, &TSkinDialog::ChooseCaptionColour);
}

// ---- skin folders ----

std::string TSkinDialog::CurrentSkinRoot() const { return FHost.Skins().Root(); }

std::string TSkinDialog::CurrentSkinFolder() const {
    return FHost.Skins().Folder(PathPiece(SkinNameBox->currentText()));
}

void TSkinDialog::RefillSkinList() {
    const QString text = SkinNameBox->currentText();
    const QSignalBlocker block(SkinNameBox);
    SkinNameBox->clear();
    for (const std::string& name : ListSkins(CurrentSkinRoot())) SkinNameBox->addItem(FromPathPiece(name));
    SkinNameBox->setCurrentIndex(-1);
    SkinNameBox->setEditText(text);
}

// ---- skin.dat ----

TSkinDat TSkinDialog::DialogSkinDat() const {
    TSkinDat dat;
    dat.Name = QStringToSjis(SkinNameBox->currentText());
    dat.Button1Top = ClosePreview->y();
    dat.Button1Left = ClosePreview->x();
    dat.Button2Top = ShadePreview->y();
    dat.Button2Left = ShadePreview->x();
    dat.Button3Top = ToolbarPreview->y();
    dat.Button3Left = ToolbarPreview->x();
    dat.TitleColor = static_cast<int32_t>(ColorToRGB(TitleColor));
    dat.CaptionColor = static_cast<int32_t>(ColorToRGB(CaptionColor));
    return dat;
}

void TSkinDialog::SetDialogSkinDat(const TSkinDat& dat) {
    // The name box is rewritten only when the name changed, so a name with
    // characters outside code page 932 survives a file that stops early.
    if (dat.Name != QStringToSjis(SkinNameBox->currentText())) SkinNameBox->setEditText(SjisToQString(dat.Name));
    ClosePreview->move(dat.Button1Left, dat.Button1Top);
    ShadePreview->move(dat.Button2Left, dat.Button2Top);
    ToolbarPreview->move(dat.Button3Left, dat.Button3Top);
    TitleColor = static_cast<TColor>(dat.TitleColor) & 0xFFFFFF;
    CaptionColor = static_cast<TColor>(dat.CaptionColor) & 0xFFFFFF;
}

void TSkinDialog::ReadSkinDatIntoDialog(const std::string& path) {
    // The reader fills the values in file order; those read before a failing
    // line are kept, as they would be had each gone straight to its control.
    TSkinDat dat = DialogSkinDat();
    try {
        ReadSkinDat(path, dat);
    } catch (...) {
        SetDialogSkinDat(dat);
        throw;
    }
    SetDialogSkinDat(dat);
}

void TSkinDialog::Edit(const TSkinDat& skin) { SetDialogSkinDat(skin); }

// ---- the dialog's own skin ----

void TSkinDialog::PutSkinPushButtons(const TSkin& skin) {
    for (TRgnBtn* own : {ApplyButton, CloseButton, LoadButton, TitleColourButton, CaptionColourButton})
        PutPush(own, skin, false);
}

void TSkinDialog::PutSkin(const TSkin& skin) { PutSkinPushButtons(skin); }

void TSkinDialog::PutSkinColours(TColor, TColor caption) {
    for (TLabel* label : PushCaptions()) SetCaptionColour(label, caption);
}

// ---- activation ----

void TSkinDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation runs from the event loop once the dialog is up, so that the
    // messages and the settings dialog it may show open over it.
    if (!FActivationQueued) {
        FActivationQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FActivationQueued = false;
                if (isVisible()) ActivateOnShow();
            },
            Qt::QueuedConnection);
    }
}

void TSkinDialog::hideEvent(QHideEvent* event) {
    EndDrag();
    QDialog::hideEvent(event);
}

bool TSkinDialog::ActivatePass() {
    PreviewTitle->SetFontColor(FHost.TitleTextColour());
    PreviewTitle->move(width() / 2 - PreviewTitle->width() / 2,
                       PreviewStrip->height() / 2 - (PreviewTitle->height() / 10) * 7);

    FActivatedOnce = true;
    FRememberedName = SkinNameBox->currentText();
    SkinNameBox->lineEdit()->selectAll();
    if (SkinNameBox->currentText().isEmpty() || RefusedSkinName(SkinNameBox->currentText()))
        SkinNameBox->setEditText(QStringLiteral("Default"));

    RefillSkinList();
    return DirectoryExists(CurrentSkinFolder());
}

void TSkinDialog::ActivateOnShow() {
    // A missing skin folder sends the user to the settings dialog. The
    // activation starts again after it only when the user changed the skin
    // settings there (or the folder has appeared meanwhile); otherwise asking
    // again would never end. Then the dialog stays open to pick another skin
    // from its list, or closes when the skin root holds none.
    while (!ActivatePass()) {
        ShowMessage(QStringLiteral("スキン用のパスが正しく設定されていません。"));
        const bool localBefore = FHost.Settings().LocalSkin;
        const std::string pathBefore = FHost.Settings().SkinPath;
        FHost.EditSettings();
        const bool changed = FHost.Settings().LocalSkin != localBefore || FHost.Settings().SkinPath != pathBefore;
        if (changed || DirectoryExists(CurrentSkinFolder())) continue;
        if (SkinNameBox->count() == 0) Close();
        return;
    }
    LoadPreview(FHost.Skins().Load(CurrentSkinFolder()));
}

// ---- load and apply ----

void TSkinDialog::LoadPreview(const TSkin& skin) {
    PreviewStrip->SetPicture(skin.Caption);
    TRgnBtn* previews[] = {ClosePreview, ShadePreview, ToolbarPreview};
    for (std::size_t i = 0; i < 3; ++i) {
        previews[i]->SetGlyph(1, skin.Title[i]);
        previews[i]->SetGlyph(2, skin.TitleDown[i]);
    }
    Wallpaper->SetPicture(skin.Wall);
    for (TMDIWallpaper* wall : GroupWallpapers) wall->SetPicture(skin.Wall);
    for (TRgnBtn* preview : previews) preview->RefreshRgn();
}

void TSkinDialog::LoadSkin() {
    const QString name = SkinNameBox->currentText();
    if (name.isEmpty()) return;
    if (RefusedSkinName(name)) {
        SkinNameBox->setEditText(FRememberedName);
        SkinNameBox->lineEdit()->selectAll();
        return;
    }
    const std::string folder = CurrentSkinFolder();
    if (!DirectoryExists(folder)) {
        ShowMessage(name + QStringLiteral("は存在しないスキンフォルダです。"));
        SkinNameBox->setEditText(FRememberedName);
        SkinNameBox->lineEdit()->selectAll();
        return;
    }
    // Every picture is read before any window changes: a missing or bad file
    // leaves all as it was.
    const TSkin skin = FHost.Skins().Load(folder);
    LoadPreview(skin);
    FHost.Skins().PutPushButtons(skin);
    const std::string dat = folder + "skin.dat";
    if (FileExists(dat)) {
        ReadSkinDatIntoDialog(dat);
        PreviewTitle->SetFontColor(ColorToQColor(TitleColor));
        for (TLabel* label : PushCaptions()) SetCaptionColour(label, CaptionColor);
    }
}

void TSkinDialog::ApplySkin() {
    const QString name = SkinNameBox->currentText();
    if (name.isEmpty()) return;
    if (RefusedSkinName(name)) {
        if (FActivatedOnce) SkinNameBox->setEditText(FRememberedName);
        return;
    }
    const std::string folder = CurrentSkinFolder();
    if (!DirectoryExists(folder)) {
        ShowMessage(name + QStringLiteral("は存在しないスキンフォルダです。"));
        // Before the first activation there is no remembered name to go back
        // to; the saved skin name then stays rather than being emptied.
        if (FActivatedOnce) SkinNameBox->setEditText(FRememberedName);
        Close();
        return;
    }
    // Another skin than the one the dialog opened with: its own positions and
    // colours come first. The images below still come from `folder`.
    if (name != FRememberedName) LoadSkin();
    FHost.Skins().Apply(folder, DialogSkinDat());
    Close();
}

// ---- closing ----

void TSkinDialog::Close() {
    if (isVisible())
        reject();
    else
        FinishClosing();  // hidden (the apply step at start-up): only the close handling
}

void TSkinDialog::done(int result) {
    FinishClosing();
    QDialog::done(result);
}

void TSkinDialog::FinishClosing() {
    EndDrag();
    if (SkinNameBox->currentText().isEmpty()) SkinNameBox->setEditText(FRememberedName);
}

void TSkinDialog::Leave() {
    SkinNameBox->setEditText(FRememberedName);
    Close();
}

void TSkinDialog::NameBoxKey(int key) {
    if (key == 27)
        Close();
    else if (key == 13)
        LoadSkin();
}

// ---- colours ----

void TSkinDialog::ChooseTitleColour() {
    // The chooser starts from the preview title's colour; cancelling it keeps
    // that colour.
    TitleColor = QColorToColor(PreviewTitle->FontColor());
    QColor color = ColorToQColor(TitleColor);
    if (ChooseColor(color, this)) TitleColor = QColorToColor(color);
    PreviewTitle->SetFontColor(ColorToQColor(TitleColor));
}

void TSkinDialog::ChooseCaptionColour() {
    CaptionColor = QColorToColor(CloseCaption->FontColor());
    QColor color = ColorToQColor(CaptionColor);
    if (ChooseColor(color, this)) CaptionColor = QColorToColor(color);
    for (TLabel* label : PushCaptions()) SetCaptionColour(label, CaptionColor);
}

std::array<TLabel*, 5> TSkinDialog::PushCaptions() const {
    return {CloseCaption, LoadCaption, ApplyCaption, TitleColourCaption, CaptionColourCaption};
}

// ---- moving the title buttons ----

void TSkinDialog::MovePreview(TRgnBtn* button, int dx, int dy) { button->move(button->x() + dx, button->y() + dy); }

void TSkinDialog::DragOverPreviewStrip(QObject* source, int, int, bool& accept) {
    accept = qobject_cast<TRgnBtn*>(source) != nullptr;
}

void TSkinDialog::DropOnPreviewStrip(QObject* source, int x, int y) {
    auto* button = qobject_cast<TRgnBtn*>(source);
    if (!button) return;
    button->move(x - 8, y - 8);
    button->RefreshRgn();
}

void TSkinDialog::BeginDrag(TRgnBtn* button) {
    EndDrag();
    FDragSource = button;
    QApplication::setOverrideCursor(Qt::DragMoveCursor);
}

// The drag follows the mouse while the pressed button keeps it; only the
// preview strip takes the drop.
void TSkinDialog::DragTo(const QPoint& dialogPoint, bool drop) {
    TRgnBtn* source = FDragSource;
    if (!source) return;
    const QPoint at = PreviewStrip->mapFrom(this, dialogPoint);
    bool accept = false;
    if (PreviewStrip->rect().contains(at)) DragOverPreviewStrip(source, at.x(), at.y(), accept);
    if (!drop) {
        QApplication::changeOverrideCursor(accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        return;
    }
    EndDrag();
    if (accept) DropOnPreviewStrip(source, at.x(), at.y());
}

void TSkinDialog::EndDrag() {
    if (!FDragSource) return;
    FDragSource = nullptr;
    QApplication::restoreOverrideCursor();
}

bool TSkinDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == ClosePreview || watched == ShadePreview || watched == ToolbarPreview) {
        auto* button = static_cast<TRgnBtn*>(watched);
        if (type == QEvent::MouseButtonPress) {
            BeginDrag(button);
        } else if ((type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) && button == FDragSource) {
            const auto* e = static_cast<QMouseEvent*>(event);
            DragTo(button->mapTo(this, e->position().toPoint()), type == QEvent::MouseButtonRelease);
        }
        return false;
    }
    if (type == QEvent::KeyPress) {
        const int code = KeyCode(static_cast<QKeyEvent*>(event));
        if ((watched == SkinNameBox || watched == SkinNameBox->lineEdit()) && code) {
            NameBoxKey(code);
            return true;
        }
        // Esc on any arrow button closes.
        if (code == 27 && qobject_cast<TButton*>(watched) && watched->parent() &&
            qobject_cast<QGroupBox*>(watched->parent())) {
            Close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
