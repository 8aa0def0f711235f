// Region capture: the screenshot's file name, the crop arithmetic over HiDPI screens and
// several monitors, our overlay driven by mouse and keys, and the desktop portal (a fake
// one on a private session bus).

#include "region_capture.h"
#include "region_capture_geometry.h"
#include "region_capture_overlay.h"
#include "region_capture_portal.h"
#include "test_pictures.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QTimer>

using platform::CapturedRegion;
using platform::CapturePiece;
using platform::CapturePlan;
using platform::ScreenGrab;

// Lets QList columns of these types live in QTest data.
Q_DECLARE_METATYPE(QList<ScreenGrab>)
Q_DECLARE_METATYPE(QList<CapturePiece>)

namespace platform {
// QTest finds this through the platform namespace and uses it to print pieces when a QCOMPARE
// fails; qstrdup is needed because QTest frees the string with delete[].
char *toString(const CapturePiece &p) {
    return qstrdup(QStringLiteral("{screen %1, source %2,%3 %4x%5, target %6,%7 %8x%9}")
                       .arg(p.screen)
                       .arg(p.source.x()).arg(p.source.y()).arg(p.source.width()).arg(p.source.height())
                       .arg(p.target.x()).arg(p.target.y()).arg(p.target.width()).arg(p.target.height())
                       .toUtf8()
                       .constData());
}
}  // namespace platform

namespace {

// The Screenshot side of the desktop portal: "selects" by writing a picture to a file of
// its own and answers through the request's Response signal, as the real one does.
class FakeScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)

public:
    FakeScreenshotPortal(QDBusConnection bus, QString picturePath) : m_bus(bus), m_picturePath(std::move(picturePath)) {}
    uint version() const { return 2; }
    uint response = 0;  // 0 taken, 1 cancelled
    QVariantMap lastOptions;

public slots:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options) {
        lastOptions = options;
        // The caller's unique bus name without its leading colon, with dots turned to underscores,
        // names the request object the client watches for Response.
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                   .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // Deferred to the event loop, so the reply carrying the handle reaches the client before
        // the Response signal.
        QTimer::singleShot(0, this, [this, handle] {
            QVariantMap results;
            // Only a taken answer writes the 64×48 PNG and names it as uri; a cancel sends empty
            // results.
            if (response == 0) {
                testPicture(64, 48).save(m_picturePath, "PNG");
                results[QStringLiteral("uri")] = QUrl::fromLocalFile(m_picturePath).toString();
            }
            QDBusMessage signal = QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << response << results;
            m_bus.send(signal);
        });
        return QDBusObjectPath(handle);
    }

private:
    QDBusConnection m_bus;
    QString m_picturePath;
};

template <typename T>
struct Outcome {
    // Set last by the coroutine, so QTRY can poll it while the event loop drives the capture.
    bool done = false;
    T value{};
};

}  // namespace

class RegionCaptureTest : public QObject {
    Q_OBJECT

    // Runs a capture to its end while the test drives it.
    static QCoro::Task<> run(platform::RegionCapture &capture, QString path, Outcome<std::optional<CapturedRegion>> &out) {
        // The callers keep the returned task in a local for the rest of the slot, so the coroutine
        // lives until out.done is seen.
        out.value = co_await capture.capture(path);
        out.done = true;
    }
    static QCoro::Task<> askAllowed(platform::RegionCapture &capture, Outcome<bool> &out) {
        out.value = co_await capture.isAllowed();
        out.done = true;
    }

private slots:
    void screenshotName_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("path");
        // No field is zero-padded, including the milliseconds.
        QTest::newRow("no leading zeros") << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 42, 17)) << QStringLiteral("/tmp")
                                          << QStringLiteral("/tmp/korvi/Screenshot-2024-3-7_9-5-42_17.png");
        QTest::newRow("two-digit values") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)) << QStringLiteral("/tmp")
                                          << QStringLiteral("/tmp/korvi/Screenshot-2025-12-31_23-59-59_999.png");
        // A trailing slash on the temp directory gives no doubled slash.
        QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 0)) << QStringLiteral("/var/tmp/")
                                  << QStringLiteral("/var/tmp/korvi/Screenshot-2024-1-1_0-0-0_0.png");
    }
    void screenshotName() {
        QFETCH(QDateTime, time);
        QFETCH(QString, temp);
        QFETCH(QString, path);
        QCOMPARE(platform::screenshotPath(time, temp), path);
    }

    void plan_data() {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QList<ScreenGrab>>("screens");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<CapturePiece>>("pieces");

        const ScreenGrab plain{QRect(0, 0, 1920, 1080), 1, QSize(1920, 1080)};
        QTest::newRow("ratio 1") << QRect(10, 20, 100, 50) << QList<ScreenGrab>{plain} << QSize(100, 50)
                                 << QList<CapturePiece>{{0, QRect(10, 20, 100, 50), QRect(0, 0, 100, 50)}};
        // Ratio 2 doubles everything: logical 10,20 100×50 becomes device 20,40 200×100.
        QTest::newRow("ratio 2: device pixels") << QRect(10, 20, 100, 50)
                                                << QList<ScreenGrab>{{QRect(0, 0, 1280, 800), 2, QSize(2560, 1600)}}
                                                << QSize(200, 100)
                                                << QList<CapturePiece>{{0, QRect(20, 40, 200, 100), QRect(0, 0, 200, 100)}};
        // Edges are scaled, then rounded: x 11 × 1.5 = 16.5 → 17, right 112 × 1.5 = 168, so width
        // 151; y 31.5 → 32, bottom 108, height 76. The output 101 × 1.5 = 151.5 → 152 by 77 is
        // sized separately, so the piece is stretched slightly.
        QTest::newRow("ratio 1.5: edges rounded") << QRect(11, 21, 101, 51)
                                                  << QList<ScreenGrab>{{QRect(0, 0, 1280, 720), 1.5, QSize(1920, 1080)}}
                                                  << QSize(152, 77)
                                                  << QList<CapturePiece>{{0, QRect(17, 32, 151, 76), QRect(0, 0, 152, 77)}};
        // The selection spans x 1900–1940: 20 pixels from the first screen, then 20 from the
        // second screen's local x 0, placed at x 20.
        QTest::newRow("two screens side by side")
            << QRect(1900, 100, 40, 20) << QList<ScreenGrab>{plain, {QRect(1920, 0, 1920, 1080), 1, QSize(1920, 1080)}}
            << QSize(40, 20)
            << QList<CapturePiece>{{0, QRect(1900, 100, 20, 20), QRect(0, 0, 20, 20)},
                                   {1, QRect(0, 100, 20, 20), QRect(20, 0, 20, 20)}};
        // The 20×10 selection comes out at 40×20, the second screen's ratio 2; the first screen's
        // 10×10 piece is stretched to 20×20 to match.
        QTest::newRow("negative origin, mixed ratios")
            << QRect(-10, 10, 20, 10)
            << QList<ScreenGrab>{{QRect(-1920, 0, 1920, 1080), 1, QSize(1920, 1080)}, {QRect(0, 0, 1280, 800), 2, QSize(2560, 1600)}}
            << QSize(40, 20)
            << QList<CapturePiece>{{0, QRect(1910, 10, 10, 10), QRect(0, 0, 20, 20)},
                                   {1, QRect(0, 20, 20, 20), QRect(20, 0, 20, 20)}};
        // The screen above starts at y −1080, so selection y −5 is its local y 1075; the lower
        // half comes from the other screen at y 0.
        QTest::newRow("screen above, negative y")
            << QRect(100, -5, 10, 10)
            << QList<ScreenGrab>{{QRect(0, -1080, 1920, 1080), 1, QSize(1920, 1080)}, plain}
            << QSize(10, 10)
            << QList<CapturePiece>{{0, QRect(100, 1075, 10, 5), QRect(0, 0, 10, 5)},
                                   {1, QRect(100, 0, 10, 5), QRect(0, 5, 10, 5)}};
        // The grab ends at 1910×1070, so only 10×10 of the 20×20 selection exists; that piece is
        // stretched over the whole target.
        QTest::newRow("grab smaller than its screen") << QRect(1900, 1060, 20, 20)
                                                      << QList<ScreenGrab>{{QRect(0, 0, 1920, 1080), 1, QSize(1910, 1070)}}
                                                      << QSize(20, 20)
                                                      << QList<CapturePiece>{{0, QRect(1900, 1060, 10, 10), QRect(0, 0, 20, 20)}};
        // No screen under the selection, or a selection with no area, gives an invalid size and no
        // pieces.
        QTest::newRow("off every screen") << QRect(5000, 0, 10, 10) << QList<ScreenGrab>{plain} << QSize()
                                          << QList<CapturePiece>{};
        QTest::newRow("empty selection") << QRect(10, 10, 0, 5) << QList<ScreenGrab>{plain} << QSize() << QList<CapturePiece>{};
    }
    void plan() {
        QFETCH(QRect, selection);
        QFETCH(QList<ScreenGrab>, screens);
        QFETCH(QSize, size);
        QFETCH(QList<CapturePiece>, pieces);
        const CapturePlan plan = platform::planRegionCapture(selection, screens);
        QCOMPARE(plan.size, size);
        QCOMPARE(plan.pieces, pieces);
    }

    void assemblesAcrossScreens() {
        // A red screen at ratio 1 left of a blue one at ratio 2.
        QImage red(100, 100, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue(200, 200, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        // Each picture covers 100×100 logical pixels; the blue one's 200×200 reflects ratio 2.
        const QList<ScreenGrab> screens{{QRect(0, 0, 100, 100), 1, red.size()}, {QRect(100, 0, 100, 100), 2, blue.size()}};
        // The selection 90–110 spans both screens; at ratio 2 the 40×20 result holds red at x
        // 0–19, stretched from 10×10, and blue at x 20–39, so pixels 5 and 34 test one side each.
        const QImage result = platform::assembleRegion(platform::planRegionCapture(QRect(90, 0, 20, 10), screens), {red, blue});
        QCOMPARE(result.size(), QSize(40, 20));
        QCOMPARE(QColor(result.pixel(5, 10)), QColor(Qt::red));
        QCOMPARE(QColor(result.pixel(34, 10)), QColor(Qt::blue));
    }

    void savedCaptureIsTheFileAndItsBytes() {
        QTemporaryDir temp;
        const QString path = platform::screenshotPath(QDateTime::currentDateTime(), temp.path());
        platform::FakeRegionCapture capture;
        capture.image = testPicture(30, 20);
        Outcome<std::optional<CapturedRegion>> out;
        auto task = run(capture, path, out);
        QTRY_VERIFY(out.done);
        QVERIFY(out.value);
        QCOMPARE(out.value->path, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The returned bytes are exactly what was written to the path.
        QCOMPARE(file.readAll(), out.value->png);
        QCOMPARE(QImage::fromData(out.value->png).size(), QSize(30, 20));
    }

    void overlayTakesTheDraggedRegion_data() {
        QTest::addColumn<int>("finishKey");
        QTest::addColumn<QSize>("expected");
        // Press at (250,150) and release at (150,100) span x 150–250 and y 100–150, counted
        // inclusive as 101×51; the move to (100,120) between them does not change the result.
        QTest::newRow("Enter takes") << int(Qt::Key_Return) << QSize(101, 51);
        QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << QSize();
    }
    void overlayTakesTheDraggedRegion() {
        QFETCH(int, finishKey);
        QFETCH(QSize, expected);
        QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("korvi/shot.png"));
        platform::OverlayRegionCapture capture;
        Outcome<std::optional<CapturedRegion>> out;
        auto task = run(capture, path, out);
        QWindow *overlay = nullptr;
        // Polled, as the overlay appears only after the coroutine has started.
        QTRY_VERIFY((overlay = [] {
            for (QWindow *w : QGuiApplication::topLevelWindows())
                if (qobject_cast<platform::CaptureOverlayWindow *>(w) && w->isVisible())
                    return w;
            return static_cast<QWindow *>(nullptr);
        }()));
        QVERIFY(QTest::qWaitForWindowExposed(overlay));
        // Enter before any drag takes nothing.
        QTest::keyClick(overlay, Qt::Key_Return);
        // Enter with no region leaves the capture running.
        QVERIFY(!out.done);
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(250, 150));
        QTest::mouseMove(overlay, QPoint(100, 120));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(150, 100));
        // The overlay draws the selection's frame (left edge at x 150, from y 100 to 150).
        const auto grab = [overlay] { return overlay->screen()->grabWindow(overlay->winId()).toImage(); };
        const auto framed = [&grab] {
            const QImage seen = grab();
            // Five columns around x 150 allow a pixel of offset; requiring y 90, above the
            // selection, not to have the frame colour shows the frame is the selection's and not a
            // border along the whole edge.
            for (int x = 148; x <= 152; ++x)
                if (seen.pixelColor(x, 125) == QColor(0x29, 0x79, 0xff) && seen.pixelColor(x, 90) != QColor(0x29, 0x79, 0xff))
                    return true;
            return false;
        };
        QTRY_VERIFY(framed());
        // As the member sees it, kept for a person to look at.
        QDir().mkpath(QStringLiteral(KORVI_VIEW_IMAGES));
        grab().save(QStringLiteral(KORVI_VIEW_IMAGES "/region-capture-overlay.png"));
        QTest::keyClick(overlay, Qt::Key(finishKey));
        QTRY_VERIFY(out.done);
        // Finishing must also close the overlay, so focus leaves it.
        QTRY_VERIFY(!qobject_cast<platform::CaptureOverlayWindow *>(QGuiApplication::focusWindow()));
        if (!expected.isValid()) {
            QVERIFY(!out.value);
            // A cancel writes no file.
            QVERIFY(!QFile::exists(path));
            return;
        }
        QVERIFY(out.value);
        QCOMPARE(QImage::fromData(out.value->png).size(), expected);
        QVERIFY(QFile::exists(path));
    }

    void portalCapture_data() {
        QTest::addColumn<uint>("response");
        QTest::newRow("taken") << 0u;
        QTest::newRow("cancelled") << 1u;
    }
    void portalCapture() {
        QFETCH(uint, response);
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        QTemporaryDir temp;
        const QString portalFile = temp.filePath(QStringLiteral("portal/Screenshot.png"));
        QDir().mkpath(temp.filePath(QStringLiteral("portal")));
        // The portal on a connection of its own, as another process would be.
        QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        FakeScreenshotPortal portal(portalBus, portalFile);
        portal.response = response;
        QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        // Runs on every exit, including the early return after a cancel and any failed check, so
        // the name is free for the next row and for withoutPortalCaptureIsNotAllowed.
        const auto cleanup = qScopeGuard([&] {
            portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
            portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        });

        platform::PortalRegionCapture capture;
        Outcome<bool> allowed;
        auto ask = askAllowed(capture, allowed);
        QTRY_VERIFY(allowed.done);
        // With the fake registered, the capture reports itself allowed.
        QVERIFY(allowed.value);

        const QString path = platform::screenshotPath(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 42, 17)), temp.path());
        Outcome<std::optional<CapturedRegion>> out;
        auto task = run(capture, path, out);
        QTRY_VERIFY(out.done);
        // The capture must ask the portal for an interactive selection.
        QCOMPARE(portal.lastOptions.value(QStringLiteral("interactive")).toBool(), true);
        if (response != 0) {
            QVERIFY(!out.value);
            return;
        }
        QVERIFY(out.value);
        QCOMPARE(out.value->path, path);
        QCOMPARE(QImage::fromData(out.value->png).size(), QSize(64, 48));
        // Moved, not copied.
        QVERIFY(QFile::exists(path));
        QVERIFY(!QFile::exists(portalFile));
    }

    void withoutPortalCaptureIsNotAllowed() {
        // A bus without the portal, and no bus at all.
        platform::PortalRegionCapture disconnected(QDBusConnection(QStringLiteral("no such connection")));
        Outcome<bool> none;
        auto first = askAllowed(disconnected, none);
        QTRY_VERIFY(none.done);
        QVERIFY(!none.value);
        // The second half needs a session bus, on which portalCapture's guard has already
        // unregistered the fake.
        if (!QDBusConnection::sessionBus().isConnected())
            return;
        platform::PortalRegionCapture noPortal;
        Outcome<bool> absent;
        auto second = askAllowed(noPortal, absent);
        QTRY_VERIFY(absent.done);
        QVERIFY(!absent.value);
    }
};

QTEST_MAIN(RegionCaptureTest)
#include "tst_region_capture.moc"
