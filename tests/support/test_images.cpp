/*
 * Draws an image in memory and encodes it as PNG bytes through a buffer, with no file written.
 */
#include "test_images.h"

#include <QBuffer>
#include <QImage>

namespace testing {

QByteArray pngImage(int width, int height, bool noise) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (noise)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, (x * 2654435761u) ^ (y * 40503u));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace testing
