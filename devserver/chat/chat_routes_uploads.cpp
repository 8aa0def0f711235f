// Upload endpoints: images and files sent to a channel (or standalone), and the CDN path
// that serves them back (with byte ranges, so that players can seek).

#include "chat_files.h"
#include "chat_routes.h"

#include <QRegularExpression>

namespace dev::chat {

namespace {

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
    const QString channelPath = QStringLiteral("/channels/([^/]+)/([^/]+)/(image|file)");
    FileOps &files = api.service().files();
    api.route("POST", channelPath, [&files](Call &call) {
        return files.upload(call.user, cidOf(call), call.capture(2), call.request);
    });
    api.route("DELETE", channelPath, [&files](Call &call) {
        files.remove(call.user, cidOf(call), call.query("url"));
        return Json::object();
    });
    api.route("POST", QStringLiteral("/uploads/(image|file)"), [&files](Call &call) {
        return files.upload(call.user, {}, call.capture(0), call.request);
    });
    api.route("DELETE", QStringLiteral("/uploads/(image|file)"), [&files](Call &call) {
        files.remove(call.user, {}, call.query("url"));
        return Json::object();
    });
    api.raw("GET", QStringLiteral("/cdn/[^/]+/(?:images|attachments)/([0-9a-f-]{36})\\.[^/]*"), [&files](const HttpRequest &request) {
        const auto file = files.file(request.captures.value(0));
        if (!file)
            return HttpResponse::text(404, "not found");
        return fileResponse(file->data, file->contentType.toLatin1(), request.header("range"));
    });
}

}  // namespace dev::chat
