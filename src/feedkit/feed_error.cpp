/*
 * Builds the FeedError values the client throws: each holds the HTTP status, service code,
 * exception name and detail, formatted once into the text that what() returns.
 */
#include "feed_error.h"

namespace feedkit {

FeedError::FeedError(int status, int code, QString exception, QString detail)
    : m_status(status), m_code(code), m_exception(std::move(exception)), m_detail(std::move(detail)) {
    // Formatted once here so what() can return a pointer that lives as long as the error, e.g.
    // "NetworkError (code -1, HTTP 0): timed out".
    m_what = QStringLiteral("%1 (code %2, HTTP %3): %4").arg(m_exception).arg(m_code).arg(m_status).arg(m_detail).toStdString();
}

FeedError FeedError::network(const QString &detail) {
    return FeedError(0, -1, QStringLiteral("NetworkError"), detail);
}

FeedError FeedError::badResponse(const QString &detail) {
    return FeedError(0, -1, QStringLiteral("InvalidResponse"), detail);
}

FeedError FeedError::noUser() {
    return FeedError(0, -1, QStringLiteral("MissingUserException"), QStringLiteral("no user is set on the feed client"));
}

}  // namespace feedkit
