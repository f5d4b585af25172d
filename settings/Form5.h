#pragma once
// The settings dialog. Created once at start-up by the program and shown
// modally, as the same object, as often as needed. It edits a copy of the
// program's settings (Edit) and hands them back when "反映" applies them; the
// rest of the program reads the program's values, never these controls.
#include <QDialog>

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

class TForm5 : public QDialog, public TSkinnedWindow {
    Q_OBJECT
public:
    explicit TForm5(TSettingsHost& host);

    // ---- the skin: the two backgrounds, 反映, 終了 and 選択 (with its disabled image), the captions ----
    void PutSkinPushButtons(const TSkin& skin) override;
    void PutSkin(const TSkin& skin) override;
    void PutSkinColours(TColor title, TColor caption) override;

    TMDIWallpaper* MDIWallpaper1;  // the dialog's background tile
    TLabel* Label1;        // サーバーの場所
    QLineEdit* Edit1;      // server ("127.0.0.1")
    TLabel* Label2;        // ポート番号
    QLineEdit* Edit2;      // port ("901")
    QCheckBox* CheckBox2;  // 時計、運勢を表示する (on)
    TLabel* Label4;
    QCheckBox* CheckBox3;  // 六曜を表示する。 (on)
    TLabel* Label7;
    QCheckBox* CheckBox1;  // ローカルで使用する (off)
    TLabel* Label3;
    QCheckBox* CheckBox4;  // スキンはローカルを利用する。 (off)
    TLabel* Label8;
    QLineEdit* Edit3;      // the local skin folder (empty, read-only, disabled)
    TRgnBtn* RgnBtn3;      // 選択: the folder chooser (disabled)
    TLabel* Label9;
    QGroupBox* GroupBox1;  // 短縮設定
    TMDIWallpaper* MDIWallpaper2;  // the group's background tile
    TLabel* Label10;       // １． … ６．
    TLabel* Label11;
    TLabel* Label12;
    TLabel* Label13;
    TLabel* Label14;
    TLabel* Label15;
    QLineEdit* Edit4;      // shortcut texts 1 … 6
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLineEdit* Edit9;
    TRgnBtn* RgnBtn1;      // 反映: apply
    TLabel* Label5;
    TRgnBtn* RgnBtn2;      // 終了: close without saving
    TLabel* Label6;
    QGroupBox* GroupBox2;  // サーバーへのログイン
    TMDIWallpaper* MDIWallpaper3;
    TLabel* Label16;       // 利用者名
    QLineEdit* Edit10;     // the account on the server
    TLabel* Label17;       // パスワード
    QLineEdit* Edit11;     // its password: never shown, never saved, sent once
    TLabel* Label18;       // who is logged in now
    TLabel* Label19;       // サーバーの証明書 (SHA-256), or the new one refused
    TLabel* Label20;       // its fingerprint
    QCheckBox* CheckBox5;  // 新しい証明書を受け入れる (shown while one is refused)
    TLabel* Label21;

    // What the dialog shows of the server: who is logged in (UTF-8 made
    // QString), the certificate pinned, and one refused (empty: none; "-":
    // the server spoke no TLS where it did before).
    void ShowServer(const QString& account, const std::string& pinned, const std::string& refused);

    // The controls' settings (code page 932 texts) into `v`: server to
    // shortcut texts; the skin name and the window position are not here.
    void GetSettings(TSettingsValues& v) const;
    // The same settings from `v` into the controls, in the order they are read.
    void SetSettings(const TSettingsValues& v);
    // The settings to edit: into the controls, and kept for what the
    // controls do not show (the skin name, the window position).
    void Edit(const TSettingsValues& values);

    // ---- handlers ----
    // Each showing: the folder controls follow CheckBox4.
    void FormShow();
    // Label3, Label4, Label7, Label8 toggle their check boxes.
    void Label3Click();
    void Label4Click();
    void Label7Click();
    void Label8Click();
    void Label21Click();
    // CheckBox4 changed: the folder controls follow it; unchecked empties Edit3.
    void CheckBox4Click();
    // The folder chooser, while CheckBox4 is checked.
    void RgnBtn3Click();
    // Escape in the server, port and check boxes: close without saving.
    void Edit1KeyPress(char& key);
    // The settings to the program (which saves them and puts them in
    // effect), then close; a failed save leaves the dialog open.
    void RgnBtn1Click();
    // Close without saving.
    void RgnBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnableFolderControls(bool on);

    TSettingsHost& FHost;
    TSettingsValues FValues;
};
