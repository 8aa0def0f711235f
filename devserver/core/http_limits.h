#pragma once
// What the devserver accepts from one client before it refuses: sizes of a request's
// parts, how long it may take, and how many connections it keeps open at once.

#include <QtGlobal>

namespace dev {

struct HttpLimits {
    // Large: chat queries travel in the query string, e.g. a filter naming thousands of ids.
    qint64 maxRequestLineBytes = 256 * 1024;  // over it: 414
    qint64 maxHeaderBytes = 64 * 1024;      // all header lines together; over it: 431
    qint64 maxHeaderCount = 100;            // over it: 431
    qint64 maxBodyBytes = 64LL * 1024 * 1024;  // over it: 413, told before the body is read
    // A request's head must arrive within this after its first byte, and its body within
    // this plus the time the body takes at minBodyBytesPerSecond; otherwise 408.
    qint64 requestTimeoutMs = 10000;
    qint64 minBodyBytesPerSecond = 64 * 1024;
    // A connection with no request under way is closed after this (keep-alive clients
    // open a new one when they need it).
    qint64 idleTimeoutMs = 60000;
    // Open HTTP connections at once; at the limit the one idle longest makes room.
    qint64 maxConnections = 4096;
    // A WebSocket frame or message larger than this closes the socket with 1009.
    qint64 maxWebSocketMessageBytes = 1024 * 1024;
};

}  // namespace dev
