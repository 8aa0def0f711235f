#pragma once
// Small helpers shared by the devserver's modules.

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QImage;

namespace dev {

// RFC 3339 in UTC with microseconds and a Z, as the Stream services write times.
QString isoTime(const QDateTime &time);
QString isoNow();
// Parses RFC 3339 / ISO-8601 text with 0 to 9 fractional digits; invalid on failure.
QDateTime parseIsoTime(const QString &text);
QString newUuid();
// URL-safe random text of `bytes` random bytes, for sign-in tokens and secrets.
QString randomToken(int bytes = 32);
// The image as a PNG file, for generated demo pictures.
QByteArray pngBytes(const QImage &image);
// The image as a JPEG file, for generated photos and video frames.
QByteArray jpegBytes(const QImage &image, int quality = 85);

}  // namespace dev
