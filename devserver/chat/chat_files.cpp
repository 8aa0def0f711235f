/*
 * Stores uploaded and server-generated files and resolves them by the CDN paths that cdnPath
 * builds. upload checks channel access and the upload-file capability when a cid is given. It then
 * takes the multipart part named "file", enforces the size limit, and for images decodes the data
 * to learn its dimensions. The saved FileRow's absolute address is returned. remove recovers the
 * file id from such an address and deletes the file only when it belongs to the same channel and
 * the caller is its uploader or holds delete-any-message. storeGenerated saves a file the same way
 * but returns the relative path.
 */
#include "chat_files.h"

#include "chat_error.h"
#include "util.h"

#include <QImage>
#include <QRegularExpression>
#include <QUrl>

namespace dev::chat {

namespace {

// Every character other than ASCII letters, digits, dot, underscore and hyphen becomes '_'. Only
// the last 80 characters are kept, so the extension survives truncation. For example, "my
// photo.png" becomes "my_photo.png".
QString safeName(const QString &name) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString out = QString(name).replace(unsafe, QStringLiteral("_")).right(80);
    return out.isEmpty() ? QStringLiteral("file") : out;
}

// The stored file's id from a URL this server handed out; empty when it is not one.
QString fileIdOf(const QString &url) {
    // Only the URL's path is matched, so query parameters such as ?oh=&ow= do not matter. The id
    // must be 36 characters of lowercase hex and hyphens, followed by a dot.
    static const QRegularExpression re(QStringLiteral("/cdn/[^/]+/(?:images|attachments)/([0-9a-f-]{36})\\."));
    const auto match = re.match(QUrl(url).path());
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

FileOps::FileOps(ChatParts &parts) : ChatOps(parts) {}

Json FileOps::upload(const UserRow &user, const QString &cid, const QString &kind, const HttpRequest &request) {
    if (!cid.isEmpty()) {
        const ChannelRow &channel = requireChannel(cid);
        requireReadable(user, channel);
        if (!capabilities(user, channel).contains(QLatin1String("upload-file")))
            throwNotAllowed(QStringLiteral("UploadFile failed with error: \"user is not allowed to perform action upload-file\""));
    }
    QList<MultipartPart> parts;
    if (!parseMultipart(request, parts))
        throwInput(QStringLiteral("UploadFile failed with error: \"the body must be multipart/form-data\""));
    const MultipartPart *part = nullptr;
    // If several parts are named "file", the last one wins.
    for (const MultipartPart &candidate : parts)
        if (candidate.name == QLatin1String("file"))
            part = &candidate;
    if (!part)
        throwInput(QStringLiteral("UploadFile failed with error: \"the multipart body has no part named file\""));
    const MultipartPart &file = *part;
    if (file.data.size() > m_ctx.config.maxUploadBytes)
        throw ChatError(code::PayloadTooBig, 413, QStringLiteral("UploadFile failed with error: \"file is larger than %1 bytes\"")
                                                      .arg(m_ctx.config.maxUploadBytes));
    QByteArray contentType = file.contentType.isEmpty() ? QByteArray("application/octet-stream") : file.contentType;
    QSize size;
    if (kind == QLatin1String("image")) {
        const QImage image = QImage::fromData(file.data);
        if (image.isNull())
            throwInput(QStringLiteral("UploadImage failed with error: \"the file is not an image\""));
        size = image.size();
        // A decodable image whose declared type does not start with image/ is stored as image/png.
        if (!contentType.startsWith("image/"))
            contentType = "image/png";
    }
    FileRow row{newUuid(), cid, user.id, kind, safeName(file.fileName), QString::fromLatin1(contentType), isoNow(), file.data};
    m_store.saveFile(row);
    QString url = m_ctx.server.baseUrl() + cdnPath(m_ctx.config.apiKey, row);
    Json out{{"file", Json()}};
    // size is valid only after an image decoded. For a 600-wide, 800-high image, both thumb_url
    // and file get ?oh=800&ow=600.
    if (size.isValid()) {
        url += QStringLiteral("?oh=%1&ow=%2").arg(size.height()).arg(size.width());
        out["thumb_url"] = url.toStdString();
    }
    out["file"] = url.toStdString();
    return out;
}

void FileOps::remove(const UserRow &user, const QString &cid, const QString &url) {
    const QString id = fileIdOf(url);
    if (id.isEmpty())
        throwInput(QStringLiteral("DeleteFile failed with error: \"url is not a file of this app\""));
    const auto file = m_store.file(id);
    // A file that belongs to another channel is reported as not found rather than forbidden.
    if (!file || file->cid != cid)
        throwNotFound(QStringLiteral("file %1 does not exist").arg(url));
    if (file->userId != user.id) {
        // If the channel no longer exists, anyone but the uploader is refused.
        const ChannelRow *channel = m_store.channel(cid);
        if (!channel || !capabilities(user, *channel).contains(QLatin1String("delete-any-message")))
            throwNotAllowed(QStringLiteral("DeleteFile failed with error: \"only the uploader may delete this file\""));
    }
    m_store.removeFile(id);
}

QString FileOps::storeGenerated(const QString &cid, const QString &owner, const QString &kind, const QString &name,
                                const QByteArray &data, const QString &contentType) {
    FileRow file{newUuid(), cid, owner, kind, name, contentType, isoNow(), data};
    m_store.saveFile(file);
    return cdnPath(m_ctx.config.apiKey, file);
}

}  // namespace dev::chat
