// An error leaving an event handler ends up in an error box, never in Qt.
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/widgets/Application.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Exception.h"

// The handler counts a call and then throws. The error must leave Qt's signal call, be shown as an
// error box with the exception's text, and keep the count already made.
TEST(Application, AnErrorLeavingAHandlerIsShownAndWhatItChangedStays) {
    // These tests need the program's application object to be a TApplication, since it is what
    // catches the error.
    ASSERT_NE(dynamic_cast<TApplication*>(QCoreApplication::instance()), nullptr);
    QPushButton button("go");
    button.resize(40, 20);
    int before = 0, after = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++before;
        throw EDateError("1582/10/5-10/14は存在しません。");
        ++after;
    });
    // The script is set up with Press before each click that is expected to raise a box; its Log
    // records each box's text and type.
    TDialogScript script;
    script.Press();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(script.Log()[0].Text, "1582/10/5-10/14は存在しません。");
    EXPECT_EQ(script.Log()[0].Type, TMsgDlgType::mtError);

    // The program goes on: the next click runs the handler again.
    script.Press();
    QTest::mouseClick(&button, Qt::LeftButton);
    // The connection survives the error: a second click runs the handler again and raises a second
    // box.
    EXPECT_EQ(before, 2);
}

TEST(Application, AnyStandardErrorIsShownWithItsText) {
    struct Thrower : QObject {
        // Every event this object receives throws a standard exception; sendEvent delivers it
        // synchronously, so the box appears before the check.
        bool event(QEvent*) override { throw std::out_of_range("index out of range"); }
    } thrower;
    TDialogScript script;
    script.Press();
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &e);
    EXPECT_EQ(script.Texts(), QStringList({"index out of range"}));
}
