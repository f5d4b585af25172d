#pragma once
// Waiting for events in tests: the condition is looked at again whenever the
// event loop has handled what came, not on a clock of its own.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>

// Runs the event loop until done() holds or ms have passed; answers done().
// Posted events are sent first each time: a wait inside a posted event's
// handler (a box opened from the event loop) still gets those posted before
// it. A condition that only another process changes (a file it writes, with
// nothing heard here) is looked at again at least every 100 ms.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    const QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.start(std::clamp(ms, 1, 100));
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::sendPostedEvents();
        if (done()) break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
