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
#include "settings/Form5.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// dlg refers to the program's single Form5, so one test's Show calls reuse the same dialog and its
// fields keep whatever the previous opening left. Ini reads the raw bytes, so comparisons also
// check the \r\n line ends.
struct SettingsDialog : MainWindowFixture {
    TForm5& dlg = program->Form5();
    std::string Ini() const { return ReadWholeFile(tmp.File("Kuralo.ini")); }
    // Shows the dialog modally, runs `act` in it, answers ShowModal's result.
    int Show(std::function<void()> act) {
        // act is copied into the scripted step because that step runs only once ShowModal has made
        // the dialog modal, after Act has returned.
        script.Act([act](QDialog&) { act(); });
        return ShowModal(dlg);
    }
};

// geometry() is relative to each control's parent, which is why Edit4 and Edit9 have small
// coordinates inside GroupBox1.
TEST_F(SettingsDialog, ControlsSitAtTheirPlacesInTheirTabOrder) {
    const struct {
        QWidget* Control;
        QRect At;
    } places[] = {{dlg.Edit1, {104, 4, 121, 20}},    {dlg.Edit2, {104, 28, 121, 20}},
                  {dlg.CheckBox2, {8, 58, 12, 12}},  {dlg.CheckBox1, {8, 106, 12, 12}},
                  {dlg.Edit3, {8, 152, 153, 20}},    {dlg.RgnBtn3, {168, 152, 61, 20}},
                  {dlg.GroupBox1, {240, 0, 137, 161}}, {dlg.Edit4, {32, 16, 97, 20}},
                  {dlg.Edit9, {32, 136, 97, 20}},    {dlg.RgnBtn1, {256, 176, 61, 20}},
                  {dlg.RgnBtn2, {320, 175, 61, 20}}};
    // Streaming the object name makes a failure name the control whose rectangle is wrong.
    for (const auto& p : places) EXPECT_EQ(p.Control->geometry(), p.At) << p.Control->objectName().toStdString();
    EXPECT_EQ(dlg.Label8->pos(), QPoint(27, 131));
    EXPECT_EQ(dlg.Label15->pos(), QPoint(9, 139));
    EXPECT_EQ(dlg.Label15->parentWidget(), dlg.GroupBox1);
    EXPECT_EQ(dlg.Label15->text(), "６．");
    EXPECT_EQ(dlg.Label8->text(), "スキンはローカルを利用する。");
    // The caption labels lie on their buttons, in the 11-pixel face.
    for (auto [button, label, caption] : {std::tuple{dlg.RgnBtn1, dlg.Label5, "反映"},
                                          std::tuple{dlg.RgnBtn2, dlg.Label6, "終了"},
                                          std::tuple{dlg.RgnBtn3, dlg.Label9, "選択"}}) {
        EXPECT_EQ(label->text(), QString::fromUtf8(caption));
        // Both rectangles are in the coordinates of the parent they share, so the label's centre
        // falling inside the button's rectangle means the caption is drawn over its button.
        EXPECT_TRUE(button->geometry().contains(label->geometry().center())) << caption;
        EXPECT_EQ(label->font().pixelSize(), 11);
    }
    // Until the local skin switch is on, its folder controls are off.
    EXPECT_FALSE(dlg.Edit3->isEnabled());
    EXPECT_TRUE(dlg.Edit3->isReadOnly());
    EXPECT_FALSE(dlg.RgnBtn3->isEnabled());
    EXPECT_FALSE(dlg.Label9->isEnabled());
    EXPECT_EQ(dlg.MDIWallpaper1->Client(), &dlg);
    EXPECT_EQ(dlg.MDIWallpaper2->Client(), dlg.GroupBox1);
    EXPECT_EQ(dlg.MDIWallpaper2->TileWidth(), 0);

    // The walk follows the focus chain once round, from Edit1 back to Edit1, and keeps only
    // widgets that take Tab focus, which is why no label or region button shows up in the expected
    // order.
    QStringList order;
    QWidget* w = dlg.Edit1;
    do {
        if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != dlg.Edit1);
    // CheckBox1 comes before CheckBox2 even though CheckBox2 sits higher (y 58 against 106), so
    // the tab order does not follow screen position.
    EXPECT_EQ(order, QStringList({"Edit1", "Edit2", "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "Edit3",
                                  "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11",
                                  "CheckBox5"}));
}

// Each caption is clicked twice, and the second click must restore the first state, so the test
// holds whatever the boxes start as.
TEST_F(SettingsDialog, CaptionsToggleTheirCheckBoxes) {
    for (auto [label, box] : {std::pair{dlg.Label3, dlg.CheckBox1}, std::pair{dlg.Label4, dlg.CheckBox2},
                              std::pair{dlg.Label7, dlg.CheckBox3}}) {
        const bool before = box->isChecked();
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), !before) << label->text().toStdString();
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), before);
    }
    // The local skin caption: the folder controls follow; twice leaves all as before.
    QTest::mouseClick(dlg.Label8, Qt::LeftButton);
    EXPECT_TRUE(dlg.CheckBox4->isChecked());
    EXPECT_TRUE(dlg.Edit3->isEnabled());
    EXPECT_TRUE(dlg.RgnBtn3->isEnabled());
    EXPECT_TRUE(dlg.Label9->isEnabled());
    QTest::mouseClick(dlg.Label8, Qt::LeftButton);
    EXPECT_FALSE(dlg.CheckBox4->isChecked());
    EXPECT_FALSE(dlg.Edit3->isEnabled());
    EXPECT_FALSE(dlg.RgnBtn3->isEnabled());
    EXPECT_EQ(dlg.Edit3->text(), "");
}

TEST_F(SettingsDialog, ApplyWritesEverySettingInOrderAndTakesEffectAtOnce) {
    // The file is removed first, so the exact comparison below sees only what applying writes, key
    // by key and in order.
    std::remove(tmp.File("Kuralo.ini").c_str());
    // Through the main window's settings button, applied by the caption of 反映.
    script.Act([&](QDialog&) {
        dlg.CheckBox4->setChecked(true);
        dlg.Edit3->setText("/tmp/スキン");
        dlg.Edit9->setText("外出");
        QTest::mouseClick(dlg.Label4, Qt::LeftButton);  // Tokei off
        QTest::mouseClick(dlg.Label7, Qt::LeftButton);  // Rokuyou off
        QTest::mouseClick(dlg.Label5, Qt::LeftButton);
    });
    // click() returns only after the modal dialog opened by the button has closed, so the checks
    // that follow see the applied result.
    form->ToolbarButton972->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    // Skin=1 comes from CheckBox4, Tokei=0 and Rokuyou=0 from the two caption clicks, and only key
    // 6 of Tansyuku changed, to Edit9's text.
    EXPECT_EQ(Ini(), "[NetWork]\r\nServer=127.0.0.1\r\nPort=901\r\nLocal=1\r\nTokei=0\r\nRokuyou=0\r\nSkin=1\r\n"
                     "SkinPath=" + S(u8"/tmp/スキン") + "\r\n[Tansyuku]\r\n1=" + S(u8"年休") + "\r\n2=" +
                     S(u8"午前半休") + "\r\n3=" + S(u8"午後半休") + "\r\n4=" + S(u8"出張") + "\r\n5=" +
                     S(u8"午前出張") + "\r\n6=" + S(u8"外出") + "\r\n");
    EXPECT_TRUE(form->Panel6->isHidden());
    EXPECT_FALSE(form->MonthlyCalendar1->ShowRokuyo());
    // They are the program's settings now.
    EXPECT_EQ(program->Settings().SkinPath, S(u8"/tmp/スキン"));
    // Tansyuku is indexed from zero, so index 5 holds the file's key 6.
    EXPECT_EQ(program->Settings().Tansyuku[5], S(u8"外出"));
    EXPECT_FALSE(program->Settings().Tokei);

    // Unchecking the switch empties the folder; applying stores both.
    dlg.CheckBox4->setChecked(false);
    QTest::mouseClick(dlg.Label4, Qt::LeftButton);
    QTest::mouseClick(dlg.RgnBtn1, Qt::LeftButton, {}, QPoint(30, 10));
    const TIniGT ini(tmp.File("Kuralo.ini"));
    // The "?" default tells a missing key apart from one written with an empty value.
    EXPECT_EQ(ini.ReadString("NetWork", "Skin", "?"), "0");
    EXPECT_EQ(ini.ReadString("NetWork", "SkinPath", "?"), "");
    // Panel6 shows again because the second Label4 click turned Tokei back on.
    EXPECT_FALSE(form->Panel6->isHidden());
}

TEST_F(SettingsDialog, AFailedWriteKeepsTheDialogOpenAndAppliesNothing) {
    const std::string before = Ini();
    // Mode 0444 makes the write fail; CheckBox2 is the Tokei switch, so Panel6 would hide if
    // anything had been applied.
    ASSERT_EQ(::chmod(tmp.File("Kuralo.ini").c_str(), 0444), 0);
    bool stillOpen = false, panelShown = false;
    script
        .Act([&](QDialog&) {
            dlg.CheckBox2->setChecked(false);
            QTest::mouseClick(dlg.Label5, Qt::LeftButton);
            stillOpen = dlg.isVisible();
            panelShown = !form->Panel6->isHidden();
            QTest::mouseClick(dlg.Label6, Qt::LeftButton);
        })
        .Press();  // the error box, over the dialog
    ShowModal(dlg);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(panelShown);
    // The error names the file's full path followed by " に書き込めません".
    EXPECT_EQ(script.Texts().back(), QString::fromStdString(tmp.File("Kuralo.ini") + " に書き込めません"));
    EXPECT_EQ(Ini(), before);
    ::chmod(tmp.File("Kuralo.ini").c_str(), 0644);
}

TEST_F(SettingsDialog, EscapeClosesFromTheServerPortAndSwitchesOnly) {
    // A disabled Edit3 would not take the key, so the switch is set first.
    dlg.CheckBox4->setChecked(true);  // Edit3 can take keys
    const std::string before = Ini();
    const struct {
        QWidget* Control;
        int Key;
        bool Closes;
    } cases[] = {{dlg.Edit1, Qt::Key_Escape, true},     {dlg.Edit2, Qt::Key_Escape, true},
                 {dlg.CheckBox1, Qt::Key_Escape, true}, {dlg.CheckBox2, Qt::Key_Escape, true},
                 {dlg.CheckBox3, Qt::Key_Escape, true}, {dlg.CheckBox4, Qt::Key_Escape, true},
                 {dlg.Edit3, Qt::Key_Escape, false},    {dlg.Edit4, Qt::Key_Escape, false},
                 {dlg.Edit9, Qt::Key_Escape, false},    {dlg.Edit1, Qt::Key_Return, false}};
    for (const auto& c : cases) {
        bool open = false;
        const int result = Show([&] {
            // The key is kept as an int in the table and cast back here for keyClick.
            QTest::keyClick(c.Control, static_cast<Qt::Key>(c.Key));
            open = dlg.isVisible();
        });
        EXPECT_EQ(open, !c.Closes) << c.Control->objectName().toStdString() << " " << c.Key;
        // Every case ends Rejected, including Return in Edit1, so no key here accepts the dialog.
        EXPECT_EQ(result, QDialog::Rejected);
    }
    // Nothing was written; a changed port stays in its field.
    Show([&] {
        dlg.Edit2->setText("1234");
        QTest::keyClick(dlg.Edit2, Qt::Key_Escape);
    });
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(dlg.Edit2->text(), "1234");
}

TEST_F(SettingsDialog, CloseButtonAndItsCaptionCloseWithoutSaving) {
    const std::string before = Ini();
    for (QWidget* target : {static_cast<QWidget*>(dlg.Label6), static_cast<QWidget*>(dlg.RgnBtn2)}) {
        bool closed = false;
        Show([&] {
            dlg.Edit1->setText("other.host");
            // (10, 8) lies inside both the caption and the button, so either target gets the
            // click.
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 8));
            closed = !dlg.isVisible();
        });
        EXPECT_TRUE(closed) << target->objectName().toStdString();
    }
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(dlg.Edit1->text(), "other.host");
    // The dialog edited a copy: the program's settings stay, and the next
    // opening from the main window shows them again.
    EXPECT_EQ(program->Settings().Server, "127.0.0.1");
    QString shown;
    script.Act([&](QDialog&) { shown = dlg.Edit1->text(); });
    form->ToolbarButton972->click();
    EXPECT_EQ(shown, "127.0.0.1");
}

TEST_F(SettingsDialog, FolderChooserCreatesAMissingFolderOnYes) {
    // While the switch is off, the button and its caption do nothing.
    dlg.RgnBtn3Click();
    QTest::mouseClick(dlg.Label9, Qt::LeftButton);
    EXPECT_TRUE(script.Log().empty());

    dlg.CheckBox4->setChecked(true);
    const QString missing = QString::fromStdString(tmp.File("スキン/自分"));
    const QString prompt = "指定されたﾃﾞｨﾚｸﾄﾘが存在しません。作成しますか？";
    // "No" returns to the chooser; "yes" creates the folder with its parent.
    script.PickFolder(missing).Press(mrNo).PickFolder(missing).Press(mrYes);
    QTest::mouseClick(dlg.Label9, Qt::LeftButton);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(script.Texts().count(prompt), 2);
    EXPECT_TRUE(DirectoryExists(missing.toStdString()));
    EXPECT_EQ(dlg.Edit3->text(), missing);

    // An existing folder is taken as it is; cancelling changes nothing.
    script.PickFolder(QString::fromStdString(tmp.Path()));
    QTest::mouseClick(dlg.RgnBtn3, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(dlg.Edit3->text().toStdString(), tmp.Path());
    // After a cancelled choice Edit3 keeps the earlier path; the prompt count staying at 2 shows
    // that neither the existing folder nor the cancel asked anything.
    script.CancelFolder();
    dlg.RgnBtn3Click();
    EXPECT_EQ(dlg.Edit3->text().toStdString(), tmp.Path());
    EXPECT_EQ(script.Texts().count(prompt), 2);
}

}  // namespace

namespace {

// The account on the server: the name is a setting, the password goes to
// the program once and is never written; the fingerprint the program pinned
// is shown, and a refused one can be accepted.
TEST_F(SettingsDialog, TheAccountsPasswordGoesOnceAndIsNeverWritten) {
    EXPECT_EQ(dlg.Edit11->echoMode(), QLineEdit::Password);
    Show([&] {
        dlg.Edit10->setText("yamada");
        dlg.Edit11->setText("yamada-pass-1");
        QTest::mouseClick(dlg.Label5, Qt::LeftButton);
    });
    // The file gets the user name but no part of the password, the field is cleared after
    // applying, and the password reaches only the account, which reports it as waiting.
    EXPECT_NE(Ini().find("User=yamada\r\n"), std::string::npos) << Ini();
    EXPECT_EQ(Ini().find("yamada-pass"), std::string::npos);
    EXPECT_TRUE(dlg.Edit11->text().isEmpty());
    EXPECT_EQ(program->Settings().UserName, "yamada");
    EXPECT_TRUE(program->Settings().Password.empty());
    EXPECT_EQ(program->Session().Sync().Account().User(), "yamada");
    EXPECT_TRUE(program->Session().Sync().Account().PasswordWaiting());

    const std::string pinned = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
    dlg.ShowServer("yamada はログインしていません", pinned, {});
    // The fingerprint is 32 pairs joined by colons; index 32 is the colon after pair 11 and index
    // 65 the colon after pair 22, so the label shows 11, 11 and 10 pairs on three lines.
    EXPECT_EQ(dlg.Label20->text(), QString::fromStdString(pinned).replace(32, 1, '\n').replace(65, 1, '\n'));
    EXPECT_FALSE(dlg.CheckBox5->isVisibleTo(&dlg));
    // With "-" as the third argument, unlike an empty one, the acceptance box appears and Label19
    // shows its red warning.
    dlg.ShowServer({}, pinned, "-");
    EXPECT_TRUE(dlg.CheckBox5->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.Label19->text(), "サーバーが暗号化をやめました");
    EXPECT_EQ(dlg.Label19->FontColor(), QColor(Qt::red));
    // Label21 is CheckBox5's caption: clicking it checks the box.
    QTest::mouseClick(dlg.Label21, Qt::LeftButton);
    EXPECT_TRUE(dlg.CheckBox5->isChecked());
}

}  // namespace
