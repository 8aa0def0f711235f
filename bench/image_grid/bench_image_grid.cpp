// The media grid of a channel holding 1,000 photos of 3000 × 2000 pixels (JPEG, served by
// a loopback server, each under its own address), in the real window: the milliseconds
// from opening the grid to the first frame that shows every cell of its first screen with
// its thumbnail (median of the runs; the picture cache is emptied before each), the
// resident memory then, and after scrolling to the end of the grid (every page loaded).
// Goals: first screen within 1 s, at most 150 MiB more memory at the end than before the
// grid opened. The run FAILS when a thumbnail was decoded larger than its cell times the
// screen's pixel ratio.
// Options: --runs N (5), --photos N (1000), --step PIXELS per frame (240).

#include "bench_window.h"
#include "devserver_fixture.h"
#include "image_http_fixture.h"

#include "channel_media_display_screen_state.h"
#include "gallery_navigation.h"
#include "home_page_state.h"
#include "image_provider.h"
#include "navigator.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <cstdio>

using namespace bench;

namespace {

struct Options {
    int runs = 5;
    int photos = 1000;
    double step = 240;
};

// A 3000 × 2000 photo-like JPEG: gradients and shapes, so it neither compresses to nothing
// nor decodes trivially.
QByteArray largeJpeg() {
    QImage image(3000, 2000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 3000, 2000);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(230, 160, 90));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 160, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint((i * 977) % 3000, (i * 613) % 2000), 60 + (i % 7) * 30, 40 + (i % 5) * 30);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

long long rssKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class GridBench {
public:
    GridBench(SignedInWindow &app) : m_app(app) {}

    QQuickWindow *window() const { return m_app.window(); }
    ChannelMediaDisplayScreenState *gallery() const { return window()->findChild<ChannelMediaDisplayScreenState *>(); }
    QQuickItem *grid() const { return window()->findChild<QQuickItem *>(QStringLiteral("mediaGrid")); }

    // The thumbnails of the cells the grid shows, with the cell size.
    QList<QQuickItem *> shownThumbnails() const {
        QList<QQuickItem *> out;
        QQuickItem *g = grid();
        if (!g)
            return out;
        const QRectF view = g->mapRectToScene(QRectF(0, 0, g->width(), g->height()));
        collectThumbnails(g, view, out);
        return out;
    }
    // The cells' pictures (the delegates hang in the item tree, not under the grid object).
    static void collectThumbnails(QQuickItem *root, const QRectF &view, QList<QQuickItem *> &out) {
        for (QQuickItem *item : root->childItems()) {
            if (!item->isVisible())
                continue;
            const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (item->inherits("QQuickImage")) {
                // Cells only: the play mark over a video is an icon, not a thumbnail.
                if (view.intersects(at) && item->property("source").toUrl().toString().startsWith(
                                               QLatin1String("image://korvi/")))
                    out << item;
                continue;
            }
            collectThumbnails(item, view, out);
        }
    }
    // Every cell on screen shows its picture; a cell on screen is one.
    bool firstScreenDrawn() const {
        ChannelMediaDisplayScreenState *g = gallery();
        if (!g || g->items()->count() == 0)
            return false;
        const QList<QQuickItem *> thumbs = shownThumbnails();
        if (thumbs.size() < std::min(9, g->items()->count()))
            return false;
        for (QQuickItem *thumb : thumbs)
            if (thumb->property("status").toInt() != 1)  // Image.Ready
                return false;
        return true;
    }
    // Checks every thumbnail on screen: none decoded above its cell times the pixel ratio.
    void checkDecodedSizes() {
        const double dpr = window()->effectiveDevicePixelRatio();
        for (QQuickItem *thumb : shownThumbnails()) {
            if (thumb->property("status").toInt() != 1)
                continue;
            const double w = thumb->implicitWidth(), h = thumb->implicitHeight();
            if (w > thumb->width() * dpr + 1 || h > thumb->height() * dpr + 1) {
                ++m_oversized;
                if (m_oversized == 1)
                    std::printf("oversized thumbnail: %.0f x %.0f for a cell of %.0f x %.0f at ratio %.1f\n", w, h,
                                thumb->width(), thumb->height(), dpr);
            }
            ++m_checked;
        }
    }
    int oversized() const { return m_oversized; }
    int checked() const { return m_checked; }

    platform::ImageCache *pictureCache() const {
        auto *provider = static_cast<platform::ImageProvider *>(
            qmlEngine(window()->contentItem())->imageProvider(platform::ImageProvider::kName));
        return provider ? provider->cache() : nullptr;
    }

    void emptyPictureCache() {
        auto *provider = static_cast<platform::ImageProvider *>(
            qmlEngine(window()->contentItem())->imageProvider(platform::ImageProvider::kName));
        platform::ImageCache *cache = provider ? provider->cache() : nullptr;
        if (!cache)
            return;
        const bool here = cache->thread() == QThread::currentThread();
        QMetaObject::invokeMethod(cache, [cache] { cache->clear(); },
                                  here ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
    }

private:
    SignedInWindow &m_app;
    int m_oversized = 0;
    int m_checked = 0;
};

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("runs"), QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("photos"), QStringLiteral("photos"), QStringLiteral("N"), QStringLiteral("1000")});
    parser.addOption({QStringLiteral("step"), QStringLiteral("pixels a frame"), QStringLiteral("PX"), QStringLiteral("240")});
    parser.process(app);
    Options options;
    options.runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    options.photos = std::max(20, parser.value(QStringLiteral("photos")).toInt());
    options.step = std::max(10.0, parser.value(QStringLiteral("step")).toDouble());

    DevServerFixture server;
    if (!startDevServer(server))
        return 1;
    ImageHttpFixture pictures;
    if (!pictures.listen()) {
        std::fprintf(stderr, "the picture server could not listen\n");
        return 1;
    }
    const QByteArray jpeg = largeJpeg();
    std::printf("photo: 3000 x 2000 JPEG, %lld KiB, %d addresses\n", static_cast<long long>(jpeg.size() / 1024),
                options.photos);

    SignedInWindow signedIn(server);
    QString error;
    if (!signedIn.start(QStringLiteral("alice"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("renderer: %s\n", qPrintable(rendererDescription(signedIn.window())));

    // One channel, one photo a message, each photo under its own address.
    chatkit::ChatClient *chat = signedIn.chat();
    chatkit::Channel *channel = chat->channel(QStringLiteral("messaging"), QStringLiteral("photo-wall"),
                                              chatkit::CustomData(chatkit::Json{
                                                  {"name", "Photo wall"},
                                                  {"members", chatkit::Json::array({chat->currentUserId().toStdString()})}}));
    QCoro::waitFor(channel->watch());
    for (int i = 0; i < options.photos; ++i) {
        const QString path = QStringLiteral("/photos/%1.jpg").arg(i);
        pictures.answers.insert(path, {200, jpeg, false});
        chatkit::Message message;
        message.setText(QStringLiteral("photo %1").arg(i));
        chatkit::Attachment photo;
        photo.type = QStringLiteral("image");
        photo.imageUrl = pictures.url(path).toString();
        photo.extraData = chatkit::CustomData(chatkit::Json{{"original_width", 3000}, {"original_height", 2000}});
        message.attachments = {photo};
        QCoro::waitFor(channel->sendMessage(message));
    }

    GridBench bench(signedIn);
    Navigator *navigator = signedIn.home()->navigator();
    QList<double> firstScreen;
    long long before = 0, atFirstScreen = 0, atEnd = 0;
    ScrollRun scroll;
    for (int run = 0; run < options.runs; ++run) {
        bench.emptyPictureCache();
        waitForFrame(signedIn.window());
        // Memory is measured from before the first opening: what the grid leaves behind counts.
        if (run == 0)
            before = rssKib();
        const double ms = msUntilDrawn(
            signedIn.frames(), [&] { openChannelMedia(*navigator, channel); }, [&] { return bench.firstScreenDrawn(); });
        if (ms < 0) {
            std::fprintf(stderr, "the first screen was not drawn\n");
            return 1;
        }
        firstScreen << ms;
        if (run == 0)
            atFirstScreen = rssKib();
        bench.checkDecodedSizes();
        if (run == options.runs - 1) {
            // The last run scrolls to the end, every page loaded, checking the sizes on the way.
            ChannelMediaDisplayScreenState *gallery = bench.gallery();
            QObject checker;
            QObject::connect(signedIn.window(), &QQuickWindow::frameSwapped, &checker, [&] { bench.checkDecodedSizes(); },
                             Qt::QueuedConnection);
            scroll = scrollThrough(signedIn.frames(), bench.grid(), gallery->items(), options.step, false,
                                   [gallery] { return gallery->hasMore(); });
            waitUntil([&] { return bench.firstScreenDrawn(); }, 30000);
            bench.checkDecodedSizes();
            atEnd = rssKib();
            if (platform::ImageCache *cache = bench.pictureCache())
                std::printf("decoded pictures held by the picture cache at the end: %.1f MiB\n",
                            double(cache->memoryBytesUsed()) / (1 << 20));
            std::printf("cells loaded: %d of %d\n", gallery->items()->count(), options.photos);
        }
        navigator->pop();
        waitUntil([&] { return !bench.gallery(); }, 5000);
    }

    printTimings("first screen with thumbnails (ms)", firstScreen);
    printScrollRow("scroll to the end", scroll);
    std::printf("rss before the grid first opened: %.1f MiB, at its first screen: %.1f MiB, at its end: %.1f MiB\n", mib(before),
                mib(atFirstScreen), mib(atEnd));
    const double growth = mib(atEnd - before);
    std::printf("memory growth to the end: %.1f MiB (goal <= 150)\n", growth);
    std::printf("first screen median: %.0f ms (goal <= 1000)\n", median(firstScreen));
    std::printf("thumbnails checked: %d, decoded above cell x ratio: %d\n", bench.checked(), bench.oversized());
    std::fflush(stdout);
    if (bench.oversized() > 0) {
        std::printf("FAIL: thumbnails decoded above their cell's size\n");
        return 1;
    }
    return 0;
}
