/*
 * Picks the region-capture backend for the desktop the program runs on. It also supplies two
 * helpers that every backend shares: a timestamped target path under the temp folder, and a PNG
 * writer. Callers get a path from screenshotPath and pass it to capture(); backends that hold a
 * QImage finish through saveCapturedRegion.
 */
#include "region_capture.h"

#include "region_capture_overlay.h"
#include "region_capture_portal.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

namespace platform {

namespace {

// Used on any platform not handled below: it refuses access and each capture yields nothing, so
// callers take their cancel path.
class UnavailableRegionCapture : public RegionCapture {
public:
    QCoro::Task<bool> isAllowed() override { co_return false; }
    QCoro::Task<bool> requestAccess() override { co_return false; }
    QCoro::Task<std::optional<CapturedRegion>> capture(QString) override { co_return std::nullopt; }
};

}  // namespace

QString screenshotPath(const QDateTime &localTime, const QString &tempDirectory) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // Without padding, names do not sort by time as text. For example, 9:05:03.007 ends in
    // _9-5-3_7.
    const QString name = QStringLiteral("Screenshot-%1-%2-%3_%4-%5-%6_%7.png")
                             .arg(d.year())
                             .arg(d.month())
                             .arg(d.day())
                             .arg(t.hour())
                             .arg(t.minute())
                             .arg(t.second())
                             .arg(t.msec());
    return QDir(tempDirectory).filePath(QStringLiteral("korvi/") + name);
}

std::optional<CapturedRegion> saveCapturedRegion(const QImage &image, const QString &path) {
    if (image.isNull() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return std::nullopt;
    // The image is encoded in memory first, so a failed encode never touches the file. QSaveFile
    // then replaces the file only on commit.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return std::nullopt;
    return CapturedRegion{path, png};
}

std::unique_ptr<RegionCapture> makeRegionCapture() {
    const QString platform = QGuiApplication::platformName();
    // Under a Wayland session even an X11 client (XWayland) grabs only black: the portal.
    const bool waylandSession = platform.startsWith(QLatin1String("wayland")) ||
                                qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
                                qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (platform == QLatin1String("windows") || (platform == QLatin1String("xcb") && !waylandSession))
        return std::make_unique<OverlayRegionCapture>();
    if (waylandSession)
        return std::make_unique<PortalRegionCapture>();
    // Reached by a platform other than windows and xcb outside a Wayland session, such as Qt's
    // offscreen platform.
    return std::make_unique<UnavailableRegionCapture>();
}

}  // namespace platform
