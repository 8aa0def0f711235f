// The devserver's reading of a request past the HTTP library: the query (form-encoded
// values and lists), form bodies and multipart uploads.
// Input: the request target ("/path?query") on the first line, the Content-Type on the
// second, the body after.

#include "http.h"
#include "support/fuzz_input.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype firstEnd = input.indexOf('\n');
    const qsizetype secondEnd = firstEnd < 0 ? -1 : input.indexOf('\n', firstEnd + 1);
    const QByteArray target = firstEnd < 0 ? input : input.left(firstEnd);
    dev::HttpRequest request;
    request.method = "POST";
    const QUrl url = QUrl::fromEncoded(target);
    request.path = url.path();
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    if (firstEnd >= 0)
        request.headers.insert("content-type", input.mid(firstEnd + 1, secondEnd < 0 ? -1 : secondEnd - firstEnd - 1));
    if (secondEnd >= 0)
        request.body = input.mid(secondEnd + 1);

    for (const auto &[key, value] : request.query.queryItems(QUrl::FullyEncoded)) {
        request.queryValue(key);
        request.queryList(key);
    }
    QList<dev::MultipartPart> parts;
    dev::parseMultipart(request, parts);
    dev::parseForm(request.body);
    return 0;
}
