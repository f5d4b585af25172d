// Work after a window's first paint: once, from the event loop, and only
// once the window is ready.
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/widgets/FirstPaint.h"

TEST(FirstPaint, TheJobRunsOnceAfterAPaintDoneWhileReady) {
    QWidget window;
    QWidget child(&window);
    window.resize(120, 80);
    bool ready = false;
    int ran = 0;
    AfterFirstPaint(window, [&] { ++ran; }, [&] { return ready; });
    QWidget other;
    other.resize(40, 40);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0) << "another window's paint";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    child.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0) << "painted, but not ready";
    // A paint before the window was ready counts once it is.
    ready = true;
    window.update();
    QTRY_COMPARE(ran, 1);
    window.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1) << "once";
}

TEST(FirstPaint, WithoutAReadyTestTheFirstPaintIsEnough) {
    QWidget window;
    window.resize(60, 60);
    int ran = 0;
    AfterFirstPaint(window, [&] { ++ran; });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0) << "not shown, not painted";
    window.show();
    QTRY_COMPARE(ran, 1);
}
