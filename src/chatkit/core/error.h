#pragma once
// The error every kit operation throws: what went wrong, with the service's own code,
// message and HTTP status when the service answered.

#include <QMetaType>
#include <QString>

#include <exception>
#include <optional>

namespace chatkit {

class ChatError : public std::exception {
public:
    enum class Kind {
        Api,        // the service answered a REST call with an error body or status
        WebSocket,  // the socket handshake was refused (an error frame, then close)
        Network,    // no answer: connection refused, reset, DNS, TLS
        Timeout,    // no answer within the configured time
        Decode,     // an answer that is not the expected JSON
        Client,     // a call the client cannot make in its state (no user, bad token)
        Cancelled,  // cancelled by the caller (an upload, a disconnect)
    };

    ChatError() = default;
    ChatError(Kind kind, QString message, std::optional<int> code = std::nullopt, int httpStatus = 0);

    Kind kind() const { return m_kind; }
    // The service's error code (16 "does not exist", 17 "not allowed", 40 token expired...).
    std::optional<int> code() const { return m_code; }
    QString message() const { return m_message; }
    // HTTP status of the answer (or the StatusCode of a socket error frame); 0 without one.
    int httpStatus() const { return m_status; }
    bool isWebSocketFailure() const { return m_kind == Kind::WebSocket; }
    // Worth another try later: network trouble, time-outs, rate limits, server errors.
    bool isRetryable() const;

    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind = Kind::Client;
    QString m_message;
    std::optional<int> m_code;
    int m_status = 0;
    QByteArray m_what;
};

}  // namespace chatkit

Q_DECLARE_METATYPE(chatkit::ChatError)
