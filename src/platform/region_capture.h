#pragma once
// Screen-region capture: the member drags a rectangle over the screens and the picture
// of it becomes a PNG file. Each desktop gets its own way (see makeRegionCapture); tests
// use FakeRegionCapture.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace platform {

struct CapturedRegion {
    QString path;
    QByteArray png;
};

class RegionCapture {
public:
    virtual ~RegionCapture() = default;
    // Whether this desktop lets the program capture the screen.
    virtual QCoro::Task<bool> isAllowed() = 0;
    // Asks the desktop for access; true when it is granted.
    virtual QCoro::Task<bool> requestAccess() = 0;
    // Lets the member select a region and writes it to `path` as PNG, making its folder.
    // Nothing when the member cancels or the capture fails.
    virtual QCoro::Task<std::optional<CapturedRegion>> capture(QString path) = 0;
};

// Where a screenshot taken at `localTime` is kept: TEMP/korvi/Screenshot-Y-M-D_h-m-s_ms.png,
// every number in plain decimal without leading zeros.
QString screenshotPath(const QDateTime &localTime, const QString &tempDirectory = QDir::tempPath());

// Writes `image` to `path` as PNG (making the folder) and gives the file; nothing when
// it cannot be written.
std::optional<CapturedRegion> saveCapturedRegion(const QImage &image, const QString &path);

// The capture for the desktop the program runs on: our own overlay on X11 and Windows,
// the desktop portal on Wayland, and none elsewhere (it is never allowed there).
std::unique_ptr<RegionCapture> makeRegionCapture();

// For tests: answers as told and "captures" `image` (null: the member cancels).
class FakeRegionCapture : public RegionCapture {
public:
    bool allowed = true;
    bool grantOnRequest = false;
    int accessRequests = 0;
    QImage image;
    QStringList capturePaths;

    QCoro::Task<bool> isAllowed() override { co_return allowed; }
    QCoro::Task<bool> requestAccess() override {
        ++accessRequests;
        allowed = allowed || grantOnRequest;
        co_return allowed;
    }
    QCoro::Task<std::optional<CapturedRegion>> capture(QString path) override {
        capturePaths << path;
        if (image.isNull())
            co_return std::nullopt;
        co_return saveCapturedRegion(image, path);
    }
};

}  // namespace platform
