/*
 * Paints the folder on a plain ground, then clears each pixel of the ground's colour to get a
 * transparent icon.
 */
#include "app/TFolderIcon.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPixmap>

QIcon FolderIcon() {
    const QColor ground(192, 192, 192);
    const QColor outline(128, 96, 0);
    const QColor front(255, 223, 64);
    const QColor back(224, 176, 32);

    QImage image(21, 21, QImage::Format_ARGB32);
    image.fill(ground);
    {
        QPainter painter(&image);
        painter.setPen(outline);
        painter.setBrush(back);
        // The outline adds a pixel to width and height: this covers columns 2 to 18 and rows 5 to
        // 17, leaving the corner (0, 20) as ground.
        painter.drawRect(2, 5, 16, 12); // rear wall
        painter.drawRect(2, 3, 6, 2);   // tab
        painter.setBrush(front);
        const QPoint flap[] = {{2, 17}, {5, 8}, {19, 8}, {16, 17}};
        painter.drawPolygon(flap, 4);
    }
    // The ground colour, read from the bottom-left pixel, becomes transparent.
    const QRgb transparentColour = image.pixel(0, image.height() - 1);
    // Exact comparison is enough, since painting without antialiasing blends no edge colours.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == transparentColour) {
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
            }
        }
    }
    return QIcon(QPixmap::fromImage(image));
}
