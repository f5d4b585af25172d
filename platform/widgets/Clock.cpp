/*
 * A one-second timer calls Tick. Tick reads ClockNow, cuts the time to whole seconds of local time
 * and repaints only when that second differs from the one shown. paintEvent tiles the background
 * image, then draws minute marks, numbers, both arms and a centre dot, all sized from the smaller
 * side of the widget. The arm angles come from FTime alone, so the dial matches Time().
 */
#include "platform/widgets/Clock.h"

#include <QDateTime>
#include <QPainter>
#include <QtMath>
#include <chrono>

#include "platform/base/DateTime.h"

TClock::TClock(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    setAutoFillBackground(true);
    connect(&FTimer, &QTimer::timeout, this, &TClock::Tick);
    FTimer.start(1000);
    // Tick is called once here so that Time() holds the current second before the first timeout.
    Tick();
}

void TClock::SetBack(const QImage& image) {
    FBack = image;
    update();
}

void TClock::SetColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TClock::Tick() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ClockNow().time_since_epoch()).count();
    const QTime now = QDateTime::fromMSecsSinceEpoch(ms).time();
    // Dropping the milliseconds makes the comparison below change once a second. Without it, every
    // tick would repaint.
    const QTime shown(now.hour(), now.minute(), now.second());
    if (shown == FTime) return;
    FTime = shown;
    update();
}

void TClock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The image is tiled from (0,0) in steps of its own size. The palette's Window colour, filled
    // automatically, shows only where the image does not cover it.
    if (!FBack.isNull())
        for (int y = 0; y < height(); y += FBack.height())
            for (int x = 0; x < width(); x += FBack.width()) p.drawImage(x, y, FBack);

    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    // The radius leaves a 2-pixel margin. For example, a 100x80 widget gives r = 80 / 2 - 2 = 38.
    const double r = std::min(width(), height()) / 2.0 - 2;
    // Below a radius of 8 the dial is skipped and only the background is drawn.
    if (r < 8) return;

    // Minute marks on the rim, the hours a little longer.
    for (int i = 0; i < 60; ++i) {
        // Marks are 6 degrees apart. Angle 0 points up, so x uses sin and y uses minus cos.
        const double a = qDegreesToRadians(i * 6.0);
        const double inner = r - (i % 5 == 0 ? 3.5 : 1.5);
        p.setPen(QPen(QColor(NumberColor.red(), NumberColor.green(), NumberColor.blue(), i % 5 == 0 ? 150 : 70), 1));
        p.drawLine(QPointF(c.x() + inner * std::sin(a), c.y() - inner * std::cos(a)),
                   QPointF(c.x() + r * std::sin(a), c.y() - r * std::cos(a)));
    }

    // Numbers on a ring inside the marks.
    QFont f = font();
    // The font scales with the radius, with a floor of 7 pixels. For r = 38, 38 / 4.5 gives 8.
    f.setPixelSize(std::max(7, int(r / 4.5)));
    p.setFont(f);
    p.setPen(NumberColor);
    // The number ring sits 4 pixels plus 0.6 of the font size inside the rim. For r = 38 and size
    // 8 this gives 29.2.
    const double nr = r - 4 - f.pixelSize() * 0.6;
    for (int n = 1; n <= 12; ++n) {
        const double a = qDegreesToRadians(n * 30.0);
        const QPointF at(c.x() + nr * std::sin(a), c.y() - nr * std::cos(a));
        // Each number is centred in a box two font sizes wide around its point on the ring.
        const QRectF box(at.x() - f.pixelSize(), at.y() - f.pixelSize() / 2.0 - 1, 2.0 * f.pixelSize(),
                         f.pixelSize() + 2);
        p.drawText(box, Qt::AlignCenter, QString::number(n));
    }

    auto arm = [&](double degrees, double length, int width) {
        const double a = qDegreesToRadians(degrees);
        p.setPen(QPen(ArmColor, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, QPointF(c.x() + length * std::sin(a), c.y() - length * std::cos(a)));
    };
    const double minutes = FTime.minute() + FTime.second() / 60.0;
    // The hour arm moves between the hours. At 3:30:00, minutes is 30, so the hour angle is (3 +
    // 0.5) * 30 = 105 degrees and the minute angle is 180.
    arm((FTime.hour() % 12 + minutes / 60.0) * 30.0, nr * 0.55, ShortArmWidth);
    arm(minutes * 6.0, nr * 0.85, LongArmWidth);

    p.setPen(Qt::NoPen);
    p.setBrush(CenterColor);
    // The dot is drawn last, over the point where the arms meet.
    p.drawEllipse(c, 2.5, 2.5);
}
