/*
 * Builds a small Motion-JPEG AVI file in memory, with one single-colour JPEG per frame. The file
 * holds a header list with the main and stream headers, a movi list of the frames, and an idx1
 * index that points at each frame. put32 and put16 write little-endian fields, chunk wraps data
 * with its id and size, and list nests chunks under a four-letter type.
 */
#pragma once
// A tiny video made in the test: Motion-JPEG frames in an AVI file, which the media
// engine's standard plugins play. Each frame is one colour.

#include "test_pictures.h"

#include <QColor>
#include <QList>
#include <QtEndian>

namespace testvideo {

inline void put32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
inline void put16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline QByteArray chunk(const char *id, const QByteArray &data) {
    QByteArray out(id, 4);
    put32(out, quint32(data.size()));
    out += data;
    // RIFF chunks are padded to an even length while the size field keeps the unpadded length, so
    // a 5-byte payload takes 8 + 5 + 1 bytes.
    if (data.size() % 2)
        out += '\0';
    return out;
}
inline QByteArray list(const char *type, const QByteArray &data) {
    return chunk("LIST", QByteArray(type, 4) + data);
}

inline QByteArray mjpegAvi(QSize size, const QList<QColor> &frames, int fps = 10) {
    QList<QByteArray> jpegs;
    // The size of the largest encoded frame, written into both the main and the stream header.
    quint32 largest = 0;
    for (const QColor &colour : frames) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        jpegs << encodedPicture(image, "JPG");
        largest = std::max(largest, quint32(jpegs.last().size()));
    }
    const quint32 w = size.width(), h = size.height(), count = quint32(frames.size());

    QByteArray avih;
    // 1000000 / fps is the frame time in microseconds, so 10 fps gives 100000; the division is
    // integer.
    for (quint32 v : {1000000u / fps, 0u, 0u, 0x10u /* has index */, count, 0u, 1u, largest, w, h, 0u, 0u, 0u, 0u})
        put32(avih, v);
    QByteArray strh("vidsMJPG", 8);
    put32(strh, 0);  // flags
    put16(strh, 0);  // priority
    put16(strh, 0);  // language
    for (quint32 v : {0u, 1u, quint32(fps), 0u, count, largest, 0xffffffffu, 0u})
        put32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(w), quint16(h)})
        put16(strh, v);
    QByteArray strf;
    put32(strf, 40);
    put32(strf, w);
    put32(strf, h);
    put16(strf, 1);
    put16(strf, 24);
    strf += "MJPG";
    for (quint32 v : {w * h * 3, 0u, 0u, 0u, 0u})
        put32(strf, v);
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    QByteArray movi("movi", 4);
    QByteArray index;
    for (const QByteArray &jpeg : jpegs) {
        index += "00dc";
        put32(index, 0x10);  // key frame
        // Offsets count from the "movi" tag itself: the first frame is at 4, and the second is at
        // 4 + 8 + the first frame's padded size.
        put32(index, quint32(movi.size()));
        put32(index, quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    // The frames go in through chunk("LIST", movi) rather than list(), because movi already begins
    // with its "movi" tag and list() would add it again.
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + chunk("LIST", movi) + chunk("idx1", index);
    return chunk("RIFF", body);
}

}  // namespace testvideo
