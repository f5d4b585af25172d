/*
 * Installs itself as an event filter on the client and paints the tiles on each paint event the
 * client receives, before the client's own paintEvent draws over them.
 */
#include "platform/widgets/MDIWallpaper.h"

#include <QEvent>
#include <QPainter>

TMDIWallpaper::TMDIWallpaper(QWidget* client, const QString& name, int tileWidth, int tileHeight)
    : QObject(client), FClient(client), FTileWidth(tileWidth), FTileHeight(tileHeight) {
    setObjectName(name);
    if (client) client->installEventFilter(this);
}

void TMDIWallpaper::SetPicture(const QImage& image) {
    FPicture = image;
    // Example: with pitch 38 x 53, a 40 x 20 picture gives pitch 40 x 20.
    if (image.width() > FTileWidth || image.height() > FTileHeight) {
        FTileWidth = image.width();
        FTileHeight = image.height();
    }
    if (FClient) FClient->update();
}

bool TMDIWallpaper::eventFilter(QObject* watched, QEvent* event) {
    // Paint the tiles first; the client's own painting (a group box frame and
    // title) then goes over them.
    if (watched == FClient && event->type() == QEvent::Paint && !FPicture.isNull() && FTileWidth > 0 &&
        FTileHeight > 0) {
        QPainter p(FClient);
        // The condition above excludes a zero pitch, which would keep these loops from advancing.
        for (int y = 0; y < FClient->height(); y += FTileHeight)
            for (int x = 0; x < FClient->width(); x += FTileWidth) p.drawImage(x, y, FPicture);
    }
    return QObject::eventFilter(watched, event);
}
