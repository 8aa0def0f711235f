/*
 * Stores uploaded images in feed_images and hands out time-limited URLs under /cdn/images/, signed
 * with an HMAC of path and query. The REST routes take file-scoped tokens: upload validates and
 * stores, process mints a fresh signed URL for an existing image with optional resize parameters,
 * and remove deletes the row. serve needs no token; it checks signature and expiry, loads the
 * bytes by id and name, and resizes them when the signed query asks for it.
 */
#include "feeds_images.h"

#include "util.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

namespace dev::feeds {

namespace {

// Captures the id and the stored file name; serve and imageId depend on this shape.
const QRegularExpression kCdnPath(QStringLiteral("^/cdn/images/([A-Za-z0-9-]+)/([A-Za-z0-9._-]+)$"));
const QStringList kFormats{QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("jpg"),
                           QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};

// E.g. "../x/.my pic.png" keeps ".my pic.png", becomes ".my_pic.png", and, since it starts with a
// dot, ends as "image.my_pic.png".
QString safeName(const QString &fileName) {
    QString name = fileName.section(QLatin1Char('/'), -1);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    name = name.right(100);
    return name.isEmpty() || name.startsWith(QLatin1Char('.')) ? QStringLiteral("image") + name : name;
}

}  // namespace

Images::Images(Context &context, Api &api, qint64 urlLifetimeSeconds)
    : m_ctx(context), m_urlLifetime(urlLifetimeSeconds) {
    api.route("POST", QStringLiteral("images"), Access::Files, [this](const Call &c) { return upload(c); });
    api.route("GET", QStringLiteral("images"), Access::Files, [this](const Call &c) { return process(c); });
    api.route("DELETE", QStringLiteral("images"), Access::Files, [this](const Call &c) { return remove(c); });
    m_ctx.server.route("GET", QStringLiteral("/cdn/images/[^/]+/[^/]+"), [this](const HttpRequest &r) { return serve(r); });
}

QByteArray Images::signature(const QString &path, const QUrlQuery &query) const {
    // Signed in encoded form and item order, so serve must see the same items in the same order;
    // any added, dropped or reordered parameter fails.
    const QByteArray text = (path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded)).toUtf8();
    return QMessageAuthenticationCode::hash(text, m_ctx.secret, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString Images::signedUrl(const QString &id, const QString &name, QUrlQuery query) const {
    const QString path = QStringLiteral("/cdn/images/%1/%2").arg(id, name);
    // Expires is signed, so it cannot be extended without breaking the signature.
    const qint64 expires = QDateTime::currentSecsSinceEpoch() + m_urlLifetime;
    query.addQueryItem(QStringLiteral("Expires"), QString::number(expires));
    query.addQueryItem(QStringLiteral("Signature"), QString::fromLatin1(signature(path, query)));
    return m_ctx.server.baseUrl() + path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

QString Images::store(const QString &userId, const QString &fileName, const QByteArray &contentType,
                      const QByteArray &bytes) {
    const QString id = newUuid();
    const QString name = safeName(fileName);
    m_ctx.db.exec(QStringLiteral("INSERT INTO feed_images(id, name, content_type, data, user_id, created_at) "
                                 "VALUES(?, ?, ?, ?, ?, ?)"),
                  {id, name, QString::fromLatin1(contentType), bytes, userId, isoNow()});
    return signedUrl(id, name, {});
}

Answer Images::upload(const Call &call) {
    QList<MultipartPart> parts;
    if (!parseMultipart(call.request, parts))
        throw FeedsError::input(QStringLiteral("the body must be multipart/form-data"));
    const MultipartPart *file = nullptr;
    // With several parts named file, the last one wins.
    for (const MultipartPart &part : parts)
        if (part.name == QLatin1String("file"))
            file = &part;
    if (!file)
        throw FeedsError::input(QStringLiteral("the form has no \"file\" part"));
    if (file->data.size() > m_ctx.config.maxUploadBytes)
        throw FeedsError::tooLarge(QStringLiteral("the file is larger than %1 bytes").arg(m_ctx.config.maxUploadBytes));
    // QBuffer wants a non-const pointer; the device is opened read-only, so the bytes stay
    // unchanged.
    QBuffer buffer(const_cast<QByteArray *>(&file->data));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QString format = QString::fromLatin1(reader.format()).toLower();
    // The format is detected from the bytes, not the declared type, and an empty size rejects data
    // the reader cannot decode, such as text sent as image/png.
    if (!file->contentType.startsWith("image/") || !kFormats.contains(format) || reader.size().isEmpty())
        throw FeedsError::input(QStringLiteral("only PNG, JPEG, GIF, WebP and BMP images can be uploaded"));
    // The stored content type is rebuilt from the detected format, not taken from the client.
    return {201, Json{{"file", store(call.caller.userId, file->fileName, "image/" + format.toLatin1(), file->data).toStdString()}}};
}

QString Images::imageId(const QString &url) const {
    const QUrl parsed(url);
    const auto m = kCdnPath.match(parsed.path());
    // Only the path is matched, so the query, including any signature, plays no part here.
    if (url.isEmpty() || !parsed.isValid() || !m.hasMatch())
        throw FeedsError::input(QStringLiteral("url is not an image of this service"));
    if (!m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM feed_images WHERE id = ?"), {m.captured(1)}))
        throw FeedsError::notFound(QStringLiteral("the image does not exist"));
    return m.captured(1);
}

Answer Images::process(const Call &call) {
    const QString id = imageId(call.request.queryValue(QStringLiteral("url")));
    // imageId has just found the row, so the result is dereferenced directly.
    const QString name = m_ctx.db.scalar(QStringLiteral("SELECT name FROM feed_images WHERE id = ?"), {id})->toString();
    QUrlQuery processing;
    if (call.request.hasQuery(QStringLiteral("w")) || call.request.hasQuery(QStringLiteral("h"))) {
        // With only one dimension given, the other stays at its fallback 0, e.g. w=300 alone signs
        // w=300&h=0.
        const int w = call.intQuery(QStringLiteral("w"), 0, 1, 4096);
        const int h = call.intQuery(QStringLiteral("h"), 0, 1, 4096);
        const QString resize = call.request.queryValue(QStringLiteral("resize"));
        const QString crop = call.request.queryValue(QStringLiteral("crop"));
        static const QStringList resizes{QStringLiteral("clip"), QStringLiteral("crop"), QStringLiteral("scale"), QStringLiteral("fill")};
        static const QStringList crops{QStringLiteral("top"), QStringLiteral("bottom"), QStringLiteral("left"),
                                       QStringLiteral("right"), QStringLiteral("center")};
        if ((!resize.isEmpty() && !resizes.contains(resize)) || (!crop.isEmpty() && !crops.contains(crop)))
            throw FeedsError::input(QStringLiteral("resize must be clip, crop, scale or fill; crop top, bottom, left, right or center"));
        processing.addQueryItem(QStringLiteral("w"), QString::number(w));
        processing.addQueryItem(QStringLiteral("h"), QString::number(h));
        // Blank resize and crop default to clip and center, so all four parameters are signed.
        processing.addQueryItem(QStringLiteral("resize"), resize.isEmpty() ? QStringLiteral("clip") : resize);
        processing.addQueryItem(QStringLiteral("crop"), crop.isEmpty() ? QStringLiteral("center") : crop);
    }
    return {200, Json{{"file", signedUrl(id, name, processing).toStdString()}}};
}

Answer Images::remove(const Call &call) {
    const QString id = imageId(call.request.queryValue(QStringLiteral("url")));
    // Every URL issued for the image then answers 404 from serve, even before it expires.
    m_ctx.db.exec(QStringLiteral("DELETE FROM feed_images WHERE id = ?"), {id});
    return {200, Json::object()};
}

HttpResponse Images::serve(const HttpRequest &request) {
    const auto m = kCdnPath.match(request.path);
    QUrlQuery signedPart = request.query;
    const QByteArray given = signedPart.queryItemValue(QStringLiteral("Signature")).toLatin1();
    // The remaining items are re-signed in the order received; since the signature is compared
    // first, a tampered Expires or a path that kCdnPath rejects gets the 403 mismatch answer.
    signedPart.removeAllQueryItems(QStringLiteral("Signature"));
    const qint64 expires = signedPart.queryItemValue(QStringLiteral("Expires")).toLongLong();
    if (!m.hasMatch() || given.isEmpty() || given != signature(request.path, signedPart))
        return HttpResponse::text(403, "Access denied: the signature does not match");
    // A missing or non-numeric Expires reads as 0 and counts as expired.
    if (expires <= QDateTime::currentSecsSinceEpoch())
        return HttpResponse::text(403, "Access denied: the address has expired");
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT data, content_type FROM feed_images WHERE id = ? AND name = ?"),
                                {m.captured(1), m.captured(2)});
    if (!q.next())
        return HttpResponse::text(404, "Not found");
    QByteArray contentType = q.value(1).toString().toLatin1();
    QByteArray body = q.value(0).toByteArray();
    try {
        // Resize options come from the checked query; if resizing returns nothing, the stored
        // bytes are served, and the resizer may rewrite contentType through the pointer.
        if (const auto resize = readResizeQuery(request.query))
            body = m_resizer.resized(m.captured(1), body, *resize, &contentType).value_or(body);
    } catch (const std::invalid_argument &e) {
        return HttpResponse::text(400, e.what());
    }
    HttpResponse response = HttpResponse::bytes(200, std::move(body), contentType);
    // Allows private caching for an hour, independent of how long the signed URL stays valid.
    response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("private, max-age=3600")));
    return response;
}

}  // namespace dev::feeds
