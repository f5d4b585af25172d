// The main window's title bar, toolbar, tray and the windows it opens.
#include <QProcess>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/NetTestUtil.h"

#include "app/Form3.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/RgnBtn.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/Toolbar97.h"
#include "schedule/EntryDialog.h"
#include "settings/SettingsDialog.h"
#include "skins/SkinDialog.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/FindControl.h"

using MainWindow = MainWindowFixture;

TEST_F(MainWindow, ShadeRollsUpToTheTitleAndDownTo450) {
    EXPECT_TRUE(form->RgnBtn2->isVisibleTo(form));  // shown by the activation
    QTest::mouseClick(form->RgnBtn2, Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_EQ(form->height(), 23);
    QTest::mouseClick(form->RgnBtn2, Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_EQ(form->height(), 450);
    EXPECT_EQ(form->width(), 640);
    // A double click on the title text does the same.
    QTest::mouseDClick(form->Label1, Qt::LeftButton);
    EXPECT_EQ(form->height(), 23);
    QTest::mouseDClick(form->Rgn1, Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(form->height(), 450);
}

TEST_F(MainWindow, DraggingTheTitleMovesTheWindow) {
    form->show();
    form->move(100, 100);
    const QPoint start = form->Rgn1->mapToGlobal(QPoint(300, 5));
    QTest::mousePress(form->Rgn1, Qt::LeftButton, {}, QPoint(300, 5));
    for (QPoint step : {QPoint(20, 10), QPoint(40, 20)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(QPoint(300, 5) + step), QPointF(start + step), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->Rgn1, &move);
    }
    QTest::mouseRelease(form->Rgn1, Qt::LeftButton, {}, QPoint(340, 25));
    // The offscreen desktop has no move loop of its own: the window follows
    // the mouse from the point where the drag began.
    EXPECT_EQ(form->pos(), QPoint(140, 120));
    EXPECT_EQ(form->height(), 423);  // a drag is no double click
}

TEST_F(MainWindow, ToolbarButtonHidesAndShowsTheDockWithBothToolbars) {
    const int monthTop = form->Panel1->y();
    QTest::mouseClick(form->RgnBtn3, Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_TRUE(form->Dock971->isHidden());
    EXPECT_TRUE(form->Toolbar971->isHidden());
    EXPECT_TRUE(form->Toolbar972->isHidden());
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Panel1->y(), 0);  // the calendars move up into its place
    QTest::mouseClick(form->RgnBtn3, Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_FALSE(form->Dock971->isHidden());
    EXPECT_FALSE(form->Toolbar971->isHidden());
    EXPECT_FALSE(form->Toolbar972->isHidden());
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Panel1->y(), monthTop);
}

TEST_F(MainWindow, EscapeHidesAndATrayDoubleClickBringsItBackOnTheSameDate) {
    TIconTray::SetAvailableForTesting(true);
    form->show();
    form->MonthlyCalendar1->SetDate(2001, 5, 3);
    QTest::keyClick(form->ListBox1, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    form->IconTray1->DblClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Views(), Same("2001-5-3"));
    for (QWidget* w : {static_cast<QWidget*>(form->MonthlyCalendar1), static_cast<QWidget*>(form->WeeklyCalendar1),
                       static_cast<QWidget*>(form->DailyCalendar1)}) {
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible()) << w->objectName().toStdString();
        form->IconTray1->DblClick();
    }
}

TEST_F(MainWindow, WithoutANotificationAreaEscapeMinimisesInstead) {
    TIconTray::SetAvailableForTesting(false);
    form->show();
    QTest::keyClick(form->MonthlyCalendar1, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
    form->IconTray1->DblClick();
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
}

TEST_F(MainWindow, CloseButtonAndDoorCloseTheWindow) {
    QSignalSpy closed(form, &TForm1::Closed);
    form->show();
    QTest::mouseClick(form->RgnBtn1, Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
    form->show();
    form->ToolbarButton979->click();
    EXPECT_EQ(closed.count(), 2);
}

TEST_F(MainWindow, AboutHelpSettingsAndSkinButtons) {
    script.Press();
    form->ToolbarButton977->click();
    script.Press();
    form->N2->trigger();
    EXPECT_EQ(script.Texts(), QStringList({"くらろん！ Ver 1.00", "くらろん！ Ver 1.00"}));

    std::string opened;
    SetShellOpener([&](const std::string& file) {
        opened = file;
        return true;
    });
    form->ToolbarButton978->click();
    SetShellOpener({});
    EXPECT_EQ(opened, tmp.Path() + "/help/Kuralo.htm");
    EXPECT_EQ(form->findChild<QDialog*>(QStringLiteral("DocumentWindow")), nullptr);

    bool settingsShown = false;
    script.Act([&](QDialog& d) { settingsShown = &d == &program->SettingsDialog() && d.isVisible(); });
    form->ToolbarButton972->click();
    EXPECT_TRUE(settingsShown);

    // The skin dialog's previews start where the main window's title buttons are.
    form->RgnBtn2->move(33, 2);
    QPoint previewAt;
    script.Act([&](QDialog&) { previewAt = Control<TRgnBtn>(program->SkinDialog(), "RgnBtn2")->pos(); });
    form->ToolbarButton973->click();
    EXPECT_EQ(previewAt, QPoint(33, 2));
    EXPECT_EQ(Control<TRgnBtn>(program->SkinDialog(), "RgnBtn1")->pos(), form->RgnBtn1->pos());
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(MainWindow, TitleButtonsPressOnlyInsideTheirRoundOutline) {
    TRgnBtn* close = form->RgnBtn1;
    EXPECT_EQ(close->size(), QSize(19, 21));
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(0, 20));  // bottom-left corner: outside
    EXPECT_FALSE(close->Pressed());
    QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(0, 20));
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_TRUE(close->Pressed());
    QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(9, 10));
}

// A help page in the test's folder and a desktop launcher of the test's own
// (a shell script named xdg-open) in a folder of its own.
static TempFolder FakeLauncher(const TempFolder& tmp, const std::string& page, const std::string& script) {
    EXPECT_TRUE(ForceDirectories(tmp.File("help")));
    WriteFileAtomic(tmp.File("help/Kuralo.htm"), page);
    TempFolder bin;
    WriteFileAtomic(bin.File("xdg-open"), "#!/bin/sh\n" + script + "\n");
    ::chmod(bin.File("xdg-open").c_str(), 0755);
    return bin;
}

// Where the desktop cannot open the help page (no launcher, or a launcher
// with nothing to open it), the program shows it in a window of its own.
TEST_F(MainWindow, HelpFallsBackToAWindowOfTheProgram) {
    const TempFolder bin = FakeLauncher(tmp, "<html><body><h1>Kuralo help</h1></body></html>", "exit 3");
    const QByteArray path = qgetenv("PATH");
    for (const std::string& searched : {std::string("/nonexistent"), bin.Path()}) {
        SCOPED_TRACE(searched);
        delete form->findChild<QDialog*>(QStringLiteral("DocumentWindow"));
        qputenv("PATH", QByteArray::fromStdString(searched));
        form->ToolbarButton978->click();
        QDialog* window = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (window = form->findChild<QDialog*>(QStringLiteral("DocumentWindow"))); }));
        qputenv("PATH", path);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->findChild<QTextBrowser*>()->toPlainText().contains(QStringLiteral("Kuralo help")));
    }
    // A missing page is said in the window, not left blank.
    ::unlink(tmp.File("help/Kuralo.htm").c_str());
    SetShellOpener([](const std::string&) { return false; });
    form->ToolbarButton978->click();
    SetShellOpener({});
    EXPECT_TRUE(form->findChild<QDialog*>(QStringLiteral("DocumentWindow"))->findChild<QTextBrowser*>()->toPlainText()
                    .contains(QStringLiteral("が見つかりません")));
}

// A launcher still running when the program ends (one that runs the browser
// in the foreground) is neither killed nor waited for by the end.
TEST_F(MainWindow, AHelpLauncherStillRunningIsLeftBeAtTheEnd) {
    const TempFolder bin = FakeLauncher(tmp, "<html><body>help</body></html>", "exec sleep 30");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.Path() + ":" + path.toStdString()));
    form->ToolbarButton978->click();
    qputenv("PATH", path);
    QProcess* launcher = nullptr;
    for (QProcess* p : qApp->findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        if (p->program() == QString::fromStdString(bin.File("xdg-open"))) launcher = p;
    ASSERT_NE(launcher, nullptr);
    ASSERT_TRUE(launcher->waitForStarted(5000));

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();  // the program's end, as far as the event loop goes
    EXPECT_EQ(launcher->parent(), nullptr);
    EXPECT_EQ(launcher->state(), QProcess::Running);
    EXPECT_EQ(form->findChild<QDialog*>(QStringLiteral("DocumentWindow")), nullptr);
    launcher->kill();
    launcher->waitForFinished(5000);
    delete launcher;
}

// Every button says in Japanese what it does; the shortcut buttons say the
// word they put in.
TEST_F(MainWindow, EveryButtonHasAJapaneseTooltip) {
    const std::pair<QWidget*, const char*> buttons[] = {
        {form->Button1, "前の月"},  {form->Button2, "前の日"},
        {form->Button3, "今日"},    {form->Button4, "次の日"},
        {form->Button5, "次の月"},  {form->Button6, "日付を指定して移動"},
        {form->ToolbarButton971, "日めくりカレンダー表示"}, {form->ToolbarButton974, "予定入力"},
        {form->ToolbarButton979, "終了"},  {form->ToolbarButton972, "設定"},
        {form->ToolbarButton973, "スキン設定"}, {form->ToolbarButton977, "バージョン情報"},
        {form->ToolbarButton978, "ヘルプ"},
    };
    for (const auto& [button, tip] : buttons)
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(tip)) << button->objectName().toStdString();
    // Shown on the pointer's rest also while another window has the focus.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::mouseMove(form->Button2, QPoint(5, 5));
    QTest::mouseMove(form->Button2, QPoint(8, 8));
    EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("前の日"); }, 3000))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
    form->hide();
    // 削除 and 修正 say what they wait for, or which entry they act on.
    EXPECT_EQ(form->ToolbarButton975->toolTip(), QStringLiteral("削除（一覧で予定を選んでください）"));
    EXPECT_EQ(form->ToolbarButton976->toolTip(), QStringLiteral("修正（一覧で予定を選んでください）"));
    TEntryDialog& entry = program->EntryDialog();
    QStringList words;
    script.Act([&](QDialog&) {
        for (int n = 1; n <= 6; ++n)
            words << Control<TRgnBtn>(entry, ("ShortcutButton" + std::to_string(n)).c_str())->toolTip();
    });
    form->MonthlyCalendar1DblClick();
    EXPECT_EQ(words, QStringList({"年休", "午前半休", "午後半休", "出張", "午前出張", "午後出張"}));
}

// The window keeps the size its title picture and columns are laid out for;
// the shade still rolls it up and down.
TEST_F(MainWindow, TheWindowKeepsItsSize) {
    form->resize(1000, 700);
    EXPECT_EQ(form->size(), QSize(640, 423));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    QTest::mouseClick(form->RgnBtn2, Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_EQ(form->size(), QSize(640, 23));
    form->resize(640, 600);
    EXPECT_EQ(form->height(), 23);
    QTest::mouseClick(form->RgnBtn2, Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_EQ(form->size(), QSize(640, 450));
}

// Each dialog opens over the main window, wherever the window is.
TEST_F(MainWindow, DialogsOpenOverTheMainWindow) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    for (const QPoint at : {QPoint(10, 10), QPoint(150, 120)}) {
        form->move(at);
        const QPoint centre = form->frameGeometry().center();
        for (QDialog* dialog :
             std::initializer_list<QDialog*>{&program->EntryDialog(), &program->Form3(), &program->SettingsDialog()}) {
            QPoint shownAt;
            script.Act([&](QDialog& d) { shownAt = d.frameGeometry().center(); });
            ShowModal(*dialog);
            EXPECT_LE((shownAt - centre).manhattanLength(), 4)
                << dialog->objectName().toStdString() << " at " << shownAt.x() << "," << shownAt.y() << " for "
                << centre.x() << "," << centre.y();
        }
    }
    form->hide();
}
