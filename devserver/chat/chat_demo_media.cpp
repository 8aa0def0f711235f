// Generated media for the demo: pictures drawn with QPainter and a short tone as WAV.

#include "chat_demo.h"
#include "util.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QtEndian>

#include <cmath>

namespace dev::chat {

QByteArray drawDemoPicture(const QString &title, int variant, QSize size) {
    static const QColor palette[][2] = {{0x1e88e5, 0x8e24aa}, {0x00897b, 0xc0ca33}, {0xf4511e, 0xfdd835},
                                        {0x3949ab, 0x00acc1}, {0x6d4c41, 0xffb300}, {0x43a047, 0x1e88e5}};
    const auto &colors = palette[variant % 6];
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, colors[0]);
    sky.setColorAt(1, colors[1]);
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 170));
    painter.drawEllipse(QPointF(size.width() * (0.2 + 0.1 * (variant % 5)), size.height() * 0.25), size.height() * 0.1,
                        size.height() * 0.1);
    for (int layer = 0; layer < 3; ++layer) {
        QPolygonF hills;
        hills << QPointF(0, size.height());
        for (int x = 0; x <= size.width(); x += size.width() / 12) {
            const double y = size.height() * (0.55 + 0.1 * layer) +
                             std::sin((x + 97.0 * variant + 53.0 * layer) / (60.0 + 20 * layer)) * size.height() * 0.08;
            hills << QPointF(x, y);
        }
        hills << QPointF(size.width(), size.height());
        painter.setBrush(QColor(0, 0, 0, 60 + 40 * layer));
        painter.drawPolygon(hills);
    }
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignBottom, title);
    painter.end();
    return pngBytes(image);
}

QByteArray drawHelpAssistantPicture() {
    const int size = 256;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, QColor(0x26a69a));
    fill.setColorAt(1, QColor(0x1e88e5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, size, size));
    // A speech bubble with a question mark.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(size * 0.2, size * 0.24, size * 0.6, size * 0.42), size * 0.1, size * 0.1);
    painter.drawPolygon(QPolygonF({QPointF(size * 0.34, size * 0.62), QPointF(size * 0.3, size * 0.78),
                                   QPointF(size * 0.5, size * 0.64)}));
    painter.setPen(QColor(0x1e88e5));
    QFont font = painter.font();
    font.setPixelSize(size / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(size * 0.2, size * 0.24, size * 0.6, size * 0.42), Qt::AlignCenter, QStringLiteral("?"));
    painter.end();
    return pngBytes(image);
}

QByteArray demoToneWav(double seconds, int frequency) {
    const int rate = 8000;
    const int samples = int(seconds * rate);
    QByteArray data(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const double fade = std::min(1.0, std::min(i, samples - i) / 400.0);
        const auto value = qint16(std::sin(2 * M_PI * frequency * i / rate) * 9000 * fade);
        qToLittleEndian(value, data.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav += "RIFF";
    u32(quint32(36 + data.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);             // PCM
    u16(1);             // mono
    u32(rate);
    u32(rate * 2);      // bytes per second
    u16(2);             // block align
    u16(16);            // bits per sample
    wav += "data";
    u32(quint32(data.size()));
    wav += data;
    return wav;
}

}  // namespace dev::chat
