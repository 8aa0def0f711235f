/*
 * Draws a picture of the given size in memory, dark cyan with a yellow top-left quarter, and
 * encodes it into bytes of a chosen format, so no sample file is needed.
 */
#pragma once
// Pictures made in the test, so no sample file is needed.

#include <QBuffer>
#include <QImage>
#include <QPainter>

inline QImage testPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::darkCyan);
    // Halving rounds down, so a 5×3 picture gets a 2×1 yellow block.
    painter.fillRect(QRect(0, 0, width / 2, height / 2), Qt::yellow);
    return image;
}

inline QByteArray encodedPicture(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray jpegPicture(int width, int height) {
    return encodedPicture(testPicture(width, height), "JPG");
}
