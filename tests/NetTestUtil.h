#pragma once
// Waiting for network events in tests, without sleeping between checks.
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// Runs the event loop until done() holds or ms have passed; answers done().
// done() is asked again each time the loop has handled what came and is about
// to wait for more: the wait wakes for events, never on a clock of its own.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QMetaObject::Connection check =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (done()) loop.quit();
        });
    deadline.start(ms);
    loop.exec();
    QObject::disconnect(check);
    return done();
}
