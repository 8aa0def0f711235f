/*
 * Helpers behind the plain request and response values. They decode query and form components the
 * way form encoding sends them, build a response's status line and headers, and make JSON, byte
 * and text responses. appendKey grows an ordered JSON object by moving values rather than copying
 * them. parseMultipart and parseForm split multipart/form-data and urlencoded bodies into parts or
 * key-value pairs.
 */
#include "http.h"

#include "json_writer.h"

#include <QRegularExpression>
#include <QUrl>

namespace dev {

namespace {
// '+' becomes a blank before percent-decoding, so a literal plus must arrive as %2B. Example:
// "a+b%2Bc" decodes to "a b+c".
QString decodeComponent(QString value) {
    value.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(value.toUtf8());
}


// Any status not listed still gets a reason phrase, "Status", so the status line stays well
// formed.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}
}  // namespace

// With chunked, no Content-Length is sent; otherwise the length is the body's size even when the
// caller sends only the head. Example: a 404 with a 9-byte body starts "HTTP/1.1 404 Not Found"
// and carries "Content-Length: 9".
QByteArray responseHead(const HttpResponse &response, bool chunked, bool close) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

QString HttpRequest::queryValue(const QString &key) const {
    // The raw, still-encoded value is taken so decodeComponent can read '+' as a blank.
    return decodeComponent(query.queryItemValue(key, QUrl::FullyEncoded));
}

QStringList HttpRequest::queryList(const QString &key) const {
    // Keys are compared decoded: clients send "k[]" as is or percent-encoded ("k%5B%5D").
    const QString bracketed = key + QStringLiteral("[]");
    QStringList out;
    // Example: "tags=a,b&tags%5B%5D=c" gives a, b from the plain key split on commas and c from
    // the bracketed key. Bracketed values are never split, and empty comma pieces are dropped.
    for (const auto &[rawKey, rawValue] : query.queryItems(QUrl::FullyEncoded)) {
        const QString name = decodeComponent(rawKey);
        const QString value = decodeComponent(rawValue);
        if (name == bracketed)
            out << value;
        else if (name == key)
            out << value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return out;
}

Json objectWithRoom(size_t keys) {
    // reserve sets the vector's room up front, so adding up to `keys` entries causes no
    // reallocation and no deep copy.
    Json out = Json::object();
    out.get_ref<Json::object_t &>().reserve(keys);
    return out;
}

void appendKey(Json &object, const std::string &key, Json value) {
    auto &entries = object.get_ref<Json::object_t &>();
    // When the vector is full, the values move into an object with room for 2n+1 keys before the
    // new key is added. Example: 3 keys at capacity 3 move into room for 7, so the next four
    // appends copy nothing.
    if (entries.size() == entries.capacity()) {
        Json roomier = objectWithRoom(entries.size() * 2 + 1);
        for (auto &[k, v] : entries)
            roomier[k] = std::move(v);
        object = std::move(roomier);
    }
    object[key] = std::move(value);
}

HttpResponse HttpResponse::json(int status, const Json &body) {
    HttpResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(serializeJson(body));
    return r;
}

HttpResponse HttpResponse::bytes(int status, QByteArray body, QByteArray contentType) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body) {
    return bytes(status, body, "text/plain; charset=utf-8");
}

bool parseMultipart(const HttpRequest &request, QList<MultipartPart> &parts) {
    // The boundary may be quoted or bare and ends at a quote or ';'.
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryRe.match(QString::fromLatin1(request.contentType()));
    if (!match.hasMatch())
        return false;
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    const QByteArray &body = request.body;
    // Anything before the first delimiter, a preamble, is skipped.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return false;
    while (true) {
        pos += delimiter.size();
        // "--" right after a delimiter closes the body. Parts already appended stay in the
        // caller's list even when a later check returns false.
        if (body.mid(pos, 2) == "--")
            return true;  // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return false;
        // A part's data ends at the CRLF that precedes the next delimiter; that CRLF is not part
        // of the data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            return false;
        MultipartPart part;
        // Header lines are split on '\n' and trimmed, which drops the CR. Lines without ':' are
        // ignored, and names are compared in lower case.
        for (const QByteArray &line : body.mid(pos, headerEnd - pos).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-type") {
                part.contentType = value;
            } else if (name == "content-disposition") {
                // name= must start the value or follow ';', so "filename=" is never taken as the
                // field name.
                static const QRegularExpression nameRe(QStringLiteral("(?:^|;)\\s*name=\"([^\"]*)\""));
                static const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
                const QString text = QString::fromUtf8(value);
                if (auto m = nameRe.match(text); m.hasMatch())
                    part.name = m.captured(1);
                if (auto m = fileRe.match(text); m.hasMatch())
                    part.fileName = m.captured(1);
            }
        }
        part.data = body.mid(headerEnd + 4, next - headerEnd - 4);
        parts.append(std::move(part));
        // pos lands on the next delimiter itself, whose size the loop adds first.
        pos = next + 2;
    }
}

// A pair without '=' gives its key an empty value, empty pairs from "&&" are skipped, and a
// repeated key keeps its last value.
QHash<QString, QString> parseForm(const QByteArray &body) {
    QHash<QString, QString> out;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QString key = decodeComponent(QString::fromLatin1(eq < 0 ? pair : pair.left(eq)));
        const QString value = eq < 0 ? QString() : decodeComponent(QString::fromLatin1(pair.mid(eq + 1)));
        out.insert(key, value);
    }
    return out;
}

}  // namespace dev
