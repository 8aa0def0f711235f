#pragma once
// One WebSocket connection to the chat service: opens /connect with the user, waits for
// the first frame (a health check, or an error frame that refuses the user), then keeps
// the socket alive with health checks and notices when it goes silent. A connection is
// used once; reconnecting makes a new one.

#include "chatkit/core/custom_data.h"
#include "chatkit/core/error.h"
#include "chatkit/core/log.h"
#include "chatkit/wire/responses.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <optional>

namespace chatkit {

class Decoder;

struct SocketSettings {
    QUrl baseUrl;  // the REST base; the socket address is derived from it
    QString apiKey;
    QString token;
    QString userId;
    Json userDetails;  // the user object given to connect (custom fields at top level)
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds pingInterval{25000};  // a client health check after this silence
    std::chrono::milliseconds healthTimeout{35000};  // no frame for this long: unhealthy
    const QLoggingCategory *log = &lcChat();  // the owning client's category
};

class SocketConnection : public QObject {
    Q_OBJECT
public:
    SocketConnection(SocketSettings settings, Decoder &decoder, QObject *parent = nullptr);
    ~SocketConnection() override;

    // The socket address for a REST base: http→ws, https→wss, port 3030→8800, + "/connect".
    static QUrl socketUrl(const QUrl &restBase);

    // Opens the socket and returns the first health check (with "me"). Throws
    // ChatError(WebSocket) with the service's code when it refuses the user, Timeout when
    // nothing arrives within the connect time-out, Network when the socket fails.
    QCoro::Task<Event> open();
    // Closes with 1000 (a client's own close); emits nothing.
    void close();

signals:
    // A frame after the handshake (raw JSON text, for the client's decoder).
    void frameReceived(const QByteArray &frame);
    // The socket closed or went silent after the handshake. `code` is the close code
    // (1006 when it failed or went silent).
    void dropped(int code);

private:
    void onText(const QString &text);
    void onDisconnected();
    void onSilent();
    void sendPing();
    void finishHandshake();

    enum class Phase { Idle, Opening, Open, Closed };

    SocketSettings m_settings;
    Decoder &m_decoder;
    QWebSocket m_socket;
    QTimer m_pingTimer;
    QTimer m_healthTimer;
    QTimer m_connectTimer;
    Phase m_phase = Phase::Idle;
    QString m_clientId;
    std::optional<Event> m_firstEvent;
    std::optional<ChatError> m_handshakeError;

signals:
    void handshakeFinished();
};

}  // namespace chatkit
