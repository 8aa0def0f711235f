// Milliseconds for one avatar made from a picked file (decode, orient, scale, crop,
// strip, encode), median of several runs: a 12-megapixel camera JPEG and a 100-frame
// 480 x 360 GIF. Goals: 200 ms and 1.5 s.

#include "avatar_image.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <Magick++.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <list>
#include <vector>

namespace {

// Draws a 4000 x 3000 picture (12 megapixels): a diagonal gradient with 400 coloured 100-pixel
// squares on top, so the JPEG holds edges and detail rather than a flat fill. It is saved at
// quality 92 into memory, not to a file.
QByteArray cameraJpeg() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, Qt::darkCyan);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    // Each square's corner comes from the index times 997 and 613, taken modulo 3900 and 2900 so
    // every square stays inside the picture. For example, i = 5 gives x = 4985 % 3900 = 1085 and y
    // = 3065 % 2900 = 165.
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 997) % 3900, (i * 613) % 2900, 100, 100, QColor::fromHsv(i % 360, 200, 200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

// Builds 100 flat 480 x 360 frames whose colour slides from blue toward red. Each frame waits 4
// hundredths of a second, and writeImages with adjoin true puts all frames into one GIF blob.
QByteArray animatedGif() {
    std::list<Magick::Image> frames;
    for (int i = 0; i < 100; ++i) {
        Magick::Image frame(Magick::Geometry(480, 360), Magick::ColorRGB(i / 100.0, 0.4, 1.0 - i / 100.0));
        frame.magick("GIF");
        frame.animationDelay(4);
        frames.push_back(frame);
    }
    Magick::Blob blob;
    Magick::writeImages(frames.begin(), frames.end(), &blob, true);
    return QByteArray(static_cast<const char *>(blob.data()), qsizetype(blob.length()));
}

// Returns the middle of the sorted times, which is index 4 for 9 runs and index 2 for 5. An empty
// result returns -1 at once, and main then prints -1.0.
double medianMs(const QByteArray &file, const QString &extension, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray out = platform::makeAvatarImage(file, extension);
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        if (out.isEmpty())
            return -1;
        times.push_back(spent.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    // Runs before animatedGif, which is the first Magick++ call.
    Magick::InitializeMagick(nullptr);
    const QByteArray jpeg = cameraJpeg();
    const QByteArray gif = animatedGif();
    std::printf("12 MP JPEG (%lld KB): median %.1f ms (goal 200 ms)\n", qlonglong(jpeg.size() / 1024), medianMs(jpeg, "jpg", 9));
    std::printf("100-frame GIF (%lld KB): median %.1f ms (goal 1500 ms)\n", qlonglong(gif.size() / 1024), medianMs(gif, "gif", 5));
    return 0;
}
