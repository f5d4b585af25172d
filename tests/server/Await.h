#pragma once
// Waiting for the server's events in tests and in the load program, without
// waking on a clock of its own.
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// Runs the event loop until done() holds or ms have passed; answers done().
// done() is asked again at each turn of the loop, once it has handled what
// came (the dispatcher is about to wait, or awake again when it could not).
// Not for a wait inside a handler of a posted event: the loop may then sleep
// through events posted meanwhile (WaitUntil wakes every millisecond there).
inline bool Await(const std::function<bool()>& done, int ms = 5000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto check = [&] {
        if (done()) loop.quit();
    };
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const QMetaObject::Connection beforeWait =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    const QMetaObject::Connection afterTurn = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop, check);
    deadline.start(ms);
    loop.exec();
    QObject::disconnect(beforeWait);
    QObject::disconnect(afterTurn);
    return done();
}
