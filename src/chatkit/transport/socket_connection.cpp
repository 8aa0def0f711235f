/*
 * Moves one socket through the phases Idle, Opening, Open and Closed. open() sends the credentials
 * and user in the URL query and waits for handshakeFinished. finishHandshake emits that signal
 * once the first frame is judged, the socket closes or the connect timer fires. While Open, every
 * frame restarts the ping and health timers. Each handler checks the phase first, so events after
 * a close or a finished handshake do nothing.
 */
#include "chatkit/transport/socket_connection.h"

#include "chatkit/core/ids.h"
#include "chatkit/core/log.h"
#include "chatkit/transport/api_client.h"
#include "chatkit/wire/decoder.h"

#include <QCoroSignal>

namespace chatkit {

SocketConnection::SocketConnection(SocketSettings settings, Decoder &decoder, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_decoder(decoder) {
    // Each connection gets its own client id, the user id and a random UUID joined by "--", which
    // every ping carries.
    m_clientId = m_settings.userId + QStringLiteral("--") + randomUuid();
    m_pingTimer.setSingleShot(true);
    m_healthTimer.setSingleShot(true);
    m_connectTimer.setSingleShot(true);
    connect(&m_pingTimer, &QTimer::timeout, this, &SocketConnection::sendPing);
    connect(&m_healthTimer, &QTimer::timeout, this, &SocketConnection::onSilent);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        m_handshakeError = ChatError(ChatError::Kind::Timeout,
                                     QStringLiteral("the chat service did not accept the connection in time"));
        // Closed is set before the abort so that a disconnected signal raised by the abort meets a
        // closed phase and does not finish the handshake a second time.
        m_phase = Phase::Closed;
        m_socket.abort();
        finishHandshake();
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &SocketConnection::onText);
    connect(&m_socket, &QWebSocket::disconnected, this, &SocketConnection::onDisconnected);
}

SocketConnection::~SocketConnection() {
    m_phase = Phase::Closed;
    // Cutting the socket's connections first keeps the abort from calling onDisconnected on an
    // object being destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
}

QUrl SocketConnection::socketUrl(const QUrl &restBase) {
    QUrl url = restBase;
    url.setScheme(restBase.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    if (url.port() == 3030)
        url.setPort(8800);
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/connect"));
    return url;
}

QCoro::Task<Event> SocketConnection::open() {
    Json payload = Json::object();
    payload["user_id"] = m_settings.userId.toStdString();
    payload["user_details"] = m_settings.userDetails;
    payload["server_determines_connection_id"] = true;
    payload["client_request_id"] = randomUuid().toStdString();
    QUrl url = socketUrl(m_settings.baseUrl);
    // Every value is fully percent-encoded, so the payload's braces, quotes and commas arrive
    // intact inside the query.
    const auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    url.setQuery(QStringLiteral("json=%1&api_key=%2&authorization=%3&stream-auth-type=jwt&X-Stream-Client=%4")
                     .arg(enc(QString::fromStdString(payload.dump())), enc(m_settings.apiKey),
                          enc(m_settings.token), enc(ApiClient::clientIdentifier())),
                 QUrl::StrictMode);
    m_phase = Phase::Opening;
    if (m_settings.connectTimeout.count() > 0)
        m_connectTimer.start(m_settings.connectTimeout);
    qCInfo(*m_settings.log) << "opening the chat socket for" << m_settings.userId;
    m_socket.open(url);
    co_await qCoro(this, &SocketConnection::handshakeFinished);
    // Every path into finishHandshake sets either the error or the first event, so one of the two
    // is present here.
    if (m_handshakeError)
        throw *m_handshakeError;
    co_return *m_firstEvent;
}

void SocketConnection::close() {
    if (m_phase == Phase::Closed)
        return;
    // With the phase already Closed, the disconnected signal after this close meets the guard in
    // onDisconnected, which is how close avoids emitting dropped.
    m_phase = Phase::Closed;
    m_pingTimer.stop();
    m_healthTimer.stop();
    m_connectTimer.stop();
    m_socket.close(QWebSocketProtocol::CloseCodeNormal,
                   QStringLiteral("Manually closed connection by calling client.disconnect()"));
}

// Resumes the coroutine waiting in open(); callers touch nothing of this object after it
// (the owner deletes connections later, never inside their own signals).
void SocketConnection::finishHandshake() {
    m_connectTimer.stop();
    if (m_handshakeError) {
        m_phase = Phase::Closed;
    } else {
        m_phase = Phase::Open;
        m_pingTimer.start(m_settings.pingInterval);
        m_healthTimer.start(m_settings.healthTimeout);
    }
    emit handshakeFinished();
}

void SocketConnection::onText(const QString &text) {
    const QByteArray frame = text.toUtf8();
    if (m_phase == Phase::Opening) {
        // Only an error frame or a health check with a connection id ends the opening; any other
        // frame, readable or not, is ignored.
        try {
            SocketFrame first = m_decoder.frame(frame);
            if (first.error) {
                m_handshakeError = ChatError(ChatError::Kind::WebSocket,
                                             first.error->message.isEmpty() ? QStringLiteral("connection refused")
                                                                            : first.error->message,
                                             first.error->code, first.error->statusCode);
            } else if (first.event && first.event->type == QLatin1String("health.check") &&
                       !first.event->connectionId.isEmpty()) {
                m_firstEvent = std::move(first.event);
            } else {
                // Not the greeting (it may have been lost on the way): wait for it, or
                // for the connect time-out, rather than take this as a refusal.
                qCDebug(*m_settings.log) << "a socket frame before the first health check was ignored";
                return;
            }
        } catch (const ChatError &e) {
            qCDebug(*m_settings.log) << "an unreadable socket frame before the first health check:" << e.message();
            return;
        }
        if (m_handshakeError) {
            // The phase is Closed before the abort, so the resulting disconnected signal is
            // ignored and the caller gets the service's refusal rather than a network error.
            m_phase = Phase::Closed;
            m_socket.abort();
        }
        finishHandshake();  // last: the awaiting coroutine resumes inside it
        return;
    }
    if (m_phase != Phase::Open)
        return;
    // Any frame counts as a sign of life. healthTimeout of silence drops the socket, and a ping
    // goes out only after pingInterval with nothing received.
    m_healthTimer.start(m_settings.healthTimeout);
    m_pingTimer.start(m_settings.pingInterval);
    emit frameReceived(frame);
}

void SocketConnection::sendPing() {
    if (m_phase != Phase::Open)
        return;
    const Json ping = Json::array({Json{{"type", "health.check"}, {"client_id", m_clientId.toStdString()}}});
    m_socket.sendTextMessage(QString::fromStdString(ping.dump()));
    // Restarting after each send repeats the ping every interval for as long as nothing arrives.
    m_pingTimer.start(m_settings.pingInterval);
}

void SocketConnection::onSilent() {
    if (m_phase != Phase::Open)
        return;
    qCWarning(*m_settings.log) << "the chat socket went silent";
    // Closed comes before the abort so that onDisconnected ignores the resulting signal; dropped
    // is emitted here instead, with 1006.
    m_phase = Phase::Closed;
    m_pingTimer.stop();
    m_socket.abort();
    emit dropped(QWebSocketProtocol::CloseCodeAbnormalDisconnection);
}

void SocketConnection::onDisconnected() {
    if (m_phase == Phase::Opening) {
        // A close while opening fails the handshake with a Network error carrying the socket's
        // error text, or "the socket closed" when that text is empty.
        m_handshakeError = ChatError(ChatError::Kind::Network,
                                     m_socket.errorString().isEmpty() ? QStringLiteral("the socket closed")
                                                                      : m_socket.errorString());
        finishHandshake();
        return;
    }
    if (m_phase != Phase::Open)
        return;
    m_phase = Phase::Closed;
    m_pingTimer.stop();
    m_healthTimer.stop();
    const int code = m_socket.closeCode();
    qCInfo(*m_settings.log) << "the chat socket closed with" << code;
    emit dropped(code);
}

}  // namespace chatkit
