#pragma once
// The skin settings dialog. Created once at start-up by the program and shown
// modally, as the same object, as often as needed. It edits a copy of a skin
// (Edit): the skin name, the title-button positions (its preview buttons)
// and the two colours; the load step (LoadSkin) previews a skin folder,
// and the apply step (ApplySkin) hands the copy to the program's skin
// manager, which carries it into every window.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <array>
#include <string>

#include "platform/widgets/Colors.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/Skin.h"
#include "skins/SkinManager.h"

class QComboBox;
class QGroupBox;
class TButton;
class TImage;
class TLabel;
class TMDIWallpaper;
struct TSkinDat;

class TSkinDialog : public QDialog, public TSkinnedWindow {
    Q_OBJECT
public:
    explicit TSkinDialog(TSkinHost& host);
    ~TSkinDialog() override;

    // The colours the two colour choosers hold: title text (white at first)
    // and push-button captions (black at first). Plain RGB values.
    TColor TitleColor = clWhite;
    TColor CaptionColor = clBlack;

    // The name box's text when the dialog was last activated (empty before).
    const QString& RememberedName() const { return FRememberedName; }

    // The skin to edit: its name into the name box, its title-button places
    // onto the preview buttons, its colours.
    void Edit(const TSkinDat& skin);

    // ---- the skin on the dialog itself: its push buttons and their captions ----
    void PutSkinPushButtons(const TSkin& skin) override;
    void PutSkin(const TSkin& skin) override;
    void PutSkinColours(TColor title, TColor caption) override;

    // The skin root and the skin folder of the name box's name, as the
    // program's settings give them now (file-system paths).
    std::string CurrentSkinRoot() const;
    std::string CurrentSkinFolder() const;

    // 読込, the load step: the skin of the name box into the preview, its
    // skin.dat into the dialog, its push buttons onto every window.
    void LoadSkin();
    // 反映, the apply step: the skin of the name box, with the dialog's
    // positions and colours, into every window through the skin manager.
    void ApplySkin();
    // 終了: the remembered name back into the name box, and close.
    void Leave();
    // ｷｬﾌﾟｼｮﾝ and ﾎﾞﾀﾝ: the title text and caption colours, by the colour chooser.
    void ChooseTitleColour();
    void ChooseCaptionColour();

    // Whether the preview strip takes a drop of `source` (only a shaped image button).
    void DragOverPreviewStrip(QObject* source, int x, int y, bool& accept);

    // Closes the dialog; its close handling runs also when it is hidden.
    void Close();

    // The preview button being dragged, if any.
    TRgnBtn* DragSource() const { return FDragSource; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    // Each showing: the preview title, the list of skins and the preview of
    // the name box's skin; a missing skin folder sends the user to the
    // settings dialog.
    void ActivateOnShow();
    // One pass of the activation up to the preview: the preview title, the
    // remembered name, the list of skins; false when the pass goes no
    // further because the skin folder is missing.
    bool ActivatePass();
    // The close handling: no drag left, and an empty name box gets the
    // remembered name back.
    void FinishClosing();
    // Esc in the name box closes, Enter loads.
    void NameBoxKey(int key);
    // The preview strip, the preview buttons and the six backgrounds from a
    // skin folder, then the preview buttons' outlines.
    void LoadPreview(const TSkin& skin);
    // skin.dat into the dialog; what was read before a failing line stays.
    void ReadSkinDatIntoDialog(const std::string& path);
    TSkinDat DialogSkinDat() const;
    void SetDialogSkinDat(const TSkinDat& dat);
    void RefillSkinList();
    void MovePreview(TRgnBtn* button, int dx, int dy);
    // Dragging a preview button over the preview strip.
    void BeginDrag(TRgnBtn* button);
    void DragTo(const QPoint& dialogPoint, bool drop);
    void DropOnPreviewStrip(QObject* source, int x, int y);
    void EndDrag();
    // The captions of the dialog's own push buttons.
    std::array<TLabel*, 5> PushCaptions() const;

    TSkinHost& FHost;
    QString FRememberedName;
    bool FActivatedOnce = false;
    bool FActivationQueued = false;
    QPointer<TRgnBtn> FDragSource;

    // The preview strip: caption.bmp unscaled at its top-left corner; the
    // preview buttons are dropped on it.
    TImage* PreviewStrip;
    // The preview title; its colour is the title text colour.
    TLabel* PreviewTitle;
    // The previews of the main window's close, shade and toolbar buttons on
    // the preview strip, in the title strip's coordinates. Their object
    // names are the main window's buttons' (RgnBtn1 … RgnBtn3), which a bad
    // picture's message names.
    TRgnBtn* ClosePreview;
    TRgnBtn* ShadePreview;
    TRgnBtn* ToolbarPreview;

    // 終了ﾎﾞﾀﾝ位置, ｼｪｰﾄﾞﾎﾞﾀﾝ位置, ﾂｰﾙﾊﾞｰﾎﾞﾀﾝ位置: the arrows ↑ ↓ ← → of
    // each preview.
    QGroupBox* CloseGroup;
    QGroupBox* ShadeGroup;
    QGroupBox* ToolbarGroup;

    // スキンパス設定: the name box (the current skin's name, "Default" at
    // first; its list holds the skins of the skin root) and 読込.
    QGroupBox* SkinPathGroup;
    QComboBox* SkinNameBox;
    TRgnBtn* LoadButton;
    TLabel* LoadCaption;

    // 色設定: ｷｬﾌﾟｼｮﾝ (title text colour) and ﾎﾞﾀﾝ (caption colour).
    QGroupBox* ColourGroup;
    TRgnBtn* TitleColourButton;
    TLabel* TitleColourCaption;
    TRgnBtn* CaptionColourButton;
    TLabel* CaptionColourCaption;

    // 反映 and 終了.
    TRgnBtn* ApplyButton;
    TLabel* ApplyCaption;
    TRgnBtn* CloseButton;
    TLabel* CloseCaption;

    // The dialog's own background, then those of the five groups.
    TMDIWallpaper* Wallpaper;
    std::array<TMDIWallpaper*, 5> GroupWallpapers;
};
