#include "platform/widgets/FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Watches every widget: the window itself may lie under its panels and get
// no paint of its own.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(QWidget& window, std::function<void()> job, std::function<bool()> ready)
        : QObject(&window), FWindow(window), FJob(std::move(job)), FReady(std::move(ready)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &FWindow)
            FPainted = true;
        // A paint before the window was ready counts once it is: the ready
        // step may change nothing that needs another paint.
        if (FPainted && (!FReady || FReady())) {
            qApp->removeEventFilter(this);
            // Queued: the paint under way is finished and flushed to the
            // screen first.
            QTimer::singleShot(0, &FWindow, std::move(FJob));
            deleteLater();
        }
        return false;
    }

private:
    QWidget& FWindow;
    std::function<void()> FJob;
    std::function<bool()> FReady;
    bool FPainted = false;
};

}  // namespace

void AfterFirstPaint(QWidget& window, std::function<void()> job, std::function<bool()> ready) {
    new TFirstPaintWatch(window, std::move(job), std::move(ready));
}

bool StartBenchRequested() { return qEnvironmentVariableIsSet("KURALO_START_BENCH"); }

void ExitAtFirstPaint(QWidget& window, std::function<bool()> ready) {
    AfterFirstPaint(
        window,
        [] {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        std::move(ready));
}
