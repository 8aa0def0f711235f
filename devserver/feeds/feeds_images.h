#pragma once
// Image storage: multipart uploads (images only, size-limited), signed expiring URLs that
// a read renews, resized variants, deletion, and the CDN path that serves the bytes.

#include "feeds_api.h"
#include "image_resize.h"

namespace dev::feeds {

class Images {
public:
    Images(Context &context, Api &api, qint64 urlLifetimeSeconds);

    // Stores an image and returns a signed URL for it (also used by the demo seed).
    QString store(const QString &userId, const QString &fileName, const QByteArray &contentType,
                  const QByteArray &bytes);

private:
    Answer upload(const Call &call);
    Answer process(const Call &call);
    Answer remove(const Call &call);
    HttpResponse serve(const HttpRequest &request);

    // The stored image that a URL of this service names (whatever host it was given on).
    QString imageId(const QString &url) const;
    QString signedUrl(const QString &id, const QString &name, QUrlQuery processing) const;
    QByteArray signature(const QString &path, const QUrlQuery &query) const;

    Context &m_ctx;
    qint64 m_urlLifetime;
    ImageResizer m_resizer;
};

}  // namespace dev::feeds
