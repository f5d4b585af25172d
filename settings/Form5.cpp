/*
 * Builds the settings dialog with fixed pixel geometry and moves values between a TSettingsValues
 * and its controls: SetSettings fills the controls, and GetSettings reads them back. Edit keeps a
 * full copy in FValues, so that applying with 反映 lays the controls over that copy, hands the
 * result to the TSettingsHost, and then wipes the password. ShowServer separately shows the login
 * and certificate state, and reveals the acceptance check box only while a certificate is refused.
 * Escape closes the dialog only from the six filtered fields, and Enter is swallowed.
 */
#include "settings/Form5.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/SjisQt.h"
#include "settings/Settings.h"

namespace {

// Every edit is 20 pixels tall; only its position and width vary.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, top, width, 20);
    return e;
}

// The check box is a bare 12 by 12 square with no text; its caption is a separate TLabel placed
// beside it, and that label's click handler toggles it.
QCheckBox* MakeCheck(QWidget* parent, const char* name, int left, int top, bool checked) {
    auto* c = new TCheckBox(parent, QString::fromLatin1(name));
    c->setGeometry(left, top, 12, 12);
    c->setChecked(checked);
    return c;
}

// The label is only moved, never resized, so it keeps whatever size TLabel gives its caption.
TLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption) {
    auto* label = new TLabel(parent, QString::fromLatin1(name), caption);
    label->move(left, top);
    return label;
}

}  // namespace

TForm5::TForm5(TSettingsHost& host) : FHost(host) {
    setObjectName(QStringLiteral("Form5"));
    SetupFixedDialog(*this, QStringLiteral("設定"), 597, 199);
    MDIWallpaper1 = new TMDIWallpaper(this, QStringLiteral("MDIWallpaper1"));

    Label1 = MakeLabel(this, "Label1", 9, 8, QStringLiteral("サーバーの場所"));
    Edit1 = MakeEdit(this, "Edit1", 104, 4, 121, QString());
    Label2 = MakeLabel(this, "Label2", 9, 32, QStringLiteral("ポート番号"));
    Edit2 = MakeEdit(this, "Edit2", 104, 28, 121, QString());
    CheckBox2 = MakeCheck(this, "CheckBox2", 8, 58, false);
    Label4 = MakeLabel(this, "Label4", 27, 59, QStringLiteral("時計、運勢を表示する"));
    CheckBox3 = MakeCheck(this, "CheckBox3", 8, 82, false);
    Label7 = MakeLabel(this, "Label7", 27, 83, QStringLiteral("六曜を表示する。"));
    CheckBox1 = MakeCheck(this, "CheckBox1", 8, 106, false);
    Label3 = MakeLabel(this, "Label3", 27, 107, QStringLiteral("ローカルで使用する"));
    CheckBox4 = MakeCheck(this, "CheckBox4", 8, 130, false);
    Label8 = MakeLabel(this, "Label8", 27, 131, QStringLiteral("スキンはローカルを利用する。"));
    Edit3 = MakeEdit(this, "Edit3", 8, 152, 153, QString());
    Edit3->setReadOnly(true);

    const QFont captionFont = GothicFont(11);
    RgnBtn3 = MakePushButton(this, QStringLiteral("RgnBtn3"), 168, 152, Label9, QStringLiteral("Label9"),
                             QStringLiteral("選択"), &captionFont);

    GroupBox1 = new QGroupBox(QStringLiteral("短縮設定"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(240, 0, 137, 161);
    MDIWallpaper2 = new TMDIWallpaper(GroupBox1, QStringLiteral("MDIWallpaper2"), 0, 0);
    const char* const labelNames[] = {"Label10", "Label11", "Label12", "Label13", "Label14", "Label15"};
    const QString numbers[] = {QStringLiteral("１．"), QStringLiteral("２．"), QStringLiteral("３．"),
                               QStringLiteral("４．"), QStringLiteral("５．"), QStringLiteral("６．")};
    TLabel** labels[] = {&Label10, &Label11, &Label12, &Label13, &Label14, &Label15};
    const char* const editNames[] = {"Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"};
    QLineEdit** edits[] = {&Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    // Row k puts the edit at y = 16 + 24k and its label 3 pixels lower. For k = 5 the edit is at y
    // 136, so its bottom at 156 stays inside the group's height of 161.
    for (int k = 0; k < 6; ++k) {
        *labels[k] = MakeLabel(GroupBox1, labelNames[k], 9, 19 + 24 * k, numbers[k]);
        *edits[k] = MakeEdit(GroupBox1, editNames[k], 32, 16 + 24 * k, 97, QString());
    }

    // The account on the server and its certificate, beside the shortcuts.
    GroupBox2 = new QGroupBox(QStringLiteral("サーバーへのログイン"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(384, 0, 205, 161);
    MDIWallpaper3 = new TMDIWallpaper(GroupBox2, QStringLiteral("MDIWallpaper3"), 0, 0);
    Label16 = MakeLabel(GroupBox2, "Label16", 9, 19, QStringLiteral("利用者名"));
    Edit10 = MakeEdit(GroupBox2, "Edit10", 68, 16, 129, QString());
    Label17 = MakeLabel(GroupBox2, "Label17", 9, 43, QStringLiteral("パスワード"));
    Edit11 = MakeEdit(GroupBox2, "Edit11", 68, 40, 129, QString());
    Edit11->setEchoMode(QLineEdit::Password);
    Edit11->setPlaceholderText(QStringLiteral("変えるときだけ"));
    const QFont small = GothicFont(10);
    Label18 = MakeLabel(GroupBox2, "Label18", 9, 64, QString());
    Label18->setFont(small);
    Label18->resize(190, 14);
    Label19 = MakeLabel(GroupBox2, "Label19", 9, 82, QStringLiteral("サーバーの証明書 (SHA-256)"));
    Label20 = MakeLabel(GroupBox2, "Label20", 9, 97, QString());
    Label20->setFont(small);
    Label20->resize(192, 40);
    CheckBox5 = MakeCheck(GroupBox2, "CheckBox5", 8, 141, false);
    Label21 = MakeLabel(GroupBox2, "Label21", 27, 141, QStringLiteral("新しい証明書を受け入れる"));
    // With nothing refused, this takes the pinned branch: the label shows the "まだありません" text, and
    // CheckBox5 and Label21 start hidden.
    ShowServer({}, {}, {});

    RgnBtn1 = MakePushButton(this, QStringLiteral("RgnBtn1"), 256, 176, Label5, QStringLiteral("Label5"),
                             QStringLiteral("反映"), &captionFont);
    RgnBtn2 = MakePushButton(this, QStringLiteral("RgnBtn2"), 320, 175, Label6, QStringLiteral("Label6"),
                             QStringLiteral("終了"), &captionFont);
    // The initial values live in one place: TSettingsValues.
    SetSettings(TSettingsValues());
    // The signals are connected only further down, so the toggled signal from SetSettings never
    // reaches CheckBox4Click here; the folder controls are therefore disabled by hand to match the
    // unchecked default.
    EnableFolderControls(false);

    // Tab order: the local switch comes before the clock and rokuyo switches.
    QWidget* const tabOrder[] = {Edit1, Edit2, CheckBox1, CheckBox2, CheckBox3, CheckBox4, Edit3,
                                 Edit4, Edit5, Edit6,     Edit7,     Edit8,     Edit9,    Edit10, Edit11, CheckBox5};
    // Chains neighbouring pairs: the 16 widgets take 15 setTabOrder calls.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);

    connect(Label3, &TLabel::clicked, this, &TForm5::Label3Click);
    connect(Label4, &TLabel::clicked, this, &TForm5::Label4Click);
    connect(Label7, &TLabel::clicked, this, &TForm5::Label7Click);
    connect(Label8, &TLabel::clicked, this, &TForm5::Label8Click);
    connect(Label21, &TLabel::clicked, this, &TForm5::Label21Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TForm5::CheckBox4Click);
    connect(RgnBtn3, &TRgnBtn::clicked, this, &TForm5::RgnBtn3Click);
    connect(RgnBtn1, &TRgnBtn::clicked, this, &TForm5::RgnBtn1Click);
    connect(RgnBtn2, &TRgnBtn::clicked, this, &TForm5::RgnBtn2Click);
    // Only these six widgets get the filter, so Escape closes the dialog from them alone; anywhere
    // else keyPressEvent swallows it.
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, CheckBox1, CheckBox2, CheckBox3, CheckBox4})
        w->installEventFilter(this);
}

// Writes only the fields backed by controls and leaves SkinName, Left and Top as the caller passed
// them, so callers start from FValues.
void TForm5::GetSettings(TSettingsValues& v) const {
    v.Server = QStringToSjis(Edit1->text());
    v.Port = QStringToSjis(Edit2->text());
    v.Local = CheckBox1->isChecked();
    v.Tokei = CheckBox2->isChecked();
    v.Rokuyou = CheckBox3->isChecked();
    v.LocalSkin = CheckBox4->isChecked();
    // The folder is a file-system path here and code page 932 text in the file.
    v.SkinPath = QStringToSjis(Edit3->text());
    const QLineEdit* const edits[] = {Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
    // The loop runs over v.Tansyuku's size while indexing the six-entry edits array, so the two
    // must stay the same length.
    for (std::size_t i = 0; i < v.Tansyuku.size(); ++i) v.Tansyuku[i] = QStringToSjis(edits[i]->text());
    // The account name is trimmed of surrounding blanks, but the password is not.
    v.UserName = QStringToSjis(Edit10->text().trimmed());
    // toStdString gives UTF-8, so the password is not converted to code page 932 like the other
    // texts.
    v.Password = Edit11->text().toStdString();
    // isVisibleTo asks whether ShowServer revealed the box, and still answers correctly while the
    // dialog itself is hidden. A tick left on a hidden box therefore never counts.
    v.AcceptCertificate = CheckBox5->isVisibleTo(this) && CheckBox5->isChecked();
}

void TForm5::SetSettings(const TSettingsValues& v) {
    Edit1->setText(SjisToQString(v.Server));
    Edit2->setText(SjisToQString(v.Port));
    CheckBox1->setChecked(v.Local);
    CheckBox2->setChecked(v.Tokei);
    CheckBox3->setChecked(v.Rokuyou);
    CheckBox4->setChecked(v.LocalSkin);
    Edit3->setText(SjisToQString(v.SkinPath));
    QLineEdit* const edits[] = {Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
    for (std::size_t i = 0; i < v.Tansyuku.size(); ++i) edits[i]->setText(SjisToQString(v.Tansyuku[i]));
    Edit10->setText(SjisToQString(v.UserName));
    // The password field is always emptied, so a reopened dialog shows only the placeholder.
    Edit11->clear();
}

namespace {
// "AB:CD:..." in lines of eleven bytes, so that it fits the group.
QString FingerprintLines(const std::string& fingerprint) {
    QString text = QString::fromStdString(fingerprint);
    // Each byte takes three characters ("AB:"), so eleven bytes end at index 32, where the colon
    // becomes a line break. A 32-byte SHA-256 fingerprint of 95 characters breaks at 32 and 65,
    // giving lines of 11, 11 and 10 bytes.
    for (int at = 32; at < text.size(); at += 33) text[at] = QLatin1Char('\n');
    return text;
}
}  // namespace

// The refused argument picks one of three layouts: empty shows the pinned fingerprint or a "not
// yet" note, "-" explains that accepting drops encryption, and anything else shows the new
// fingerprint. In the last two cases the old one goes in the tooltip.
void TForm5::ShowServer(const QString& account, const std::string& pinned, const std::string& refused) {
    Label18->setText(account);
    const bool changed = !refused.empty();
    if (!changed) {
        Label19->SetCaption(QStringLiteral("サーバーの証明書 (SHA-256)"));
        Label20->setText(pinned.empty() ? QStringLiteral("まだありません（暗号化した接続の\n最初に登録します）")
                                        : FingerprintLines(pinned));
        Label20->setToolTip({});
    } else if (refused == "-") {
        Label19->SetCaption(QStringLiteral("サーバーが暗号化をやめました"));
        Label20->setText(QStringLiteral("受け入れると、証明書の登録を消して\n暗号化なしで接続します"));
        Label20->setToolTip(QString::fromStdString("これまでの証明書: " + pinned));
    } else {
        Label19->SetCaption(QStringLiteral("新しい証明書 (前回と違います)"));
        Label20->setText(FingerprintLines(refused));
        Label20->setToolTip(QString::fromStdString("これまでの証明書: " + pinned));
    }
    // When nothing changed, the label borrows Label16's colour so that it matches the group's
    // other captions.
    Label19->SetFontColor(changed ? QColor(Qt::red) : Label16->FontColor());
    // The tick is cleared on every call, so a yes given for one certificate never carries over to
    // another.
    CheckBox5->setChecked(false);
    CheckBox5->setVisible(changed);
    Label21->setVisible(changed);
}

void TForm5::PutSkinPushButtons(const TSkin& skin) {
    PutPush(RgnBtn1, skin, false);
    PutPush(RgnBtn2, skin, false);
}

// All three backgrounds share the skin's wall picture. RgnBtn3 alone is put with true, because it
// is the one button that EnableFolderControls disables.
void TForm5::PutSkin(const TSkin& skin) {
    MDIWallpaper1->SetPicture(skin.Wall);
    MDIWallpaper2->SetPicture(skin.Wall);
    MDIWallpaper3->SetPicture(skin.Wall);
    PutSkinPushButtons(skin);
    PutPush(RgnBtn3, skin, true);
}

// The first colour is ignored; only the captions of 反映 and 終了 are recoloured.
void TForm5::PutSkinColours(TColor, TColor caption) {
    for (TLabel* label : {Label5, Label6}) label->SetFontColor(ColorToQColor(caption));
}

// FValues keeps the fields the controls lack, so that RgnBtn1Click can lay GetSettings over it
// without losing them.
void TForm5::Edit(const TSettingsValues& values) {
    FValues = values;
    SetSettings(values);
}

void TForm5::EnableFolderControls(bool on) {
    Edit3->setEnabled(on);
    RgnBtn3->setEnabled(on);
    Label9->setEnabled(on);
}

// Runs on every showing, because Edit may have changed CheckBox4 while the dialog was hidden.
void TForm5::FormShow() { EnableFolderControls(CheckBox4->isChecked()); }

void TForm5::Label3Click() { CheckBox1->toggle(); }
void TForm5::Label4Click() { CheckBox2->toggle(); }
void TForm5::Label7Click() { CheckBox3->toggle(); }
void TForm5::Label8Click() { CheckBox4->toggle(); }
void TForm5::Label21Click() { CheckBox5->toggle(); }

// Connected to toggled, so this also runs for Label8Click and for later SetSettings calls.
// Unchecking discards the chosen folder.
void TForm5::CheckBox4Click() {
    const bool on = CheckBox4->isChecked();
    EnableFolderControls(on);
    if (!on) Edit3->clear();
}

void TForm5::RgnBtn3Click() {
    if (!CheckBox4->isChecked()) return;
    QString folder;
    // When the chooser is cancelled, Edit3 keeps its old text.
    if (SelectDirectory(folder, sdAllowCreate | sdPerformCreate | sdPrompt, this)) Edit3->setText(folder);
}

void TForm5::Edit1KeyPress(char& key) {
    // 27 is the ASCII Escape code that eventFilter passes in.
    if (key == 27) RgnBtn2Click();
}

// If ApplySettings throws, the exception leaves before any step below, so FValues, the password
// field and the open dialog all stay as they were.
void TForm5::RgnBtn1Click() {
    TSettingsValues v = FValues;
    GetSettings(v);
    // A failed write ends here: the dialog stays open and nothing is taken.
    FHost.ApplySettings(v);
    // The password went to the program once: nothing of it stays here.
    Edit11->clear();
    // The password's characters are overwritten with NULs before the string is emptied.
    v.Password.assign(v.Password.size(), '\0');
    v.Password.clear();
    // The stored copy must not carry this yes into a later apply, where the box may no longer be
    // shown.
    v.AcceptCertificate = false;
    FValues = v;
    accept();
}

void TForm5::RgnBtn2Click() { reject(); }

void TForm5::showEvent(QShowEvent* event) {
    // The base handler runs first, then the folder controls are synced to CheckBox4.
    QDialog::showEvent(event);
    FormShow();
}

// Escape closes only from the fields that ask for it (see eventFilter); Enter
// means nothing here.
void TForm5::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject on Escape and press the default button on Enter; swallowing both keeps
    // the dialog open unless a filtered field asks to close.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the Escape from the watched widget; every other event goes on to the
    // base filter.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        char key = 27;
        Edit1KeyPress(key);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
