#pragma once
// Reading an HTTP/1.1 request head within HttpLimits: what it asks for, or the status and
// reason it is refused with. No I/O here (HttpConnection does that).

#include "http.h"
#include "http_limits.h"

#include <QByteArray>
#include <QString>

namespace dev {

// A request head parsed, or the status and reason it is refused with.
struct RequestHead {
    int refusal = 0;  // 0: accepted
    QString reason;
    HttpRequest request;
    bool keepAlive = true;
    qint64 contentLength = 0;
    bool chunked = false;
    bool expectContinue = false;
    bool webSocket = false;
};
// Reads the request line and header lines (without the blank line that ends them).
RequestHead parseRequestHead(const QByteArray &head, const HttpLimits &limits);

}  // namespace dev
