// The settings dialog: its controls, the label toggles, the folder controls,
// the folder chooser, Escape, apply and close.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <sys/stat.h>

#include "platform/widgets/Controls.h"
#include "platform/base/Files.h"
#include "platform/widgets/MDIWallpaper.h"
#include "session/ScheduleSession.h"
#include "session/ServerAccount.h"
#include "settings/SettingsDialog.h"
#include "tests/FindControl.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// Members initialize in declaration order, so dlg is bound before the lookups below use it. Each
// pointer is found by object name once for each test.
struct SettingsDialog : MainWindowFixture {
    TSettingsDialog& dlg = program->SettingsDialog();
    // Its controls, as the user meets them.
    QLineEdit* ServerEdit = Control<QLineEdit>(dlg, "ServerEdit");
    QLineEdit* PortEdit = Control<QLineEdit>(dlg, "PortEdit");
    QCheckBox* LocalModeCheck = Control<QCheckBox>(dlg, "LocalModeCheck");
    QCheckBox* ClockCheck = Control<QCheckBox>(dlg, "ClockCheck");
    QCheckBox* RokuyoCheck = Control<QCheckBox>(dlg, "RokuyoCheck");
    QCheckBox* LocalSkinCheck = Control<QCheckBox>(dlg, "LocalSkinCheck");
    QCheckBox* AcceptCertificateCheck = Control<QCheckBox>(dlg, "AcceptCertificateCheck");
    QLineEdit* SkinFolderEdit = Control<QLineEdit>(dlg, "SkinFolderEdit");
    QLineEdit* UserEdit = Control<QLineEdit>(dlg, "UserEdit");
    QLineEdit* PasswordEdit = Control<QLineEdit>(dlg, "PasswordEdit");
    TRgnBtn* ApplyButton = Control<TRgnBtn>(dlg, "ApplyButton");
    TRgnBtn* CloseButton = Control<TRgnBtn>(dlg, "CloseButton");
    TRgnBtn* ChooseFolderButton = Control<TRgnBtn>(dlg, "ChooseFolderButton");
    TLabel* LocalModeCaption = Control<TLabel>(dlg, "LocalModeCaption");
    TLabel* ClockCaption = Control<TLabel>(dlg, "ClockCaption");
    TLabel* ApplyCaption = Control<TLabel>(dlg, "ApplyCaption");
    TLabel* CloseCaption = Control<TLabel>(dlg, "CloseCaption");
    TLabel* RokuyoCaption = Control<TLabel>(dlg, "RokuyoCaption");
    TLabel* LocalSkinCaption = Control<TLabel>(dlg, "LocalSkinCaption");
    TLabel* ChooseFolderCaption = Control<TLabel>(dlg, "ChooseFolderCaption");
    TLabel* CertificateLabel = Control<TLabel>(dlg, "CertificateLabel");
    TLabel* FingerprintLabel = Control<TLabel>(dlg, "FingerprintLabel");
    TLabel* AcceptCertificateCaption = Control<TLabel>(dlg, "AcceptCertificateCaption");
    QGroupBox* ShortcutGroup = Control<QGroupBox>(dlg, "ShortcutGroup");
    TMDIWallpaper* Wallpaper = Control<TMDIWallpaper>(dlg, "Wallpaper");
    TMDIWallpaper* ShortcutWallpaper = Control<TMDIWallpaper>(dlg, "ShortcutWallpaper");
    QLineEdit* ShortcutEdit1 = Control<QLineEdit>(dlg, "ShortcutEdit1");
    QLineEdit* ShortcutEdit6 = Control<QLineEdit>(dlg, "ShortcutEdit6");
    TLabel* ShortcutNumber6 = Control<TLabel>(dlg, "ShortcutNumber6");
    // This reads the settings file in the fixture's temporary folder, the one the program and
    // dialog write.
    std::string Ini() const { return ReadWholeFile(tmp.File("Kuralo.ini")); }
    // Shows the dialog modally, runs `act` in it, answers ShowModal's result.
    int Show(std::function<void()> act) {
        // act is queued on the script before the modal loop starts, so it runs while the dialog is
        // showing.
        script.Act([act](QDialog&) { act(); });
        return ShowModal(dlg);
    }
};

// Rects are exact pixel geometries relative to each control's parent. ShortcutEdit1 and
// ShortcutEdit6 are relative to ShortcutGroup, and ShortcutNumber6 is a child of the group too.
TEST_F(SettingsDialog, ControlsSitAtTheirPlacesInTheirTabOrder) {
    const struct {
        QWidget* Control;
        QRect At;
    } places[] = {{ServerEdit, {104, 4, 121, 20}},     {PortEdit, {104, 28, 121, 20}},
                  {ClockCheck, {8, 58, 12, 12}},       {LocalModeCheck, {8, 106, 12, 12}},
                  {SkinFolderEdit, {8, 152, 153, 20}}, {ChooseFolderButton, {168, 152, 61, 20}},
                  {ShortcutGroup, {240, 0, 137, 161}}, {ShortcutEdit1, {32, 16, 97, 20}},
                  {ShortcutEdit6, {32, 136, 97, 20}},  {ApplyButton, {256, 176, 61, 20}},
                  {CloseButton, {320, 175, 61, 20}}};
    for (const auto& p : places) EXPECT_EQ(p.Control->geometry(), p.At) << p.Control->objectName().toStdString();
    // The local skin caption sits beside its check box at (27, 131) rather than in the rect table,
    // since only its position is fixed here.
    EXPECT_EQ(LocalSkinCaption->pos(), QPoint(27, 131));
    EXPECT_EQ(ShortcutNumber6->pos(), QPoint(9, 139));
    EXPECT_EQ(ShortcutNumber6->parentWidget(), ShortcutGroup);
    EXPECT_EQ(ShortcutNumber6->text(), "６．");
    EXPECT_EQ(LocalSkinCaption->text(), "スキンはローカルを利用する。");
    // The caption labels lie on their buttons, in the 11-pixel face.
    for (auto [button, label, caption] :
         {std::tuple{ApplyButton, ApplyCaption, "反映"}, std::tuple{CloseButton, CloseCaption, "終了"},
          std::tuple{ChooseFolderButton, ChooseFolderCaption, "選択"}}) {
        EXPECT_EQ(label->text(), QString::fromUtf8(caption));
        EXPECT_TRUE(button->geometry().contains(label->geometry().center())) << caption;
        EXPECT_EQ(label->font().pixelSize(), 11);
    }
    // Until the local skin switch is on, its folder controls are off.
    EXPECT_FALSE(SkinFolderEdit->isEnabled());
    // The folder edit is both disabled and read-only, so it takes no typing until the switch is
    // on.
    EXPECT_TRUE(SkinFolderEdit->isReadOnly());
    EXPECT_FALSE(ChooseFolderButton->isEnabled());
    EXPECT_FALSE(ChooseFolderCaption->isEnabled());
    EXPECT_EQ(Wallpaper->Client(), &dlg);
    EXPECT_EQ(ShortcutWallpaper->Client(), ShortcutGroup);
    EXPECT_EQ(ShortcutWallpaper->TileWidth(), 0);

    // The focus chain is a ring, so walking it from ServerEdit until the walk returns visits every
    // widget once. Keeping only widgets with the TabFocus bit leaves out the labels, buttons and
    // group, and the disabled SkinFolderEdit still appears because only the policy is checked.
    QStringList order;
    QWidget* w = ServerEdit;
    do {
        if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != ServerEdit);
    EXPECT_EQ(order,
              QStringList({"ServerEdit", "PortEdit", "LocalModeCheck", "ClockCheck", "RokuyoCheck", "LocalSkinCheck",
                           "SkinFolderEdit", "ShortcutEdit1", "ShortcutEdit2", "ShortcutEdit3", "ShortcutEdit4",
                           "ShortcutEdit5", "ShortcutEdit6", "UserEdit", "PasswordEdit", "AcceptCertificateCheck"}));
}

// Each caption click flips its check box, and a second click flips it back, so the loop leaves the
// dialog as it found it.
TEST_F(SettingsDialog, CaptionsToggleTheirCheckBoxes) {
    for (auto [label, box] : {std::pair{LocalModeCaption, LocalModeCheck}, std::pair{ClockCaption, ClockCheck},
                              std::pair{RokuyoCaption, RokuyoCheck}}) {
        const bool before = box->isChecked();
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), !before) << label->text().toStdString();
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), before);
    }
    // The local skin caption: the folder controls follow; twice leaves all as before.
    QTest::mouseClick(LocalSkinCaption, Qt::LeftButton);
    EXPECT_TRUE(LocalSkinCheck->isChecked());
    EXPECT_TRUE(SkinFolderEdit->isEnabled());
    EXPECT_TRUE(ChooseFolderButton->isEnabled());
    EXPECT_TRUE(ChooseFolderCaption->isEnabled());
    QTest::mouseClick(LocalSkinCaption, Qt::LeftButton);
    EXPECT_FALSE(LocalSkinCheck->isChecked());
    EXPECT_FALSE(SkinFolderEdit->isEnabled());
    EXPECT_FALSE(ChooseFolderButton->isEnabled());
    // Turning the switch off clears the folder text as well as disabling the folder controls.
    EXPECT_EQ(SkinFolderEdit->text(), "");
}

TEST_F(SettingsDialog, ApplyWritesEverySettingInOrderAndTakesEffectAtOnce) {
    // With the old file removed, the written file contains only what this apply writes. With no
    // user name, no User= line appears.
    std::remove(tmp.File("Kuralo.ini").c_str());
    // Through the main window's settings button, applied by the caption of 反映.
    script.Act([&](QDialog&) {
        LocalSkinCheck->setChecked(true);
        SkinFolderEdit->setText("/tmp/スキン");
        ShortcutEdit6->setText("外出");
        QTest::mouseClick(ClockCaption, Qt::LeftButton);  // the clock off
        QTest::mouseClick(RokuyoCaption, Qt::LeftButton);  // rokuyo off
        QTest::mouseClick(ApplyCaption, Qt::LeftButton);
    });
    // The main window's button opens the dialog modally; the scripted click on the apply caption
    // accepts it and closes it.
    SettingsButton(*form)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Ini(), "[NetWork]\r\nServer=127.0.0.1\r\nPort=901\r\nLocal=1\r\nTokei=0\r\nRokuyou=0\r\nSkin=1\r\n"
                     "SkinPath=" + S(u8"/tmp/スキン") + "\r\n[Tansyuku]\r\n1=" + S(u8"年休") + "\r\n2=" +
                     S(u8"午前半休") + "\r\n3=" + S(u8"午後半休") + "\r\n4=" + S(u8"出張") + "\r\n5=" +
                     S(u8"午前出張") + "\r\n6=" + S(u8"外出") + "\r\n");
    // Apply changes the main form at once: the clock column is hidden and the month view stops
    // showing rokuyo.
    EXPECT_TRUE(ClockColumn(*form)->isHidden());
    EXPECT_FALSE(MonthView(*form)->ShowRokuyo());
    // They are the program's settings now.
    EXPECT_EQ(program->Settings().SkinPath, S(u8"/tmp/スキン"));
    EXPECT_EQ(program->Settings().ShortcutWords[5], S(u8"外出"));
    EXPECT_FALSE(program->Settings().ShowClock);

    // Unchecking the switch empties the folder; applying stores both.
    LocalSkinCheck->setChecked(false);
    QTest::mouseClick(ClockCaption, Qt::LeftButton);
    // The click goes to the button widget itself, at a point inside it, rather than to the caption
    // lying on it.
    QTest::mouseClick(ApplyButton, Qt::LeftButton, {}, QPoint(30, 10));
    const TIniGT ini(tmp.File("Kuralo.ini"));
    EXPECT_EQ(ini.ReadString("NetWork", "Skin", "?"), "0");
    EXPECT_EQ(ini.ReadString("NetWork", "SkinPath", "?"), "");
    EXPECT_FALSE(ClockColumn(*form)->isHidden());
}

// With the file read-only, apply raises the write error in a message box, and the scripted Press
// answers that box. The dialog stays open, the clock column still shows, and the file is
// unchanged. The close caption then ends the modal loop.
TEST_F(SettingsDialog, AFailedWriteKeepsTheDialogOpenAndAppliesNothing) {
    const std::string before = Ini();
    ASSERT_EQ(::chmod(tmp.File("Kuralo.ini").c_str(), 0444), 0);
    bool stillOpen = false, panelShown = false;
    script
        .Act([&](QDialog&) {
            ClockCheck->setChecked(false);
            QTest::mouseClick(ApplyCaption, Qt::LeftButton);
            stillOpen = dlg.isVisible();
            panelShown = !ClockColumn(*form)->isHidden();
            QTest::mouseClick(CloseCaption, Qt::LeftButton);
        })
        .Press();  // the error box, over the dialog
    ShowModal(dlg);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(panelShown);
    // The last text the script saw is the error box's: the file's path followed by the fixed
    // suffix that EIniFileException carries.
    EXPECT_EQ(script.Texts().back(), QString::fromStdString(tmp.File("Kuralo.ini") + " に書き込めません"));
    EXPECT_EQ(Ini(), before);
    ::chmod(tmp.File("Kuralo.ini").c_str(), 0644);
}

// Escape closes the dialog from the server and port edits and from all four switches, but not from
// the folder edit or the shortcut edits. Return in the server edit doesn't close it either. Every
// run ends with ShowModal giving Rejected.
TEST_F(SettingsDialog, EscapeClosesFromTheServerPortAndSwitchesOnly) {
    LocalSkinCheck->setChecked(true);  // the folder field can take keys
    const std::string before = Ini();
    const struct {
        QWidget* Control;
        int Key;
        bool Closes;
    } cases[] = {{ServerEdit, Qt::Key_Escape, true},      {PortEdit, Qt::Key_Escape, true},
                 {LocalModeCheck, Qt::Key_Escape, true},  {ClockCheck, Qt::Key_Escape, true},
                 {RokuyoCheck, Qt::Key_Escape, true},     {LocalSkinCheck, Qt::Key_Escape, true},
                 {SkinFolderEdit, Qt::Key_Escape, false}, {ShortcutEdit1, Qt::Key_Escape, false},
                 {ShortcutEdit6, Qt::Key_Escape, false},  {ServerEdit, Qt::Key_Return, false}};
    for (const auto& c : cases) {
        bool open = false;
        const int result = Show([&] {
            // The stored key is an int, so it is cast back to Qt::Key for keyClick.
            QTest::keyClick(c.Control, static_cast<Qt::Key>(c.Key));
            open = dlg.isVisible();
        });
        EXPECT_EQ(open, !c.Closes) << c.Control->objectName().toStdString() << " " << c.Key;
        EXPECT_EQ(result, QDialog::Rejected);
    }
    // Nothing was written; a changed port stays in its field.
    Show([&] {
        PortEdit->setText("1234");
        QTest::keyClick(PortEdit, Qt::Key_Escape);
    });
    EXPECT_EQ(Ini(), before);
    // The dialog keeps its controls between shows, so the text typed before Escape is still there
    // afterwards, though it was never saved.
    EXPECT_EQ(PortEdit->text(), "1234");
}

TEST_F(SettingsDialog, CloseButtonAndItsCaptionCloseWithoutSaving) {
    const std::string before = Ini();
    // Both the caption and the button are clicked at (10, 8) within themselves. Each must hide the
    // dialog without writing the file.
    for (QWidget* target : {static_cast<QWidget*>(CloseCaption), static_cast<QWidget*>(CloseButton)}) {
        bool closed = false;
        Show([&] {
            ServerEdit->setText("other.host");
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 8));
            closed = !dlg.isVisible();
        });
        EXPECT_TRUE(closed) << target->objectName().toStdString();
    }
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(ServerEdit->text(), "other.host");
    // The dialog edited a copy: the program's settings stay, and the next
    // opening from the main window shows them again.
    EXPECT_EQ(program->Settings().Server, "127.0.0.1");
    // Opening the dialog again through the main window reloads the program's settings into the
    // controls, replacing the unsaved other.host.
    QString shown;
    script.Act([&](QDialog&) { shown = ServerEdit->text(); });
    SettingsButton(*form)->click();
    EXPECT_EQ(shown, "127.0.0.1");
}

TEST_F(SettingsDialog, FolderChooserCreatesAMissingFolderOnYes) {
    // While the switch is off, the button and its caption do nothing.
    dlg.ChooseFolder();
    QTest::mouseClick(ChooseFolderCaption, Qt::LeftButton);
    EXPECT_TRUE(script.Log().empty());

    LocalSkinCheck->setChecked(true);
    const QString missing = QString::fromStdString(tmp.File("スキン/自分"));
    const QString prompt = "指定されたﾃﾞｨﾚｸﾄﾘが存在しません。作成しますか？";
    // "No" returns to the chooser; "yes" creates the folder with its parent.
    script.PickFolder(missing).Press(mrNo).PickFolder(missing).Press(mrYes);
    QTest::mouseClick(ChooseFolderCaption, Qt::LeftButton);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(script.Texts().count(prompt), 2);
    // Yes creates the nested folder together with its missing parent, and the edit takes the
    // chosen path.
    EXPECT_TRUE(DirectoryExists(missing.toStdString()));
    EXPECT_EQ(SkinFolderEdit->text(), missing);

    // An existing folder is taken as it is; cancelling changes nothing.
    script.PickFolder(QString::fromStdString(tmp.Path()));
    QTest::mouseClick(ChooseFolderButton, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(SkinFolderEdit->text().toStdString(), tmp.Path());
    // A cancelled chooser leaves the edit's earlier text as it was.
    script.CancelFolder();
    dlg.ChooseFolder();
    EXPECT_EQ(SkinFolderEdit->text().toStdString(), tmp.Path());
    EXPECT_EQ(script.Texts().count(prompt), 2);
}

}  // namespace

namespace {

// The account on the server: the name is a setting, the password goes to
// the program once and is never written; the fingerprint the program pinned
// is shown, and a refused one can be accepted.
TEST_F(SettingsDialog, TheAccountsPasswordGoesOnceAndIsNeverWritten) {
    // The password edit masks its input.
    EXPECT_EQ(PasswordEdit->echoMode(), QLineEdit::Password);
    Show([&] {
        UserEdit->setText("yamada");
        PasswordEdit->setText("yamada-pass-1");
        QTest::mouseClick(ApplyCaption, Qt::LeftButton);
    });
    // Apply writes the user name to the file but never the password. The password goes to the
    // session's account, and the edit and the program's settings are left empty afterwards.
    EXPECT_NE(Ini().find("User=yamada\r\n"), std::string::npos) << Ini();
    EXPECT_EQ(Ini().find("yamada-pass"), std::string::npos);
    EXPECT_TRUE(PasswordEdit->text().isEmpty());
    EXPECT_EQ(program->Settings().UserName, "yamada");
    EXPECT_TRUE(program->Settings().Password.empty());
    EXPECT_EQ(program->Session().Sync().Account().User(), "yamada");
    EXPECT_TRUE(program->Session().Sync().Account().PasswordWaiting());

    // The fingerprint is 32 colon-separated pairs, 95 characters long. The label swaps the colons
    // at index 32 and 65 for line breaks, giving rows of 11, 11 and 10 pairs.
    const std::string pinned = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
    // With an empty third argument, the accept check stays hidden. Passing "-" instead shows it,
    // along with the red message in CertificateLabel.
    dlg.ShowServer("yamada はログインしていません", pinned, {});
    EXPECT_EQ(FingerprintLabel->text(), QString::fromStdString(pinned).replace(32, 1, '\n').replace(65, 1, '\n'));
    EXPECT_FALSE(AcceptCertificateCheck->isVisibleTo(&dlg));
    dlg.ShowServer({}, pinned, "-");
    EXPECT_TRUE(AcceptCertificateCheck->isVisibleTo(&dlg));
    EXPECT_EQ(CertificateLabel->text(), "サーバーが暗号化をやめました");
    EXPECT_EQ(CertificateLabel->FontColor(), QColor(Qt::red));
    // The accept caption toggles its check box, like the other caption labels do.
    QTest::mouseClick(AcceptCertificateCaption, Qt::LeftButton);
    EXPECT_TRUE(AcceptCertificateCheck->isChecked());
}

}  // namespace
