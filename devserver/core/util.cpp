#include "util.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <chrono>

namespace dev {

QString isoTime(const QDateTime &time) {
    const QDateTime utc = time.toUTC();
    const qint64 micros = (utc.toMSecsSinceEpoch() % 1000) * 1000;
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) +
           QStringLiteral("%1Z").arg(micros, 6, 10, QLatin1Char('0'));
}

// Microseconds, and never the same twice in a run: records made in the same millisecond
// still sort in the order they were made.
QString isoNow() {
    static qint64 last = 0;
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    last = std::max(now, last + 1);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(last / 1000, Qt::UTC);
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) +
           QStringLiteral("%1Z").arg(last % 1000000, 6, 10, QLatin1Char('0'));
}

QDateTime parseIsoTime(const QString &text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    QDateTime t = QDateTime::fromString(m.captured(1) + QLatin1Char('T') + m.captured(2), Qt::ISODate);
    if (!t.isValid())
        return {};
    const QString fraction = m.captured(3);
    if (!fraction.isEmpty())
        t = t.addMSecs(QString(fraction + QStringLiteral("00")).left(3).toInt());
    const QString zone = m.captured(4);
    if (zone.isEmpty() || zone == QLatin1String("Z")) {
        t.setTimeZone(QTimeZone::utc());
    } else {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int seconds = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
        t.setTimeZone(QTimeZone(zone.startsWith(QLatin1Char('-')) ? -seconds : seconds));
    }
    return t.toUTC();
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
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace dev
