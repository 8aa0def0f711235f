#pragma once
// The feed service's image storage: upload (with progress), a fresh readable address for
// a stored image (optionally resized), delete. Can run on its own token, e.g. a
// file-scoped one.

#include "feed_transport.h"

#include <memory>

namespace feedkit {

class ImageStorage {
public:
    explicit ImageStorage(std::shared_ptr<FeedTransport> transport);
    // An image client of its own: base URL (ending in "/api/"), API key and token.
    ImageStorage(const QUrl &baseUrl, const QString &apiKey, const QString &token);

    // Uploads a local image file and gives its stored address.
    QCoro::Task<QString> upload(QString filePath, Progress progress = {}) const;
    QCoro::Task<QString> uploadData(QByteArray data, QString fileName, QString contentType, Progress progress = {}) const;
    // A fresh readable address of a stored image (the service's "file" answer).
    QCoro::Task<QString> get(QString url) const;
    // A fresh address of a resized variant; `resize` clip|crop|scale|fill, `crop`
    // top|bottom|left|right|center.
    QCoro::Task<QString> process(QString url, int width, int height, QString resize = QStringLiteral("clip"),
                                 QString crop = QStringLiteral("center")) const;
    QCoro::Task<> remove(QString url) const;

private:
    std::shared_ptr<FeedTransport> m_transport;
};

}  // namespace feedkit
