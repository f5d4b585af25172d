// The start benchmark's yardstick (bench/start_time.py): a bare Qt window of
// the main window's size, borderless, that ends at its first paint.
#include <QApplication>
#include <QWidget>

#include "platform/widgets/FirstPaint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(640, 423);
    ExitAtFirstPaint(window);
    window.show();
    return QApplication::exec();
}
