#pragma once
// The views' way to the image cache: "image://korvi/<mode>/<address>", where mode is
// clip, crop, scale or fill (how the picture meets the Image's sourceSize), or videoframe
// for a video's first frame; the address is percent-encoded whole (encodeURIComponent in
// QML). sourceSize is the size shown, in logical pixels: Qt multiplies it by the window's
// device pixel ratio before it asks the provider, so a view that multiplied it too would
// decode four times the pixels on a 2x screen.
//
//     Image {
//         source: "image://korvi/crop/" + encodeURIComponent(attachment.thumbUrl)
//         sourceSize: Qt.size(width, height)
//         asynchronous: true
//     }
//
// A failed load leaves the Image in Image.Error: views show their icon then.

#include "image_cache.h"

#include <QPointer>
#include <QQuickAsyncImageProvider>

namespace platform {

struct ImageProviderRequest {
    QUrl url;
    ImageFit fit = ImageFit::Clip;
    ImageSource source = ImageSource::Picture;
    bool isValid() const { return url.isValid() && !url.isEmpty(); }
};

// The request an image id names; invalid when the id is not of the form above.
ImageProviderRequest parseImageProviderId(const QString &id);
// The Image source for a picture or a video's first frame.
QString imageProviderSource(const QUrl &url, ImageFit fit = ImageFit::Clip);
QString videoFrameProviderSource(const QUrl &video);

class ImageProvider : public QQuickAsyncImageProvider {
public:
    static inline const QString kName = QStringLiteral("korvi");

    // The cache stays on its own thread; requests from the engine's loader thread go there.
    explicit ImageProvider(ImageCache *cache);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
    // For other providers that draw on the cache's pictures.
    ImageCache *cache() const { return m_cache; }
    // The cache behind the provider installed on `engine`; none without one.
    static ImageCache *cacheOf(QQmlEngine *engine);

private:
    QPointer<ImageCache> m_cache;
};

}  // namespace platform
