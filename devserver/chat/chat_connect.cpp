// The WebSocket handshake of /connect: api_key, the user token and the connect payload
// from the query, then a first health.check with the connection id and "me"; on failure
// one error frame and a close with 1000, which the SDKs take as final.

#include "chat_error.h"
#include "chat_input.h"
#include "chat_routes.h"
#include "jwt.h"

#include <QTimer>

namespace dev::chat {

namespace {

void refuse(std::unique_ptr<QWebSocket> socket, const ChatError &error) {
    QWebSocket *raw = socket.release();
    raw->sendTextMessage(QString::fromStdString(
        Json{{"error", errorBody(error.code, error.status, QString::fromUtf8(error.what()))}}.dump()));
    raw->close(QWebSocketProtocol::CloseCodeNormal, QString::fromUtf8(error.what()).left(120));
    QObject::connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
    QTimer::singleShot(5000, raw, &QObject::deleteLater);
}

const UserRow &handshake(ChatService &service, const QWebSocket &socket) {
    HttpRequest request;
    request.query = QUrlQuery(socket.requestUrl().query(QUrl::FullyEncoded));
    if (request.queryValue(QStringLiteral("api_key")) != service.context().config.apiKey)
        throw ChatError(code::AccessKey, 401, QStringLiteral("api_key not valid"));
    const QByteArray token = request.queryValue(QStringLiteral("authorization")).toUtf8();
    const jwt::Verified verified = jwt::verify(token, service.context().secret);
    if (!verified.ok())
        throw tokenError(verified.failure);
    const Json payload = Json::parse(request.queryValue(QStringLiteral("json")).toStdString(), nullptr, false);
    if (payload.is_discarded() || !payload.is_object())
        throwInput(QStringLiteral("the json parameter must be a JSON object"));
    const Json details = optObject(payload, "user_details");
    QString userId = optText(payload, "user_id");
    if (userId.isEmpty())
        userId = optText(details, "id");
    if (userId != verified.userId)
        throw ChatError(code::Authentication, 401, QStringLiteral("the token is not for user \"%1\"").arg(userId));
    return service.users().connecting(userId, payload);
}

}  // namespace

void addWebSocket(ChatService &service) {
    service.context().server.webSocket(QStringLiteral("/connect"), [&service](std::unique_ptr<QWebSocket> socket) {
        try {
            const UserRow &user = handshake(service, *socket);
            service.connections().accept(std::move(socket), user);
        } catch (const ChatError &error) {
            refuse(std::move(socket), error);
        } catch (const std::exception &e) {
            qWarning("chat: connect failed: %s", e.what());
            refuse(std::move(socket), ChatError(code::Internal, 500, QStringLiteral("internal error")));
        }
    });
}

}  // namespace dev::chat
