/*
 * Builds the settings dialog's controls at fixed pixel positions, loads them from a settings value
 * and reads them back, and passes the result to the host when 反映 is pressed. Edit keeps a full
 * copy in FValues and fills the controls through SetSettings. Apply starts from that copy, lets
 * GetSettings overwrite only the fields the controls cover, and calls FHost.ApplySettings. It then
 * wipes the password, stores the applied copy and closes. ShowServer sets the login group's
 * certificate text and whether the accept switch is visible, which GetSettings reads back. Escape
 * closes only through the event filter on six controls, and the dialog's own key handler swallows
 * Escape and Enter.
 */
#include "settings/SettingsDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/SjisQt.h"
#include "settings/Settings.h"

namespace {

// The edit is always 20 pixels high; only its left, top and width vary.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, top, width, 20);
    return e;
}

// Only the bare 12 by 12 box; its caption is a separate TLabel that the constructor wires to
// toggle the box.
QCheckBox* MakeCheck(QWidget* parent, const char* name, int left, int top, bool checked) {
    auto* c = new TCheckBox(parent, QString::fromLatin1(name));
    c->setGeometry(left, top, 12, 12);
    c->setChecked(checked);
    return c;
}

// The label is moved, not resized, so its size is whatever the label gives itself for the caption.
TLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption) {
    auto* label = new TLabel(parent, QString::fromLatin1(name), caption);
    label->move(left, top);
    return label;
}

}  // namespace

// Every widget pointer is set here before the calls that read them: ShowServer uses UserLabel's
// colour, and SetSettings writes every edit.
TSettingsDialog::TSettingsDialog(TSettingsHost& host) : FHost(host) {
    setObjectName(QStringLiteral("SettingsDialog"));
    SetupFixedDialog(*this, QStringLiteral("設定"), 597, 199);
    Wallpaper = new TMDIWallpaper(this, QStringLiteral("Wallpaper"));

    ServerLabel = MakeLabel(this, "ServerLabel", 9, 8, QStringLiteral("サーバーの場所"));
    ServerEdit = MakeEdit(this, "ServerEdit", 104, 4, 121, QString());
    PortLabel = MakeLabel(this, "PortLabel", 9, 32, QStringLiteral("ポート番号"));
    PortEdit = MakeEdit(this, "PortEdit", 104, 28, 121, QString());
    ClockCheck = MakeCheck(this, "ClockCheck", 8, 58, false);
    ClockCaption = MakeLabel(this, "ClockCaption", 27, 59, QStringLiteral("時計、運勢を表示する"));
    RokuyoCheck = MakeCheck(this, "RokuyoCheck", 8, 82, false);
    RokuyoCaption = MakeLabel(this, "RokuyoCaption", 27, 83, QStringLiteral("六曜を表示する。"));
    LocalModeCheck = MakeCheck(this, "LocalModeCheck", 8, 106, false);
    LocalModeCaption = MakeLabel(this, "LocalModeCaption", 27, 107, QStringLiteral("ローカルで使用する"));
    LocalSkinCheck = MakeCheck(this, "LocalSkinCheck", 8, 130, false);
    LocalSkinCaption = MakeLabel(this, "LocalSkinCaption", 27, 131, QStringLiteral("スキンはローカルを利用する。"));
    SkinFolderEdit = MakeEdit(this, "SkinFolderEdit", 8, 152, 153, QString());
    // The folder text can only change through ChooseFolder or SetSettings, never by typing.
    SkinFolderEdit->setReadOnly(true);

    const QFont captionFont = GothicFont(11);
    ChooseFolderButton = MakePushButton(this, QStringLiteral("ChooseFolderButton"), 168, 152, ChooseFolderCaption,
                                        QStringLiteral("ChooseFolderCaption"), QStringLiteral("選択"), &captionFont);

    ShortcutGroup = new QGroupBox(QStringLiteral("短縮設定"), this);
    ShortcutGroup->setObjectName(QStringLiteral("ShortcutGroup"));
    ShortcutGroup->setGeometry(240, 0, 137, 161);
    ShortcutWallpaper = new TMDIWallpaper(ShortcutGroup, QStringLiteral("ShortcutWallpaper"), 0, 0);
    const QString numbers[] = {QStringLiteral("１．"), QStringLiteral("２．"), QStringLiteral("３．"),
                               QStringLiteral("４．"), QStringLiteral("５．"), QStringLiteral("６．")};
    // Row k puts its label at y 19 + 24k and its edit at 16 + 24k; the sixth row (k = 5) lands at
    // 139 and 136, inside the group's 161-pixel height.
    for (int k = 0; k < 6; ++k) {
        const std::string n = std::to_string(k + 1);
        ShortcutNumbers[k] = MakeLabel(ShortcutGroup, ("ShortcutNumber" + n).c_str(), 9, 19 + 24 * k, numbers[k]);
        ShortcutEdits[k] = MakeEdit(ShortcutGroup, ("ShortcutEdit" + n).c_str(), 32, 16 + 24 * k, 97, QString());
    }

    // The account on the server and its certificate, beside the shortcuts.
    LoginGroup = new QGroupBox(QStringLiteral("サーバーへのログイン"), this);
    LoginGroup->setObjectName(QStringLiteral("LoginGroup"));
    LoginGroup->setGeometry(384, 0, 205, 161);
    LoginWallpaper = new TMDIWallpaper(LoginGroup, QStringLiteral("LoginWallpaper"), 0, 0);
    UserLabel = MakeLabel(LoginGroup, "UserLabel", 9, 19, QStringLiteral("利用者名"));
    UserEdit = MakeEdit(LoginGroup, "UserEdit", 68, 16, 129, QString());
    PasswordLabel = MakeLabel(LoginGroup, "PasswordLabel", 9, 43, QStringLiteral("パスワード"));
    PasswordEdit = MakeEdit(LoginGroup, "PasswordEdit", 68, 40, 129, QString());
    // The password is never shown as typed, and SetSettings never puts a stored one back.
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setPlaceholderText(QStringLiteral("変えるときだけ"));
    const QFont small = GothicFont(10);
    LoginStateLabel = MakeLabel(LoginGroup, "LoginStateLabel", 9, 64, QString());
    LoginStateLabel->setFont(small);
    LoginStateLabel->resize(190, 14);
    CertificateLabel = MakeLabel(LoginGroup, "CertificateLabel", 9, 82, QStringLiteral("サーバーの証明書 (SHA-256)"));
    FingerprintLabel = MakeLabel(LoginGroup, "FingerprintLabel", 9, 97, QString());
    FingerprintLabel->setFont(small);
    FingerprintLabel->resize(192, 40);
    AcceptCertificateCheck = MakeCheck(LoginGroup, "AcceptCertificateCheck", 8, 141, false);
    AcceptCertificateCaption =
        MakeLabel(LoginGroup, "AcceptCertificateCaption", 27, 141, QStringLiteral("新しい証明書を受け入れる"));
    // No account and empty pinned and refused values: the "none yet" text is shown and the accept
    // switch and its caption are hidden.
    ShowServer({}, {}, {});

    ApplyButton = MakePushButton(this, QStringLiteral("ApplyButton"), 256, 176, ApplyCaption,
                                 QStringLiteral("ApplyCaption"), QStringLiteral("反映"), &captionFont);
    CloseButton = MakePushButton(this, QStringLiteral("CloseButton"), 320, 175, CloseCaption,
                                 QStringLiteral("CloseCaption"), QStringLiteral("終了"), &captionFont);
    // The initial values live in one place: TSettingsValues.
    SetSettings(TSettingsValues());
    // The toggled connection below does not exist yet when SetSettings sets the local skin switch,
    // so the folder controls are disabled here by hand.
    EnableFolderControls(false);

    // Tab order: the local switch comes before the clock and rokuyo switches.
    std::vector<QWidget*> tabOrder = {ServerEdit,  PortEdit,       LocalModeCheck, ClockCheck,
                                      RokuyoCheck, LocalSkinCheck, SkinFolderEdit};
    tabOrder.insert(tabOrder.end(), ShortcutEdits.begin(), ShortcutEdits.end());
    tabOrder.insert(tabOrder.end(), {UserEdit, PasswordEdit, AcceptCertificateCheck});
    // Each widget is linked to the next one: 7 + 6 + 3 = 16 widgets give 15 links.
    for (std::size_t i = 0; i + 1 < tabOrder.size(); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // A check box's caption toggles it.
    for (auto [caption, check] : {std::pair{LocalModeCaption, LocalModeCheck}, std::pair{ClockCaption, ClockCheck},
                                  std::pair{RokuyoCaption, RokuyoCheck}, std::pair{LocalSkinCaption, LocalSkinCheck},
                                  std::pair{AcceptCertificateCaption, AcceptCertificateCheck}})
        connect(caption, &TLabel::clicked, check, &QCheckBox::toggle);
    // This also fires when SetSettings changes the switch. SetSettings writes the folder text
    // after the switch, so a clear caused by switching off cannot wipe the path being loaded.
    connect(LocalSkinCheck, &QCheckBox::toggled, this, &TSettingsDialog::LocalSkinSwitched);
    connect(ChooseFolderButton, &TRgnBtn::clicked, this, &TSettingsDialog::ChooseFolder);
    connect(ApplyButton, &TRgnBtn::clicked, this, &TSettingsDialog::Apply);
    connect(CloseButton, &TRgnBtn::clicked, this, &TSettingsDialog::CloseWithoutSaving);
    // Only these six controls get the filter. Escape in the shortcut or login fields does not
    // close the dialog from here.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ServerEdit, PortEdit, LocalModeCheck, ClockCheck, RokuyoCheck, LocalSkinCheck})
        w->installEventFilter(this);
}

// Fields the controls do not cover are left in `v` as they were. This is why Apply passes a copy
// of FValues rather than a fresh value.
void TSettingsDialog::GetSettings(TSettingsValues& v) const {
    v.Server = QStringToSjis(ServerEdit->text());
    v.Port = QStringToSjis(PortEdit->text());
    v.Local = LocalModeCheck->isChecked();
    v.ShowClock = ClockCheck->isChecked();
    v.ShowRokuyo = RokuyoCheck->isChecked();
    v.LocalSkin = LocalSkinCheck->isChecked();
    // The folder is a file-system path here and code page 932 text in the file.
    v.SkinPath = QStringToSjis(SkinFolderEdit->text());
    for (std::size_t i = 0; i < v.ShortcutWords.size(); ++i)
        v.ShortcutWords[i] = QStringToSjis(ShortcutEdits[i]->text());
    v.UserName = QStringToSjis(UserEdit->text().trimmed());
    // The password is not converted to code page 932: QString::toStdString gives its UTF-8 bytes.
    v.Password = PasswordEdit->text().toStdString();
    // isVisibleTo(this) tests the switch relative to the dialog, so a switch hidden by ShowServer
    // counts as off even if it was left checked.
    v.AcceptCertificate = AcceptCertificateCheck->isVisibleTo(this) && AcceptCertificateCheck->isChecked();
}

// The accept-certificate switch is not loaded here; ShowServer alone sets it.
void TSettingsDialog::SetSettings(const TSettingsValues& v) {
    ServerEdit->setText(SjisToQString(v.Server));
    PortEdit->setText(SjisToQString(v.Port));
    LocalModeCheck->setChecked(v.Local);
    ClockCheck->setChecked(v.ShowClock);
    RokuyoCheck->setChecked(v.ShowRokuyo);
    LocalSkinCheck->setChecked(v.LocalSkin);
    SkinFolderEdit->setText(SjisToQString(v.SkinPath));
    for (std::size_t i = 0; i < v.ShortcutWords.size(); ++i)
        ShortcutEdits[i]->setText(SjisToQString(v.ShortcutWords[i]));
    UserEdit->setText(SjisToQString(v.UserName));
    // The password field always starts empty, whatever `v.Password` holds.
    PasswordEdit->clear();
}

namespace {
// "AB:CD:..." in lines of eleven bytes, so that it fits the group.
QString FingerprintLines(const std::string& fingerprint) {
    QString text = QString::fromStdString(fingerprint);
    // This replaces every 33rd character from index 32 without changing the length. A 32-byte
    // fingerprint written as two hex digits and a colon per byte has 95 characters. Indexes 32 and
    // 65 are the colons after the 11th and 22nd bytes, so it shows as lines of 11, 11 and 10
    // bytes.
    for (int at = 32; at < text.size(); at += 33) text[at] = QLatin1Char('\n');
    return text;
}
}  // namespace

// There are three cases: no refusal shows the pinned fingerprint, or the "none yet" text if
// nothing is pinned; "-" shows the loss of encryption; any other refused value shows that
// fingerprint, with the old one as a tooltip.
void TSettingsDialog::ShowServer(const QString& account, const std::string& pinned, const std::string& refused) {
    LoginStateLabel->setText(account);
    const bool changed = !refused.empty();
    if (!changed) {
        CertificateLabel->SetCaption(QStringLiteral("サーバーの証明書 (SHA-256)"));
        FingerprintLabel->setText(pinned.empty()
                                      ? QStringLiteral("まだありません（暗号化した接続の\n最初に登録します）")
                                      : FingerprintLines(pinned));
        FingerprintLabel->setToolTip({});
    } else if (refused == "-") {
        CertificateLabel->SetCaption(QStringLiteral("サーバーが暗号化をやめました"));
        FingerprintLabel->setText(QStringLiteral("受け入れると、証明書の登録を消して\n暗号化なしで接続します"));
        FingerprintLabel->setToolTip(QString::fromStdString("これまでの証明書: " + pinned));
    } else {
        CertificateLabel->SetCaption(QStringLiteral("新しい証明書 (前回と違います)"));
        FingerprintLabel->setText(FingerprintLines(refused));
        FingerprintLabel->setToolTip(QString::fromStdString("これまでの証明書: " + pinned));
    }
    // With no refusal, the caption takes the user name label's colour.
    CertificateLabel->SetFontColor(changed ? QColor(Qt::red) : UserLabel->FontColor());
    // The switch is reset on every call, so an earlier tick is not carried over to a new refusal.
    AcceptCertificateCheck->setChecked(false);
    AcceptCertificateCheck->setVisible(changed);
    AcceptCertificateCaption->setVisible(changed);
}

// Only the apply and close buttons are dressed here; PutSkin also dresses the folder button.
void TSettingsDialog::PutSkinPushButtons(const TSkin& skin) {
    PutPush(ApplyButton, skin, false);
    PutPush(CloseButton, skin, false);
}

void TSettingsDialog::PutSkin(const TSkin& skin) {
    Wallpaper->SetPicture(skin.Wall);
    ShortcutWallpaper->SetPicture(skin.Wall);
    LoginWallpaper->SetPicture(skin.Wall);
    PutSkinPushButtons(skin);
    // This is the only button given `true`, and the only button EnableFolderControls can disable.
    PutPush(ChooseFolderButton, skin, true);
}

void TSettingsDialog::PutSkinColours(TColor, TColor caption) {
    // The title colour is ignored; only the two button captions are recoloured.
    for (TLabel* label : {ApplyCaption, CloseCaption}) label->SetFontColor(ColorToQColor(caption));
}

void TSettingsDialog::Edit(const TSettingsValues& values) {
    // The copy keeps the fields the controls lack, so Apply sends them back unchanged.
    FValues = values;
    SetSettings(values);
}

void TSettingsDialog::EnableFolderControls(bool on) {
    SkinFolderEdit->setEnabled(on);
    ChooseFolderButton->setEnabled(on);
    ChooseFolderCaption->setEnabled(on);
}

void TSettingsDialog::LocalSkinSwitched() {
    const bool on = LocalSkinCheck->isChecked();
    EnableFolderControls(on);
    // Switching off discards the folder, so switching back on leaves it empty until one is chosen.
    if (!on) SkinFolderEdit->clear();
}

void TSettingsDialog::ChooseFolder() {
    // The button is disabled while the switch is off, but this method is public and can be called
    // directly.
    if (!LocalSkinCheck->isChecked()) return;
    QString folder;
    // The field changes only when a folder was actually picked; the flags let the chooser create
    // one.
    if (SelectDirectory(folder, sdAllowCreate | sdPerformCreate | sdPrompt, this)) SkinFolderEdit->setText(folder);
}

void TSettingsDialog::Apply() {
    TSettingsValues v = FValues;
    GetSettings(v);
    // A failed write ends here: the dialog stays open and nothing is taken.
    FHost.ApplySettings(v);
    // The password went to the program once: nothing of it stays here.
    PasswordEdit->clear();
    // The string's bytes are overwritten with NULs before it is emptied, so the copy kept in
    // FValues holds no password.
    v.Password.assign(v.Password.size(), '\0');
    v.Password.clear();
    // Acceptance applies once: the kept copy says false, so the next Apply accepts again only if
    // the switch is ticked again.
    v.AcceptCertificate = false;
    FValues = v;
    accept();
}

// FValues is untouched. The controls keep what was typed until the next Edit or SetSettings.
void TSettingsDialog::CloseWithoutSaving() { reject(); }

void TSettingsDialog::FocusPasswordOnceShown() {
    // The zero-delay timer runs after the pending show events. Because the edit is the context
    // object, the call is dropped if the edit is gone first.
    QTimer::singleShot(0, PasswordEdit, [edit = PasswordEdit] { edit->setFocus(); });
}

void TSettingsDialog::showEvent(QShowEvent* event) {
    // The base handler runs first, so the dialog is shown before its controls change.
    QDialog::showEvent(event);
    // Each showing: the folder controls follow the local skin switch.
    EnableFolderControls(LocalSkinCheck->isChecked());
}

// Escape closes only from the fields that ask for it (see eventFilter); Enter
// means nothing here.
void TSettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Swallowing Escape stops QDialog from rejecting on it. Swallowing Return and Enter stops any
    // default button from firing.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only the six controls given this filter reach this point. Returning true keeps the key from
    // them.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        CloseWithoutSaving();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
