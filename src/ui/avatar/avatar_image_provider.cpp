/*
 * Turns avatar addresses into drawn images. An address is "picture/<corner ratio in
 * thousandths>/<Base64Url URL>" or "group/<logical size>/<Base64Url JSON array of members>", where
 * each member is an array of two strings and a picture URL. The provider moves each response to
 * the image cache's thread and queues its start. Each picture load counts down on completion, and
 * the last one hands the pictures to the global thread pool, which crops and paints them and then
 * reports the response finished.
 */
#include "avatar_image_provider.h"

#include "avatar_painting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <QUrl>

namespace {

// Side used when the engine asks for no valid size, e.g. QSize(-1, -1) gives 80×80.
constexpr int kDefaultPixels = 80;

// What one address asks for.
struct AvatarRequest {
    bool group = false;
    double cornerRatio = 0.5;
    int logicalSize = 0;
    QList<avatar::GroupMember> members;  // a picture: one, without a name
    QList<QUrl> pictures;                // per member; empty when it has none
};

// The address must have exactly three parts and an integer in the middle; anything else is
// nullopt, which the response reports as an error.
std::optional<AvatarRequest> parse(const QString &id) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    const int number = parts.at(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    AvatarRequest request;
    const QByteArray payload = QByteArray::fromBase64(parts.at(2).toLatin1(), QByteArray::Base64UrlEncoding);
    if (parts.first() == QLatin1String("picture")) {
        // Thousandths, e.g. "picture/250/…" gives a corner ratio of 0.25.
        request.cornerRatio = number / 1000.0;
        request.members.append(avatar::GroupMember{});
        request.pictures.append(QUrl(QString::fromUtf8(payload)));
        return request;
    }
    if (parts.first() != QLatin1String("group"))
        return std::nullopt;
    request.group = true;
    request.logicalSize = number;
    // A payload that is not a JSON array gives an empty list, and so a group with no members.
    const QJsonArray members = QJsonDocument::fromJson(payload).array();
    for (const QJsonValue &value : members) {
        const QJsonArray member = value.toArray();
        request.members.append({member.at(0).toString(), member.at(1).toString(), {}});
        request.pictures.append(QUrl(member.at(2).toString()));
        // Only the first four members are kept; later ones are dropped.
        if (request.members.size() == 4)
            break;
    }
    return request;
}

// One request of the engine. It lives on the cache's thread, where its loads are made,
// finish and are dropped; the drawing runs on the thread pool. The engine keeps a
// response until `finished`, also after `cancel`: every path ends in one `finished`.
class AvatarResponse : public QQuickImageResponse {
public:
    AvatarResponse(QPointer<platform::ImageCache> cache, std::optional<AvatarRequest> request, QSize requested)
        : m_cache(std::move(cache)), m_request(std::move(request)), m_requested(requested) {
        if (!m_requested.isValid() || m_requested.isEmpty())
            m_requested = QSize(kDefaultPixels, kDefaultPixels);
    }

    // Returns at once if the response already ended, e.g. after a cancel that ran before this
    // queued start.
    void start() {
        if (m_done)
            return;
        if (!m_request) {
            m_error = QStringLiteral("Not an avatar address.");
            end();
            return;
        }
        const int shown = std::min<int>(4, m_request->members.size());
        for (int i = 0; i < shown; ++i) {
            const QUrl &url = m_request->pictures.at(i);
            // A missing, relative or empty URL, or no cache, skips the load and leaves the
            // member's picture null.
            if (url.isEmpty() || url.isRelative() || !m_cache)
                continue;
            // A group's pieces load at their piece's size, a single picture at the requested size.
            const QSize size = m_request->group ? avatar::groupPiece(i, shown, pixels()).size() : m_requested;
            std::unique_ptr<platform::ImageLoad> load = m_cache->load(url, size, platform::ImageFit::Crop);
            connect(load.get(), &platform::ImageLoad::finished, this, [this, i, loadPtr = load.get()] {
                m_request->members[i].picture = loadPtr->image();
                if (!m_request->group && loadPtr->image().isNull())
                    m_error = QStringLiteral("The picture could not be loaded.");
                // The last load to finish starts the drawing.
                if (--m_pending == 0)
                    draw();
            });
            m_loads.push_back(std::move(load));
        }
        m_pending = int(m_loads.size());
        // With nothing to load, a single picture fails, while a group is drawn with its null
        // pictures.
        if (m_loads.empty()) {
            if (!m_request->group)
                m_error = QStringLiteral("The picture could not be loaded.");
            draw();
        }
    }

    QQuickTextureFactory *textureFactory() const override {
        // m_image stays null after an error; the engine then reads errorString.
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    void cancel() override {
        // Run on the response's own thread, in order with start and the load callbacks.
        QMetaObject::invokeMethod(this, [this] {
            // Once drawing has begun, the pool task emits finished, so the cancel leaves it alone.
            if (m_done || m_drawing)
                return;
            m_loads.clear();  // stops the cache's work for them
            end();
        });
    }

private:
    // The longer side, e.g. 60×80 gives 80.
    int pixels() const { return std::max(m_requested.width(), m_requested.height()); }

    void draw() {
        // A failed single picture ends here with its error and is not drawn.
        if (!m_error.isEmpty()) {
            end();
            return;
        }
        m_drawing = true;
        QThreadPool::globalInstance()->start([this] {
            // Each piece is filled to its own size before the group is painted at the logical
            // size.
            if (m_request->group) {
                const int shown = std::min<int>(4, m_request->members.size());
                for (int i = 0; i < shown; ++i)
                    m_request->members[i].picture =
                        avatar::fillTo(m_request->members[i].picture, avatar::groupPiece(i, shown, pixels()).size());
                m_image = avatar::paintGroup(m_request->members, pixels(), m_request->logicalSize);
            } else {
                m_image = avatar::roundCorners(avatar::fillTo(m_request->members.first().picture, m_requested),
                                               m_request->cornerRatio);
            }
            // Emitted from the pool thread; m_done is not set on this path.
            emit finished();
        });
    }

    void end() {
        m_done = true;
        emit finished();
    }

    QPointer<platform::ImageCache> m_cache;
    std::optional<AvatarRequest> m_request;
    QSize m_requested;
    std::vector<std::unique_ptr<platform::ImageLoad>> m_loads;
    int m_pending = 0;
    QImage m_image;
    QString m_error;
    bool m_done = false;
    bool m_drawing = false;
};

}  // namespace

AvatarImageProvider::AvatarImageProvider(platform::ImageCache *cache) {
    // Without a cache, the provider makes and owns one built from default options.
    if (!cache) {
        m_ownCache = std::make_unique<platform::ImageCache>(platform::ImageCache::Options{});
        cache = m_ownCache.get();
    }
    m_cache = cache;
}

AvatarImageProvider::~AvatarImageProvider() = default;

QQuickImageResponse *AvatarImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    auto *response = new AvatarResponse(m_cache, parse(id), requestedSize);
    // With no cache, the response stays on the calling thread.
    if (m_cache)
        response->moveToThread(m_cache->thread());
    // Queued, so start runs on the thread the response now lives in.
    QMetaObject::invokeMethod(response, &AvatarResponse::start, Qt::QueuedConnection);
    return response;
}
