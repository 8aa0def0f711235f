/*
 * Connects QML's asynchronous image loading to the image cache. Ids are parsed into a request
 * holding a fit mode, a source kind and an address. Each request becomes a CachedImageResponse,
 * which is moved to the cache's thread and started there by a queued call. The response runs one
 * load from the cache and reports the image or the error once, through finished. The two source
 * builders write ids in the form the parser reads.
 */
#include "image_provider.h"

#include <QMetaObject>
#include <QQmlEngine>

namespace platform {

namespace {

// Indexed by ImageFit's value, so the first four entries must stay in the enum's order;
// "videoframe" is written by its own builder.
const char *const kModes[] = {"clip", "crop", "scale", "fill", "videoframe"};

// One request of the engine. It lives on the cache's thread, so that its load and the
// cache never cross threads; the engine reads the result after `finished`.
class CachedImageResponse : public QQuickImageResponse {
public:
    CachedImageResponse(QPointer<ImageCache> cache, ImageProviderRequest request, QSize size)
        : m_cache(std::move(cache)), m_request(std::move(request)), m_size(size) {}

    // Runs on the cache's thread, reached through the queued call made after the move.
    void start() {
        if (m_done)
            return;  // cancelled before it started
        // An id that did not parse, or a cache that is already destroyed, ends the request with an
        // error at once.
        if (!m_request.isValid() || !m_cache) {
            finish({}, QStringLiteral("The picture's address is not valid."));
            return;
        }
        m_load = m_cache->load(m_request.url, m_size, m_request.fit, m_request.source);
        // The connection hangs on m_load, so once cancel() drops the load, its finished can no
        // longer reach this response.
        connect(m_load.get(), &ImageLoad::finished, this, [this] { finish(m_load->image(), m_load->errorString()); });
    }

    QQuickTextureFactory *textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    void cancel() override {
        // Dropping the load stops the cache's work for it.
        m_load.reset();
        // Empty image and empty error; finished is still emitted so that the engine gets its
        // answer.
        finish({}, {});
    }

private:
    void finish(const QImage &image, const QString &error) {
        // Only the first outcome counts, whether it comes from the load, from an error or from
        // cancel.
        if (m_done)
            return;
        m_done = true;
        m_image = image;
        m_error = error;
        emit finished();
    }

    QPointer<ImageCache> m_cache;
    ImageProviderRequest m_request;
    QSize m_size;
    std::unique_ptr<ImageLoad> m_load;
    QImage m_image;
    QString m_error;
    bool m_done = false;
};

}  // namespace

ImageProviderRequest parseImageProviderId(const QString &id) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    // No slash, or a slash at the start, leaves no mode. For "crop/https%3A%2F%2Fhost%2Fa.jpg" the
    // mode is "crop" and the rest is the address.
    if (slash <= 0)
        return {};
    const QString mode = id.left(slash);
    ImageProviderRequest request;
    if (mode == QLatin1String("videoframe"))
        request.source = ImageSource::VideoFrame;
    else if (mode == QLatin1String("crop"))
        request.fit = ImageFit::Crop;
    else if (mode == QLatin1String("scale"))
        request.fit = ImageFit::Scale;
    else if (mode == QLatin1String("fill"))
        request.fit = ImageFit::Fill;
    else if (mode != QLatin1String("clip"))
        return {};
    // The engine hands the id partly decoded; decoding the rest gives the address.
    request.url = QUrl(QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8()), QUrl::TolerantMode);
    // A relative address leaves the request invalid, so start() refuses it.
    if (request.url.isRelative())
        request.url = QUrl();
    return request;
}

QString imageProviderSource(const QUrl &url, ImageFit fit) {
    const char *mode = kModes[int(fit)];
    // The whole address is percent-encoded, slashes included, so the id's first slash still ends
    // the mode.
    return QStringLiteral("image://%1/%2/%3")
        .arg(ImageProvider::kName, QLatin1String(mode),
             QString::fromLatin1(QUrl::toPercentEncoding(url.toString(QUrl::FullyEncoded))));
}

QString videoFrameProviderSource(const QUrl &video) {
    return QStringLiteral("image://%1/videoframe/%2")
        .arg(ImageProvider::kName, QString::fromLatin1(QUrl::toPercentEncoding(video.toString(QUrl::FullyEncoded))));
}

ImageProvider::ImageProvider(ImageCache *cache) : m_cache(cache) {}

QQuickImageResponse *ImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    auto *response = new CachedImageResponse(m_cache, parseImageProviderId(id), requestedSize);
    // Without a cache the response stays on the calling thread, and start() ends it with an error.
    if (m_cache)
        response->moveToThread(m_cache->thread());
    // Queued, so start() runs in the response's new thread after the move has taken effect.
    QMetaObject::invokeMethod(response, &CachedImageResponse::start, Qt::QueuedConnection);
    return response;
}

ImageCache *ImageProvider::cacheOf(QQmlEngine *engine) {
    // dynamic_cast gives null when the provider registered under this name is of another kind.
    auto *provider = engine ? dynamic_cast<ImageProvider *>(engine->imageProvider(kName)) : nullptr;
    return provider ? provider->cache() : nullptr;
}

}  // namespace platform
