// Uploads: images and files sent to a channel (or standalone), served back from the
// devserver's own CDN path /cdn/<api key>/<images|attachments>/<id>.<name>.

#include "chat_error.h"
#include "chat_render.h"
#include "chat_routes.h"
#include "util.h"

#include <QImage>
#include <QRegularExpression>
#include <QUrl>

namespace dev::chat {

namespace {

QString safeName(const QString &name) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString out = QString(name).replace(unsafe, QStringLiteral("_")).right(80);
    return out.isEmpty() ? QStringLiteral("file") : out;
}

// The stored file's id from a URL this server handed out; empty when it is not one.
QString fileIdOf(const QString &url) {
    static const QRegularExpression re(QStringLiteral("/cdn/[^/]+/(?:images|attachments)/([0-9a-f-]{36})\\."));
    const auto match = re.match(QUrl(url).path());
    return match.hasMatch() ? match.captured(1) : QString();
}

Json upload(Call &call, ChatService &service, const QString &cid, const QString &kind) {
    if (!cid.isEmpty()) {
        const ChannelRow &channel = service.requireChannel(cid);
        service.requireReadable(call.user, channel);
        const QStringList caps = service.capabilities(call.user, channel);
        if (!caps.contains(QLatin1String("upload-file")))
            throwNotAllowed(QStringLiteral("UploadFile failed with error: \"user is not allowed to perform action upload-file\""));
    }
    QList<MultipartPart> parts;
    if (!parseMultipart(call.request, parts))
        throwInput(QStringLiteral("UploadFile failed with error: \"the body must be multipart/form-data\""));
    const MultipartPart *file = nullptr;
    for (const MultipartPart &part : parts)
        if (part.name == QLatin1String("file"))
            file = &part;
    if (!file)
        throwInput(QStringLiteral("UploadFile failed with error: \"the multipart body has no part named file\""));
    if (file->data.size() > service.context().config.maxUploadBytes)
        throw ChatError(code::PayloadTooBig, 413, QStringLiteral("UploadFile failed with error: \"file is larger than %1 bytes\"")
                                                      .arg(service.context().config.maxUploadBytes));
    QByteArray contentType = file->contentType.isEmpty() ? QByteArray("application/octet-stream") : file->contentType;
    QSize size;
    if (kind == QLatin1String("image")) {
        const QImage image = QImage::fromData(file->data);
        if (image.isNull())
            throwInput(QStringLiteral("UploadImage failed with error: \"the file is not an image\""));
        size = image.size();
        if (!contentType.startsWith("image/"))
            contentType = "image/png";
    }
    FileRow row{newUuid(), cid, call.user.id, kind, safeName(file->fileName), QString::fromLatin1(contentType), isoNow(), file->data};
    service.store().saveFile(row);
    QString url = service.context().server.baseUrl() + cdnPath(service.context().config.apiKey, row);
    Json out{{"file", Json()}};
    if (size.isValid()) {
        url += QStringLiteral("?oh=%1&ow=%2").arg(size.height()).arg(size.width());
        out["thumb_url"] = url.toStdString();
    }
    out["file"] = url.toStdString();
    return out;
}

Json removeUpload(Call &call, ChatService &service, const QString &cid) {
    const QString id = fileIdOf(call.query("url"));
    if (id.isEmpty())
        throwInput(QStringLiteral("DeleteFile failed with error: \"url is not a file of this app\""));
    const auto file = service.store().file(id);
    if (!file || file->cid != cid)
        throwNotFound(QStringLiteral("file %1 does not exist").arg(call.query("url")));
    if (file->userId != call.user.id) {
        const ChannelRow *channel = service.store().channel(cid);
        if (!channel || !service.capabilities(call.user, *channel).contains(QLatin1String("delete-any-message")))
            throwNotAllowed(QStringLiteral("DeleteFile failed with error: \"only the uploader may delete this file\""));
    }
    service.store().removeFile(id);
    return Json::object();
}

// A stored file, or the part a "Range: bytes=" header asks for (206), so that players
// can seek; a range outside the file answers 416.
HttpResponse fileResponse(const QByteArray &data, const QByteArray &contentType, const QByteArray &range) {
    const qint64 size = data.size();
    HttpResponse whole = HttpResponse::bytes(200, data, contentType);
    whole.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    static const QRegularExpression byteRange(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto m = byteRange.match(QString::fromLatin1(range).trimmed());
    if (range.isEmpty() || !m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return whole;  // no range, or one this server does not read (several ranges): all of it
    qint64 first = 0;
    qint64 last = size - 1;
    if (m.captured(1).isEmpty()) {
        first = std::max<qint64>(0, size - m.captured(2).toLongLong());  // the last n bytes
    } else {
        first = m.captured(1).toLongLong();
        if (!m.captured(2).isEmpty())
            last = std::min(last, m.captured(2).toLongLong());
    }
    if (first >= size || first > last) {
        HttpResponse refused = HttpResponse::text(416, "range not satisfiable");
        refused.headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)));
        return refused;
    }
    HttpResponse part = HttpResponse::bytes(206, data.mid(first, last - first + 1), contentType);
    part.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    part.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(first) + '-' +
                                                                   QByteArray::number(last) + '/' + QByteArray::number(size)));
    return part;
}

}  // namespace

void addUploadRoutes(Api &api) {
    ChatService &service = api.service();
    const QString channelPath = QStringLiteral("/channels/([^/]+)/([^/]+)/(image|file)");
    api.route("POST", channelPath, [&service](Call &call) { return upload(call, service, cidOf(call), call.capture(2)); });
    api.route("DELETE", channelPath, [&service](Call &call) { return removeUpload(call, service, cidOf(call)); });
    api.route("POST", QStringLiteral("/uploads/(image|file)"), [&service](Call &call) { return upload(call, service, {}, call.capture(0)); });
    api.route("DELETE", QStringLiteral("/uploads/(image|file)"), [&service](Call &call) { return removeUpload(call, service, {}); });
    api.raw("GET", QStringLiteral("/cdn/[^/]+/(?:images|attachments)/([0-9a-f-]{36})\\.[^/]*"), [&service](const HttpRequest &request) {
        const auto file = service.store().file(request.captures.value(0));
        if (!file)
            return HttpResponse::text(404, "not found");
        return fileResponse(file->data, file->contentType.toLatin1(), request.header("range"));
    });
}

}  // namespace dev::chat
