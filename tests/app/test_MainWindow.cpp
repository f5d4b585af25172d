// The main window's title bar, toolbar, tray and the windows it opens.
#include <QProcess>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/NetTestUtil.h"

#include "app/JumpDialog.h"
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
    EXPECT_TRUE(ShadeButton(*form)->isVisibleTo(form));  // shown by the activation
    QTest::mouseClick(ShadeButton(*form), Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_EQ(form->height(), 23);
    QTest::mouseClick(ShadeButton(*form), Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_EQ(form->height(), 450);
    EXPECT_EQ(form->width(), 640);
    // A double click on the title text does the same.
    QTest::mouseDClick(TitleLabel(*form), Qt::LeftButton);
    EXPECT_EQ(form->height(), 23);
    QTest::mouseDClick(TitlePicture(*form), Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(form->height(), 450);
}

TEST_F(MainWindow, DraggingTheTitleMovesTheWindow) {
    form->show();
    form->move(100, 100);
    const QPoint start = TitlePicture(*form)->mapToGlobal(QPoint(300, 5));
    QTest::mousePress(TitlePicture(*form), Qt::LeftButton, {}, QPoint(300, 5));
    for (QPoint step : {QPoint(20, 10), QPoint(40, 20)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(QPoint(300, 5) + step), QPointF(start + step), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(TitlePicture(*form), &move);
    }
    QTest::mouseRelease(TitlePicture(*form), Qt::LeftButton, {}, QPoint(340, 25));
    // The offscreen desktop has no move loop of its own: the window follows
    // the mouse from the point where the drag began.
    EXPECT_EQ(form->pos(), QPoint(140, 120));
    EXPECT_EQ(form->height(), 423);  // a drag is no double click
}

TEST_F(MainWindow, ToolbarButtonHidesAndShowsTheDockWithBothToolbars) {
    const int monthTop = MonthPanel(*form)->y();
    QTest::mouseClick(ToolbarToggleButton(*form), Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_TRUE(ToolbarDock(*form)->isHidden());
    EXPECT_TRUE(BasicToolbar(*form)->isHidden());
    EXPECT_TRUE(SettingsToolbar(*form)->isHidden());
    QCoreApplication::processEvents();
    EXPECT_EQ(MonthPanel(*form)->y(), 0);  // the calendars move up into its place
    QTest::mouseClick(ToolbarToggleButton(*form), Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_FALSE(ToolbarDock(*form)->isHidden());
    EXPECT_FALSE(BasicToolbar(*form)->isHidden());
    EXPECT_FALSE(SettingsToolbar(*form)->isHidden());
    QCoreApplication::processEvents();
    EXPECT_EQ(MonthPanel(*form)->y(), monthTop);
}

TEST_F(MainWindow, EscapeHidesAndATrayDoubleClickBringsItBackOnTheSameDate) {
    TIconTray::SetAvailableForTesting(true);
    form->show();
    MonthView(*form)->SetDate(2001, 5, 3);
    QTest::keyClick(ScheduleList(*form), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    Tray(*form)->DblClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Views(), Same("2001-5-3"));
    for (QWidget* w : {static_cast<QWidget*>(MonthView(*form)), static_cast<QWidget*>(WeekView(*form)),
                       static_cast<QWidget*>(DayView(*form))}) {
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible()) << w->objectName().toStdString();
        Tray(*form)->DblClick();
    }
}

TEST_F(MainWindow, WithoutANotificationAreaEscapeMinimisesInstead) {
    TIconTray::SetAvailableForTesting(false);
    form->show();
    QTest::keyClick(MonthView(*form), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
    Tray(*form)->DblClick();
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
}

TEST_F(MainWindow, CloseButtonAndDoorCloseTheWindow) {
    QSignalSpy closed(form, &TMainWindow::Closed);
    form->show();
    QTest::mouseClick(CloseButton(*form), Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
    form->show();
    ExitButton(*form)->click();
    EXPECT_EQ(closed.count(), 2);
}

TEST_F(MainWindow, AboutHelpSettingsAndSkinButtons) {
    script.Press();
    AboutButton(*form)->click();
    script.Press();
    TrayAboutAction(*form)->trigger();
    EXPECT_EQ(script.Texts(), QStringList({"くらろん！ Ver 1.00", "くらろん！ Ver 1.00"}));

    std::string opened;
    SetShellOpener([&](const std::string& file) {
        opened = file;
        return true;
    });
    HelpButton(*form)->click();
    SetShellOpener({});
    EXPECT_EQ(opened, tmp.Path() + "/help/Kuralo.htm");
    EXPECT_EQ(form->findChild<QDialog*>(QStringLiteral("DocumentWindow")), nullptr);

    bool settingsShown = false;
    script.Act([&](QDialog& d) { settingsShown = &d == &program->SettingsDialog() && d.isVisible(); });
    SettingsButton(*form)->click();
    EXPECT_TRUE(settingsShown);

    // The skin dialog's previews start where the main window's title buttons are.
    ShadeButton(*form)->move(33, 2);
    QPoint previewAt;
    script.Act([&](QDialog&) { previewAt = Control<TRgnBtn>(program->SkinDialog(), "RgnBtn2")->pos(); });
    SkinButton(*form)->click();
    EXPECT_EQ(previewAt, QPoint(33, 2));
    EXPECT_EQ(Control<TRgnBtn>(program->SkinDialog(), "RgnBtn1")->pos(), CloseButton(*form)->pos());
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(MainWindow, TitleButtonsPressOnlyInsideTheirRoundOutline) {
    TRgnBtn* close = CloseButton(*form);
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
        HelpButton(*form)->click();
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
    HelpButton(*form)->click();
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
    HelpButton(*form)->click();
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
        {PrevMonthButton(*form), "前の月"},  {PrevDayButton(*form), "前の日"},
        {TodayButton(*form), "今日"},    {NextDayButton(*form), "次の日"},
        {NextMonthButton(*form), "次の月"},  {GoToDateButton(*form), "日付を指定して移動"},
        {DayViewButton(*form), "日めくりカレンダー表示"}, {AddEntryButton(*form), "予定入力"},
        {ExitButton(*form), "終了"},  {SettingsButton(*form), "設定"},
        {SkinButton(*form), "スキン設定"}, {AboutButton(*form), "バージョン情報"},
        {HelpButton(*form), "ヘルプ"},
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
    QTest::mouseMove(PrevDayButton(*form), QPoint(5, 5));
    QTest::mouseMove(PrevDayButton(*form), QPoint(8, 8));
    EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("前の日"); }, 3000))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
    form->hide();
    // 削除 and 修正 say what they wait for, or which entry they act on.
    EXPECT_EQ(DeleteEntryButton(*form)->toolTip(), QStringLiteral("削除（一覧で予定を選んでください）"));
    EXPECT_EQ(ModifyEntryButton(*form)->toolTip(), QStringLiteral("修正（一覧で予定を選んでください）"));
    TEntryDialog& entry = program->EntryDialog();
    QStringList words;
    script.Act([&](QDialog&) {
        for (int n = 1; n <= 6; ++n)
            words << Control<TRgnBtn>(entry, ("ShortcutButton" + std::to_string(n)).c_str())->toolTip();
    });
    form->AddEntry();
    EXPECT_EQ(words, QStringList({"年休", "午前半休", "午後半休", "出張", "午前出張", "午後出張"}));
}

// The window keeps the size its title picture and columns are laid out for;
// the shade still rolls it up and down.
TEST_F(MainWindow, TheWindowKeepsItsSize) {
    form->resize(1000, 700);
    EXPECT_EQ(form->size(), QSize(640, 423));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    QTest::mouseClick(ShadeButton(*form), Qt::LeftButton, {}, QPoint(9, 10));
    EXPECT_EQ(form->size(), QSize(640, 23));
    form->resize(640, 600);
    EXPECT_EQ(form->height(), 23);
    QTest::mouseClick(ShadeButton(*form), Qt::LeftButton, {}, QPoint(9, 10));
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
             std::initializer_list<QDialog*>{&program->EntryDialog(), &program->JumpDialog(), &program->SettingsDialog()}) {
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
