#include "util.h"

#include "wire_time.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <chrono>

namespace dev {

QString isoTime(const QDateTime &time) {
    return platform::formatWireTimeQ(platform::epochMicros(time));
}

// Microseconds, and never the same twice in a run: records made in the same millisecond
// still sort in the order they were made.
QString isoNow() {
    static qint64 last = 0;
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    last = std::max(now, last + 1);
    return platform::formatWireTimeQ(last);
}

QDateTime parseIsoTime(const QString &text) {
    return platform::parseDateTime(QStringView(text));
}

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString randomToken(int bytes) {
    // Whole 32-bit words, so that every byte is random.
    QList<quint32> words((bytes + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray raw(reinterpret_cast<const char *>(words.constData()), bytes);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray pngBytes(const QImage &image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A lighter compression than zlib's default: a third faster on the demo's drawn
    // pictures, for a few per cent more bytes; seeding draws many of them.
    image.save(&buffer, "PNG", 50);
    return png;
}

QByteArray jpegBytes(const QImage &image, int quality) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return jpeg;
}

}  // namespace dev
