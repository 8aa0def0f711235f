#pragma once
// Resized images for the CDN paths: the "w", "h", "resize" and "crop" query parameters
// that the services' CDNs take, decoded straight at the size asked for, and a bounded
// cache of the results.

#include <QByteArray>
#include <QCache>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace dev {

enum class ResizeMode { Clip, Crop, Scale, Fill };
enum class CropFocus { Center, Top, Bottom, Left, Right };

struct ResizeRequest {
    int width = 0;   // 0: follows from the height and the picture's shape
    int height = 0;  // 0: follows from the width
    ResizeMode mode = ResizeMode::Clip;
    CropFocus focus = CropFocus::Center;
    QString key() const;
};

// The resizing a query asks for; nothing when it has neither "w" nor "h". Throws
// std::invalid_argument naming the parameter when a value is not one the CDN takes.
std::optional<ResizeRequest> readResizeQuery(const QUrlQuery &query);

// Where the pixels of an `original`-sized picture go: `sourceClip` (in the original) is
// scaled to `scaledSize` and drawn at `placement` inside a picture of `output` size.
struct ResizePlan {
    QSize output;
    QRect sourceClip;
    QSize scaledSize;
    QRect placement;
};
ResizePlan planResize(QSize original, const ResizeRequest &request);

class ImageResizer {
public:
    explicit ImageResizer(qint64 cacheBytes = 32LL * 1024 * 1024);

    // The picture `bytes` resized and encoded in its own format (`contentType` is set to
    // it); nothing when the bytes are not a picture this server resizes (animated GIFs and
    // other files are served as they are). `key` names the stored picture for the cache.
    std::optional<QByteArray> resized(const QString &key, const QByteArray &bytes, const ResizeRequest &request,
                                      QByteArray *contentType);

private:
    struct Entry {
        QByteArray bytes;
        QByteArray contentType;
    };
    QCache<QString, Entry> m_cache;
};

}  // namespace dev
