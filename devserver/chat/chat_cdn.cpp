/*
 * Serves stored chat files, optionally resized and limited to one requested byte range, and
 * applies test faults queued in m_faults. serve takes at most one matching fault per GET: a status
 * fault answers at once, while slow, chunked and cut faults only change how a successful response
 * is delivered. faultFromJson builds and checks such a fault from a request body.
 */
#include "chat_cdn.h"

#include "chat_error.h"
#include "chat_input.h"

#include <QRegularExpression>

#include <stdexcept>

namespace dev::chat {

namespace {

// A stored file, or the part a "Range: bytes=" header asks for (206), so that players
// can seek; a range outside the file answers 416.
HttpResponse fileResponse(const QByteArray &data, const QByteArray &contentType, const QByteArray &range) {
    // Worked ranges on a 1000-byte file: "bytes=100-" gives 100-999, "bytes=100-5000" is clamped
    // to 100-999, "bytes=-200" gives 800-999, and "bytes=-0" or "bytes=1000-" give 416.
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
    // An empty file has size 0, so every range it receives is refused.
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

HttpResponse Cdn::serve(const HttpRequest &request) {
    const std::optional<CdnFault> fault = takeFault(request);
    // A status fault answers before the file lookup, so it applies even to unknown ids.
    if (fault && fault->kind == CdnFault::Kind::Status)
        return HttpResponse::text(fault->status, "injected failure");
    const QString id = request.captures.value(0);
    const auto file = m_files.file(id);
    if (!file)
        return HttpResponse::text(404, "not found");
    QByteArray contentType = file->contentType.toLatin1();
    QByteArray data = file->data;
    try {
        // When the resizer returns nothing the stored bytes are served unchanged; it may also
        // replace contentType.
        if (const auto resize = readResizeQuery(request.query))
            data = m_resizer.resized(id, data, *resize, &contentType).value_or(data);
    } catch (const std::invalid_argument &e) {
        // Bad resize parameters surface as invalid_argument and become a 400 with its message.
        return HttpResponse::text(400, e.what());
    }
    HttpResponse response = fileResponse(data, contentType, request.header("range"));
    // The fault is consumed even when the answer is 404 or 416, but its delivery settings only
    // apply to 2xx responses.
    if (fault && response.status / 100 == 2) {
        response.delivery = fault->delivery;
        if (fault->kind == CdnFault::Kind::Cut && response.delivery.cutAfterBytes < 0)
            response.delivery.cutAfterBytes = response.body.size() / 2;
    }
    return response;
}

std::optional<CdnFault> Cdn::takeFault(const HttpRequest &request) {
    if (request.method != "GET")
        return std::nullopt;  // a player's HEAD before its GET leaves the fault to the GET
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        // An empty target matches any path, otherwise a substring does; the first match in queue
        // order wins.
        if (!it->target.isEmpty() && !request.path.contains(it->target))
            continue;
        CdnFault taken = *it;
        // Each use counts down remaining and removes the fault at zero.
        if (--it->remaining <= 0)
            m_faults.erase(it);
        return taken;
    }
    return std::nullopt;
}

CdnFault Cdn::faultFromJson(const Json &body) {
    static const QStringList kinds{QStringLiteral("status"), QStringLiteral("slow"), QStringLiteral("chunked"),
                                   QStringLiteral("cut")};
    const qsizetype kind = kinds.indexOf(optText(body, "kind"));
    if (kind < 0)
        throwInput(QStringLiteral("kind must be \"status\", \"slow\", \"chunked\" or \"cut\""));
    CdnFault fault;
    // The list index is cast straight to CdnFault::Kind, so this list's order is the order of the
    // kinds.
    fault.kind = CdnFault::Kind(kind);
    fault.target = optText(body, "file");
    fault.remaining = int(optInt(body, "count").value_or(1));
    // status defaults to 500 and is checked for every kind, not only status faults.
    fault.status = int(optInt(body, "status").value_or(500));
    if (fault.status < 500 || fault.status > 599)
        throwInput(QStringLiteral("status must be a 5xx status"));
    if (fault.remaining < 1)
        throwInput(QStringLiteral("count must be positive"));
    Delivery &d = fault.delivery;
    switch (fault.kind) {
    case CdnFault::Kind::Slow:
        d.pieceBytes = optInt(body, "piece_bytes").value_or(16 * 1024);
        d.pauseMs = int(optInt(body, "pause_ms").value_or(100));
        break;
    case CdnFault::Kind::Chunked:
        d.chunked = true;
        d.pieceBytes = optInt(body, "piece_bytes").value_or(16 * 1024);
        break;
    case CdnFault::Kind::Cut:
        d.cutAfterBytes = optInt(body, "after_bytes").value_or(-1);
        break;
    case CdnFault::Kind::Status:
        break;
    }
    // A zero piece size is refused only for slow faults; chunked accepts it.
    if (d.pieceBytes < 0 || d.pauseMs < 0 || (fault.kind == CdnFault::Kind::Slow && d.pieceBytes == 0))
        throwInput(QStringLiteral("piece_bytes must be positive and pause_ms not negative"));
    return fault;
}

}  // namespace dev::chat
