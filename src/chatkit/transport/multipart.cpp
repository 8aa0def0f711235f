/*
 * Builds a file field's Content-Disposition by percent-encoding the UTF-8 name twice: loosely for
 * the quoted filename and strictly for filename*.
 */
#include "chatkit/transport/multipart.h"

namespace chatkit {

namespace {

QByteArray percentEncode(const QByteArray &utf8, bool (*keep)(char)) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (keep(c)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

// Printable ASCII that may stand inside a quoted string as it is.
bool quotable(char c) {
    // Bytes at or above 0x80 fail one of these tests whether char is signed or not, so they are
    // always encoded.
    return c >= 0x20 && c < 0x7F && c != '"' && c != '%' && c != '\\';
}

// RFC 5987 attr-char: ALPHA / DIGIT / "!#$&+-.^_`|~".
bool attrChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$&+-.^_`|~").contains(c);
}

}  // namespace

QByteArray formDataDisposition(const QString &fieldName, const QString &fileName) {
    const QByteArray utf8 = fileName.toUtf8();
    // Example: "a b.txt" gives filename="a b.txt" and filename*=UTF-8''a%20b.txt, because a space
    // is quotable but not an attr-char.
    return "form-data; name=\"" + percentEncode(fieldName.toUtf8(), quotable) + "\"; filename=\"" +
           percentEncode(utf8, quotable) + "\"; filename*=UTF-8''" + percentEncode(utf8, attrChar);
}

}  // namespace chatkit
