#pragma once
// The settings dialog. Created once at start-up by the program and shown
// modally, as the same object, as often as needed. It edits a copy of the
// program's settings (Edit) and hands them back when "反映" applies them; the
// rest of the program reads the program's values, never these controls.
#include <QDialog>
#include <array>

#include "platform/widgets/Skin.h"
#include "settings/Settings.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class TLabel;
class TMDIWallpaper;
class TRgnBtn;

// What the settings dialog needs of the program: to take the settings it
// applies.
class TSettingsHost {
public:
    virtual ~TSettingsHost() = default;
    // The settings become the program's: written to the settings file first
    // (its error raised, and nothing taken), then in effect at once where
    // they can be.
    virtual void ApplySettings(const TSettingsValues& values) = 0;
};

class TSettingsDialog : public QDialog, public TSkinnedWindow {
    Q_OBJECT
public:
    explicit TSettingsDialog(TSettingsHost& host);

    // ---- the skin: the two backgrounds, 反映, 終了 and 選択 (with its disabled image), the captions ----
    void PutSkinPushButtons(const TSkin& skin) override;
    void PutSkin(const TSkin& skin) override;
    void PutSkinColours(TColor title, TColor caption) override;

    // What the dialog shows of the server: who is logged in (UTF-8 made
    // QString), the certificate pinned, and one refused (empty: none; "-":
    // the server spoke no TLS where it did before).
    void ShowServer(const QString& account, const std::string& pinned, const std::string& refused);

    // The controls' settings (code page 932 texts) into `v`: server to
    // shortcut words; the skin name and the window position are not here.
    void GetSettings(TSettingsValues& v) const;
    // The same settings from `v` into the controls, in the order they are read.
    void SetSettings(const TSettingsValues& v);
    // The settings to edit: into the controls, and kept for what the
    // controls do not show (the skin name, the window position).
    void Edit(const TSettingsValues& values);
    // The password field takes the focus once the dialog is up.
    void FocusPasswordOnceShown();

    // 選択: the folder chooser, while the local skin switch is on.
    void ChooseFolder();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // 反映: the settings to the program (which saves them and puts them in
    // effect), then close; a failed save leaves the dialog open.
    void Apply();
    // 終了, and Escape in the server, port and check boxes: close without saving.
    void CloseWithoutSaving();
    // The local skin switch changed: the folder controls follow it; off
    // empties the folder.
    void LocalSkinSwitched();
    // The folder field and its chooser follow the local skin switch.
    void EnableFolderControls(bool on);

    TSettingsHost& FHost;
    TSettingsValues FValues;

    TMDIWallpaper* Wallpaper;  // the dialog's background tile
    TLabel* ServerLabel;       // サーバーの場所
    QLineEdit* ServerEdit;     // server ("127.0.0.1")
    TLabel* PortLabel;         // ポート番号
    QLineEdit* PortEdit;       // port ("901")
    QCheckBox* ClockCheck;     // 時計、運勢を表示する (on)
    TLabel* ClockCaption;
    QCheckBox* RokuyoCheck;  // 六曜を表示する。 (on)
    TLabel* RokuyoCaption;
    QCheckBox* LocalModeCheck;  // ローカルで使用する (off)
    TLabel* LocalModeCaption;
    QCheckBox* LocalSkinCheck;  // スキンはローカルを利用する。 (off)
    TLabel* LocalSkinCaption;
    QLineEdit* SkinFolderEdit;    // the local skin folder (empty, read-only, disabled)
    TRgnBtn* ChooseFolderButton;  // 選択: the folder chooser (disabled)
    TLabel* ChooseFolderCaption;
    QGroupBox* ShortcutGroup;                 // 短縮設定
    TMDIWallpaper* ShortcutWallpaper;         // the group's background tile
    std::array<TLabel*, 6> ShortcutNumbers;   // １． … ６．
    std::array<QLineEdit*, 6> ShortcutEdits;  // shortcut words 1 … 6
    TRgnBtn* ApplyButton;                     // 反映: apply
    TLabel* ApplyCaption;
    TRgnBtn* CloseButton;  // 終了: close without saving
    TLabel* CloseCaption;
    QGroupBox* LoginGroup;  // サーバーへのログイン
    TMDIWallpaper* LoginWallpaper;
    TLabel* UserLabel;                  // 利用者名
    QLineEdit* UserEdit;                // the account on the server
    TLabel* PasswordLabel;              // パスワード
    QLineEdit* PasswordEdit;            // its password: never shown, never saved, sent once
    TLabel* LoginStateLabel;            // who is logged in now
    TLabel* CertificateLabel;           // サーバーの証明書 (SHA-256), or the new one refused
    TLabel* FingerprintLabel;           // its fingerprint
    QCheckBox* AcceptCertificateCheck;  // 新しい証明書を受け入れる (shown while one is refused)
    TLabel* AcceptCertificateCaption;
};
