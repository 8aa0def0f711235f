/*
 * Parses a request head already held in memory into a RequestHead, or into a refusal that carries
 * a status and a reason. parseRequestHead splits the head into lines, checks the request line
 * (method, target, version), then each header line, and then derives the body framing and
 * connection flags from the collected headers. The first problem found decides the refusal, and no
 * later check runs. The helpers above it do the token, control-character and comma-list tests that
 * the header checks share.
 */
#include "http_head.h"

#include <QUrl>

#include <algorithm>

namespace dev {

namespace {

// Accepts letters, digits and the fifteen symbols HTTP allows in a token; a space, a colon, a
// control byte or any byte of 0x80 and up is rejected.
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Flags bytes below 0x20 and DEL. The cast makes bytes of 0x80 and up compare as large rather than
// negative, so UTF-8 passes. A tab is allowed only when `tabAllowed` is set, as it is for header
// values.
bool hasControlChars(QByteArrayView text, bool tabAllowed) {
    return std::any_of(text.begin(), text.end(), [tabAllowed](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && !(tabAllowed && c == '\t')) || u == 0x7f;
    });
}

// Matches comma-separated items after trimming them, ignoring case, so "keep-alive, Upgrade" has
// "upgrade". An empty list splits into one empty item, which never matches.
bool listHas(const QByteArray &list, QByteArrayView token) {
    for (const QByteArray &item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Only the status and reason are set; every other field keeps its default.
RequestHead refused(int status, const QString &reason) {
    RequestHead head;
    head.refusal = status;
    head.reason = reason;
    return head;
}

}  // namespace

RequestHead parseRequestHead(const QByteArray &head, const HttpLimits &limits) {
    // Dropping a trailing CR lets both CRLF and bare LF line ends through.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);

    // Request line: method, target, version, one blank between each.
    const QList<QByteArray> parts = lines.first().split(' ');
    // A single-space split makes doubled blanks fail: "GET  / HTTP/1.1" gives four parts and gets
    // 400.
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty())
        return refused(400, QStringLiteral("malformed request line"));
    const QByteArray &version = parts[2];
    // "HTTP/2.0" is a version this server does not speak and gets 505; "HTP/1.1" is not a version
    // at all and gets 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        if (version.startsWith("HTTP/"))
            return refused(505, QStringLiteral("only HTTP/1.0 and HTTP/1.1 are spoken here"));
        return refused(400, QStringLiteral("malformed request line"));
    }
    const QByteArray &target = parts[1];
    if (hasControlChars(target, false) || !(target.startsWith('/') || target.startsWith("http://")))
        return refused(400, QStringLiteral("malformed request target"));
    const QUrl url = QUrl::fromEncoded(target);
    if (!url.isValid())
        return refused(400, QStringLiteral("malformed request target"));

    RequestHead out;
    out.request.method = parts[0].toUpper();
    out.request.path = url.path();
    out.request.query = QUrlQuery(url);
    // Counts every line after the request line, before any of them is parsed.
    if (lines.size() - 1 > limits.maxHeaderCount)
        return refused(431, QStringLiteral("more than %1 header lines").arg(limits.maxHeaderCount));
    QByteArray contentLength;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (line.startsWith(' ') || line.startsWith('\t'))
            return refused(400, QStringLiteral("folded header lines are not accepted"));
        // A colon at index -1 (none) or 0 (empty name) is refused, and so is "Host :" because the
        // space makes the name not a token.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            return refused(400, QStringLiteral("malformed header line"));
        // Lowercased names let header("content-length") find the header whatever case the client
        // used.
        const QByteArray name = line.first(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (hasControlChars(value, true))
            return refused(400, QStringLiteral("control characters in header \"%1\"").arg(QString::fromLatin1(name)));
        // A repeated Content-Length passes only when it repeats the same value. The null default
        // marks that none has been seen yet.
        if (name == "content-length") {
            if (!contentLength.isNull() && contentLength != value)
                return refused(400, QStringLiteral("conflicting content lengths"));
            contentLength = value;
        }
        out.request.headers.insert(name, value);
    }

    if (!contentLength.isNull()) {
        // Up to 18 ASCII digits always fit in qint64, so signs, blanks and overflowing values fail
        // here before conversion. "0042" reads as 42.
        bool ok = contentLength.size() <= 18
                  && std::all_of(contentLength.begin(), contentLength.end(), [](char c) { return c >= '0' && c <= '9'; });
        out.contentLength = ok ? contentLength.toLongLong(&ok) : 0;
        if (!ok)
            return refused(400, QStringLiteral("malformed content length"));
    }
    const QByteArray coding = out.request.header("transfer-encoding");
    if (!coding.isEmpty()) {
        // Only plain "chunked", in any case, is accepted; "gzip, chunked" gets 501.
        if (coding.compare("chunked", Qt::CaseInsensitive) != 0)
            return refused(501, QStringLiteral("transfer coding \"%1\" is not supported").arg(QString::fromLatin1(coding)));
        // A body cannot be framed both by a length and by chunks, so a request naming both is
        // refused.
        if (!contentLength.isNull())
            return refused(400, QStringLiteral("both a content length and chunked transfer coding"));
        out.chunked = true;
    }
    const QByteArray connection = out.request.header("connection");
    // HTTP/1.1 stays open unless Connection lists "close"; HTTP/1.0 stays open only when it lists
    // "keep-alive".
    out.keepAlive = version == "HTTP/1.1" ? !listHas(connection, "close") : listHas(connection, "keep-alive");
    out.expectContinue = out.request.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
    out.webSocket = out.request.method == "GET" && listHas(connection, "upgrade")
                    && out.request.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    return out;
}

}  // namespace dev
