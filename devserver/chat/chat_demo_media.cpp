// Generated media for the demo: pictures drawn with QPainter, a short tone as WAV, short
// Motion-JPEG videos and PDF documents.

#include "chat_demo.h"
#include "mjpeg_avi.h"
#include "util.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

#include <cmath>

namespace dev::chat {

namespace {

// Top and bottom colours of a demo picture's sky.
const QColor *demoColors(int variant) {
    // Six sky gradients. std::abs keeps the index in 0..5 for negative variants, and variant 8
    // gives the third pair.
    static const QColor palette[][2] = {{0x1e88e5, 0x8e24aa}, {0x00897b, 0xc0ca33}, {0xf4511e, 0xfdd835},
                                        {0x3949ab, 0x00acc1}, {0x6d4c41, 0xffb300}, {0x43a047, 0x1e88e5}};
    return palette[std::abs(variant) % 6];
}

void paintSky(QPainter &painter, const QRect &rect, int variant) {
    const QColor *colors = demoColors(variant);
    // A vertical gradient from the top colour at y = 0 to the bottom colour at the rect's height.
    QLinearGradient sky(0, 0, 0, rect.height());
    sky.setColorAt(0, colors[0]);
    sky.setColorAt(1, colors[1]);
    painter.fillRect(rect, sky);
}

QImage paintDemoPicture(const QString &title, int variant, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSky(painter, image.rect(), variant);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 170));
    // A translucent white sun whose x moves with variant % 5. For 480 × 320 and variant 1 it sits
    // at (144, 80) with a radius of 32.
    painter.drawEllipse(QPointF(size.width() * (0.2 + 0.1 * (variant % 5)), size.height() * 0.25), size.height() * 0.1,
                        size.height() * 0.1);
    // Three hill layers, each lower (55, 65 and 75 % of the height), with a sine edge of ±8 % of
    // the height shifted by variant and layer.
    for (int layer = 0; layer < 3; ++layer) {
        QPolygonF hills;
        hills << QPointF(0, size.height());
        // Steps of width / 12: 480 pixels give x = 0, 40, …, 480, thirteen points, closed by the
        // two bottom corners.
        for (int x = 0; x <= size.width(); x += size.width() / 12) {
            const double y = size.height() * (0.55 + 0.1 * layer) +
                             std::sin((x + 97.0 * variant + 53.0 * layer) / (60.0 + 20 * layer)) * size.height() * 0.08;
            hills << QPointF(x, y);
        }
        hills << QPointF(size.width(), size.height());
        // Alpha 60, 100 and 140, so nearer layers are darker.
        painter.setBrush(QColor(0, 0, 0, 60 + 40 * layer));
        painter.drawPolygon(hills);
    }
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The title is one tenth of the image height, bold, and set bottom-left 16 pixels in from the
    // edges.
    font.setPixelSize(size.height() / 10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignBottom, title);
    painter.end();
    return image;
}

}  // namespace

QByteArray drawDemoPicture(const QString &title, int variant, QSize size) {
    // Same drawing as drawDemoPhoto; only the encoding differs, PNG here and JPEG there.
    return pngBytes(paintDemoPicture(title, variant, size));
}

QByteArray drawDemoPhoto(const QString &title, int variant, QSize size) {
    return jpegBytes(paintDemoPicture(title, variant, size));
}

QByteArray drawHelpAssistantPicture() {
    const int size = 256;
    // ARGB32 filled transparent, so the corners outside the round badge stay see-through.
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
    // The bubble's tail, pointing down-left from the bubble's lower edge.
    painter.drawPolygon(QPolygonF({QPointF(size * 0.34, size * 0.62), QPointF(size * 0.3, size * 0.78),
                                   QPointF(size * 0.5, size * 0.64)}));
    painter.setPen(QColor(0x1e88e5));
    QFont font = painter.font();
    font.setPixelSize(size / 3);
    font.setBold(true);
    painter.setFont(font);
    // The question mark uses the bubble's rectangle, so it is centred inside the bubble.
    painter.drawText(QRectF(size * 0.2, size * 0.24, size * 0.6, size * 0.42), Qt::AlignCenter, QStringLiteral("?"));
    painter.end();
    return pngBytes(image);
}

// Mono 16-bit PCM at 8000 Hz: 1.5 seconds give 12,000 samples, 24,000 data bytes and a 24,044-byte
// file.
QByteArray demoToneWav(double seconds, int frequency) {
    const int rate = 8000;
    const int samples = int(seconds * rate);
    QByteArray data(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // A linear ramp over 400 samples (50 ms) at each end, so the tone starts and stops without
        // a jump.
        const double fade = std::min(1.0, std::min(i, samples - i) / 400.0);
        // A peak of 9000 stays well inside qint16's range.
        const auto value = qint16(std::sin(2 * M_PI * frequency * i / rate) * 9000 * fade);
        qToLittleEndian(value, data.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav += "RIFF";
    // The RIFF size counts everything after this field: "WAVE", the 24-byte fmt chunk, the 8-byte
    // data header and the samples.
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

QByteArray demoVideo(const QString &title, int variant, int seconds) {
    const QSize size(256, 144);
    const int framesPerSecond = 8;
    // count = seconds × 8, for example 32 frames for 4 seconds.
    const int count = seconds * framesPerSecond;
    QList<QByteArray> frames;
    frames.reserve(count);
    QFont font;
    font.setPixelSize(15);
    font.setBold(true);
    for (int i = 0; i < count; ++i) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSky(painter, image.rect(), variant);
        // A ball crossing the picture, so that playing and seeking show.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 200));
        // The ball moves from x = 20 to x = 236 across the frames. std::max keeps the divisor at 1
        // or more when there is a single frame.
        const double x = 20 + (size.width() - 40) * double(i) / std::max(1, count - 1);
        painter.drawEllipse(QPointF(x, size.height() * 0.45), 12, 12);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(image.rect().adjusted(10, 8, -10, -8), Qt::AlignLeft | Qt::AlignBottom, title);
        // The elapsed-second label, zero-padded: frame 17 shows "0:02".
        painter.drawText(image.rect().adjusted(10, 8, -10, -8), Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("0:%1").arg(i / framesPerSecond, 2, 10, QLatin1Char('0')));
        painter.end();
        // Each frame is encoded as JPEG at quality 70 and handed to mjpegAvi in order.
        frames << jpegBytes(image, 70);
    }
    return mjpegAvi(frames, size, framesPerSecond);
}

QByteArray demoPdf(const QString &title, const QStringList &pages) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    // At 72 dpi, device units are points, so the 36-unit margins are half an inch.
    pdf.setResolution(72);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("korvi-devserver"));
    QPainter painter(&pdf);
    // The page area inside the margins, shared by the heading, the body and the footer.
    const QRect page(36, 36, pdf.width() - 72, pdf.height() - 72);
    QFont heading;
    heading.setPixelSize(20);
    heading.setBold(true);
    QFont body;
    body.setPixelSize(12);
    // One page per entry of pages. newPage comes before every page except the first, since the
    // writer starts on one.
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        painter.setFont(heading);
        painter.drawText(page, Qt::AlignLeft | Qt::AlignTop, title);
        painter.setFont(body);
        // The body starts 40 units below the heading and stops 24 units above the bottom, leaving
        // room for the "Page i of n" footer.
        painter.drawText(page.adjusted(0, 40, 0, -24), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, pages[i]);
        painter.drawText(page, Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size()));
    }
    // Ending the painter finishes the PDF into the buffer, so out is complete only after this.
    painter.end();
    return out;
}

}  // namespace dev::chat
