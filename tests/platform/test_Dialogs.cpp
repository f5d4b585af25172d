// The dialog functions under a script: what is shown is recorded, and the
// script answers or acts for the user.
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/widgets/Dialogs.h"
#include "platform/base/Files.h"
#include "tests/TestUtil.h"

// Press queues answers that messages use in the order shown; Texts records every text shown, and
// Pending counts the queued steps no dialog has used yet.
TEST(DialogScript, AnswersMessagesInOrderAndRecordsTheirTexts) {
    TDialogScript script;
    script.Press(mrYes).Press(mrOk);
    EXPECT_EQ(MessageDlg("first?", TMsgDlgType::mtConfirmation, mbYes | mbNo), mrYes);
    ShowMessage("second");
    EXPECT_EQ(script.Texts(), QStringList({"first?", "second"}));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(script.UnscriptedTexts.isEmpty());
}

// A step of the wrong kind is left in the queue. The messages instead get the cautious answer, No
// or Cancel, and an unscripted colour chooser returns false and leaves the colour alone. All three
// unscripted dialogs are recorded.
TEST(DialogScript, UnscriptedOrMismatchedInteractionsGetTheCautiousAnswer) {
    TDialogScript script;
    script.PickColor(Qt::red);  // a colour step, but a message comes first
    EXPECT_EQ(MessageDlg("delete?", TMsgDlgType::mtConfirmation, mbYes | mbNo), mrNo);
    EXPECT_EQ(MessageDlg("go on?", TMsgDlgType::mtWarning, mbOK | mbCancel), mrCancel);
    QColor c = Qt::blue;
    EXPECT_TRUE(ChooseColor(c));  // the colour step is still there for the chooser
    EXPECT_EQ(c, QColor(Qt::red));
    EXPECT_FALSE(ChooseColor(c));
    EXPECT_EQ(c, QColor(Qt::red));
    EXPECT_EQ(script.UnscriptedTexts.size(), 3);
}

// The Act step runs while the dialog is shown, and the message raised from inside it takes the
// Press step queued after it. The dialog's title is recorded before the message.
TEST(DialogScript, ActsOnAModalDialogWhileItIsShown) {
    QDialog dialog;
    dialog.setWindowTitle("設定");
    auto* ok = new QPushButton("OK", &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        // A message from inside the dialog takes the next step.
        if (MessageDlg("save?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) dialog.accept();
    });
    TDialogScript script;
    bool wasVisible = false;
    script.Act([&](QDialog& d) {
        wasVisible = d.isVisible();
        ok->click();
    });
    script.Press(mrYes);
    EXPECT_EQ(ShowModal(dialog), QDialog::Accepted);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(script.Texts(), QStringList({"設定", "save?"}));
}

TEST(DialogScript, ADialogLeftOpenIsClosedAsByItsCloseBox) {
    QDialog dialog;
    TDialogScript script;
    // An action that leaves the dialog open ends with Rejected, as if its close box had been used.
    script.Act([](QDialog&) {});
    EXPECT_EQ(ShowModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    // Unscripted: shown and closed at once.
    EXPECT_EQ(ShowModal(dialog), QDialog::Rejected);
    EXPECT_EQ(script.UnscriptedTexts.size(), 1);
}

// A No to the creation prompt returns to the chooser, so a second PickFolder is needed before the
// Yes that creates the folder. The folder choosers record empty texts.
TEST(DialogScript, FolderChooserAsksBeforeCreatingAndNoReturnsToTheChooser) {
    TempFolder tmp;
    const QString fresh = QString::fromStdString(tmp.File("skins/mine"));
    TDialogScript script;
    script.PickFolder(fresh).Press(mrNo).PickFolder(fresh).Press(mrYes);
    QString folder;
    ASSERT_TRUE(SelectDirectory(folder, sdAllowCreate | sdPerformCreate | sdPrompt));
    EXPECT_EQ(folder, fresh);
    EXPECT_TRUE(DirectoryExists(fresh.toStdString()));
    const QString prompt = "指定されたﾃﾞｨﾚｸﾄﾘが存在しません。作成しますか？";
    EXPECT_EQ(script.Texts(), QStringList({"", prompt, "", prompt}));

    // An existing folder is taken at once; a cancelled chooser changes nothing.
    script.PickFolder(QString::fromStdString(tmp.Path())).CancelFolder();
    // The folder exists, so no prompt is shown and only the PickFolder step is used.
    ASSERT_TRUE(SelectDirectory(folder, sdAllowCreate | sdPrompt));
    EXPECT_EQ(folder.toStdString(), tmp.Path());
    // CancelFolder makes the chooser return false and leaves folder as it was.
    EXPECT_FALSE(SelectDirectory(folder, 0));
    EXPECT_EQ(folder.toStdString(), tmp.Path());
}

// Scripts nest: an inner one takes every dialog while it lives, and the outer one becomes current
// again once the inner one is destroyed.
TEST(DialogScript, AnInnerScriptRestoresTheOuterOne) {
    TDialogScript outer;
    {
        TDialogScript inner;
        ShowMessage("inner");
        EXPECT_EQ(CurrentDialogScript(), &inner);
        EXPECT_EQ(inner.Texts(), QStringList({"inner"}));
    }
    EXPECT_EQ(CurrentDialogScript(), &outer);
    outer.Press();
    ShowMessage("outer");
    EXPECT_EQ(outer.Texts(), QStringList({"outer"}));
}
