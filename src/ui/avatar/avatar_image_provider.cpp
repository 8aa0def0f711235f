#include "avatar_image_provider.h"

#include "avatar_painting.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QNetworkReply>
#include <QThreadPool>
#include <QUrl>

#include <atomic>

namespace {

// Larger answers are not avatars; they are dropped unread.
constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;
constexpr int kDefaultPixels = 80;

QByteArray decoded(QStringView text) {
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding);
}

// What one address asks for.
struct AvatarRequest {
    bool group = false;
    double cornerRatio = 0.5;
    int logicalSize = 0;
    QList<avatar::GroupMember> members;  // a picture: one, without a name
    QList<QUrl> pictures;                // per member; empty when it has none
};

std::optional<AvatarRequest> parse(const QString &id) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    const int number = parts.at(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    AvatarRequest request;
    const QByteArray payload = decoded(parts.at(2));
    if (parts.first() == QLatin1String("picture")) {
        request.cornerRatio = number / 1000.0;
        request.members.append(avatar::GroupMember{});
        request.pictures.append(QUrl(QString::fromUtf8(payload)));
        return request;
    }
    if (parts.first() != QLatin1String("group"))
        return std::nullopt;
    request.group = true;
    request.logicalSize = number;
    const QJsonArray members = QJsonDocument::fromJson(payload).array();
    for (const QJsonValue &value : members) {
        const QJsonArray member = value.toArray();
        request.members.append({member.at(0).toString(), member.at(1).toString(), {}});
        request.pictures.append(QUrl(member.at(2).toString()));
        if (request.members.size() == 4)
            break;
    }
    return request;
}

bool isLocal(const QUrl &url) {
    return url.isLocalFile() || url.scheme() == QLatin1String("qrc");
}

QByteArray readLocal(const QUrl &url) {
    QFile file(url.isLocalFile() ? url.toLocalFile() : QLatin1Char(':') + url.path());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureBytes)
        return {};
    return file.readAll();
}

class AvatarResponse : public QQuickImageResponse {
public:
    AvatarResponse(AvatarRequest request, QSize requested) : m_request(std::move(request)), m_requested(requested) {
        if (!m_requested.isValid() || m_requested.isEmpty())
            m_requested = QSize(kDefaultPixels, kDefaultPixels);
        m_bytes.resize(m_request.pictures.size());
    }

    // The engine keeps a response until `finished`, also after `cancel`: every path below
    // ends in exactly one `finished`.
    void start(QNetworkAccessManager *network) {
        QList<int> remote;
        for (int i = 0; i < m_request.pictures.size(); ++i) {
            const QUrl &url = m_request.pictures.at(i);
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                remote.append(i);
        }
        m_pending = int(remote.size());
        if (remote.isEmpty() || !network) {
            // Never from here: the engine listens for `finished` only once this returns.
            QThreadPool::globalInstance()->start([this] { draw(); });
            return;
        }
        QMetaObject::invokeMethod(network, [this, network, remote] {
            for (const int index : remote)
                fetch(network, index);
        });
    }

    QQuickTextureFactory *textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    void cancel() override {
        m_cancelled = true;
        QMutexLocker lock(&m_mutex);
        for (const QPointer<QNetworkReply> &reply : std::as_const(m_replies))
            if (reply)
                QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }

private:
    // On the network manager's thread.
    void fetch(QNetworkAccessManager *network, int index) {
        if (m_cancelled) {
            arrived(index, {});
            return;
        }
        QNetworkRequest request(m_request.pictures.at(index));
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        QNetworkReply *reply = network->get(request);
        {
            QMutexLocker lock(&m_mutex);
            m_replies.append(reply);
        }
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            if (received > kMaxPictureBytes || total > kMaxPictureBytes)
                reply->abort();
        });
        // `destroyed` too: a manager torn down with the engine deletes its replies unfinished.
        auto delivered = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, index, delivered] {
            *delivered = true;
            reply->deleteLater();
            arrived(index, reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray());
        });
        QObject::connect(reply, &QObject::destroyed, [this, index, delivered] {
            if (!*delivered)
                arrived(index, {});
        });
    }

    void arrived(int index, QByteArray bytes) {
        {
            QMutexLocker lock(&m_mutex);
            m_bytes[index] = std::move(bytes);
        }
        if (--m_pending == 0)
            QThreadPool::globalInstance()->start([this] { draw(); });
    }

    // On the thread pool.
    void draw() {
        if (!m_cancelled) {
            for (int i = 0; i < m_request.pictures.size(); ++i)
                if (isLocal(m_request.pictures.at(i)))
                    m_bytes[i] = readLocal(m_request.pictures.at(i));
            if (m_request.group)
                drawGroup();
            else
                drawPicture();
        }
        emit finished();
    }

    void drawPicture() {
        const QImage picture = avatar::decodeToFill(m_bytes.value(0), m_requested);
        if (picture.isNull())
            m_error = QStringLiteral("The picture could not be loaded.");
        else
            m_image = avatar::roundCorners(picture, m_request.cornerRatio);
    }

    void drawGroup() {
        const int pixels = std::max(m_requested.width(), m_requested.height());
        const int shown = std::min<int>(4, m_request.members.size());
        for (int i = 0; i < shown; ++i)
            if (!m_bytes.at(i).isEmpty())
                m_request.members[i].picture =
                    avatar::decodeToFill(m_bytes.at(i), avatar::groupPiece(i, shown, pixels).size());
        m_image = avatar::paintGroup(m_request.members, pixels, m_request.logicalSize);
    }

    AvatarRequest m_request;
    QSize m_requested;
    QMutex m_mutex;
    QList<QByteArray> m_bytes;
    QList<QPointer<QNetworkReply>> m_replies;
    std::atomic<int> m_pending{0};
    std::atomic<bool> m_cancelled{false};
    QImage m_image;
    QString m_error;
};

// Answers an address it cannot read with an error at once.
class FailedResponse : public QQuickImageResponse {
public:
    FailedResponse() { QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection); }
    QQuickTextureFactory *textureFactory() const override { return nullptr; }
    QString errorString() const override { return QStringLiteral("Not an avatar address."); }
};

}  // namespace

QQuickImageResponse *AvatarImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    std::optional<AvatarRequest> request = parse(id);
    if (!request)
        return new FailedResponse;
    auto *response = new AvatarResponse(std::move(*request), requestedSize);
    response->start(m_network.data());
    return response;
}
