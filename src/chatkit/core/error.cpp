#include "chatkit/core/error.h"

namespace chatkit {

ChatError::ChatError(Kind kind, QString message, std::optional<int> code, int httpStatus)
    : m_kind(kind), m_message(std::move(message)), m_code(code), m_status(httpStatus) {
    // With a code the text reads "chat error <code>: <message>", otherwise just the message. It is
    // stored as UTF-8 so that what() can return a pointer that stays valid.
    m_what = (m_code ? QStringLiteral("chat error %1: %2").arg(*m_code).arg(m_message) : m_message).toUtf8();
}

bool ChatError::isRetryable() const {
    switch (m_kind) {
    case Kind::Network:
    case Kind::Timeout:
        return true;
    case Kind::Api:
        // Api errors are retryable on HTTP 5xx, 429 or 408, or on one of the listed service codes;
        // all other kinds are not.
        return m_status >= 500 || m_status == 429 || m_status == 408 ||
               (m_code && (*m_code == -1 || *m_code == 9 || *m_code == 23 || *m_code == 60));
    default:
        return false;
    }
}

}  // namespace chatkit
