/*
 * Implements the chat REST front: each Api::route authenticates the caller, parses the body, runs
 * the handler on a Call and stamps a duration on its object result, while raw routes skip all of
 * that.
 */
#include "chat_api.h"

#include "chat_error.h"
#include "chat_input.h"
#include "jwt.h"

#include <QElapsedTimer>

namespace dev::chat {

bool Call::queryFlag(const char *key) const {
    const QString value = query(key).toLower();
    // Only "true" or "1", in any case, count as set; anything else, including a missing key, is
    // false.
    return value == QLatin1String("true") || value == QLatin1String("1");
}

Json Call::payload() const {
    if (!request.hasQuery(QStringLiteral("payload")))
        return Json::object();
    // Parsing without exceptions marks bad JSON as discarded, which is then reported as an input
    // error like a non-object value.
    const Json value = Json::parse(query("payload").toStdString(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        throwInput(QStringLiteral("the payload parameter must be a JSON object"));
    return value;
}

Connection *Call::connection(ChatService &service, bool needed) const {
    if (!needed)
        return nullptr;
    const QString id = query("connection_id");
    // No connection_id means no connection rather than an error.
    if (id.isEmpty())
        return nullptr;
    return service.connections().own(user, id);
}

std::string duration(qint64 nanoseconds) {
    // For example 1234567 ns gives "1.23ms", always with two decimals.
    return QStringLiteral("%1ms").arg(double(nanoseconds) / 1e6, 0, 'f', 2).toStdString();
}

ChatError tokenError(jwt::Failure failure) {
    // Failures without their own case keep the generic authentication code; every result is a 401.
    int errorCode = code::Authentication;
    switch (failure) {
    case jwt::Failure::Signature: errorCode = code::TokenSignature; break;
    case jwt::Failure::Expired: errorCode = code::TokenExpired; break;
    case jwt::Failure::NotYetValid: errorCode = code::TokenNotValidYet; break;
    case jwt::Failure::IssuedLater: errorCode = code::TokenIssuedLater; break;
    default: break;
    }
    return ChatError(errorCode, 401, QStringLiteral("JWTAuth error: %1").arg(QLatin1String(jwt::describe(failure))));
}

Api::Api(ChatService &service) : m_service(service) {}

const QStringList &Api::prefixes() {
    static const QStringList list = {
        QStringLiteral("/channels"), QStringLiteral("/users"), QStringLiteral("/messages"), QStringLiteral("/search"),
        QStringLiteral("/moderation"), QStringLiteral("/devices"), QStringLiteral("/members"), QStringLiteral("/sync"),
        QStringLiteral("/unread"), QStringLiteral("/uploads"), QStringLiteral("/connect"), QStringLiteral("/app")};
    return list;
}

bool Api::ownsPath(const QString &path) {
    // A prefix matches the whole path or up to a segment boundary: "/channels/x" belongs here,
    // "/channelsx" does not.
    for (const QString &prefix : prefixes())
        if (path == prefix || path.startsWith(prefix + QLatin1Char('/')))
            return true;
    return false;
}

const UserRow &Api::authenticate(const HttpRequest &request) const {
    // Checks run in order: api_key, anonymous auth type, token, user_id claim, then user lookup,
    // so the first failing one decides the error.
    if (request.queryValue(QStringLiteral("api_key")) != m_service.context().config.apiKey)
        throw ChatError(code::AccessKey, 401, QStringLiteral("api_key not valid"));
    if (request.header("stream-auth-type").toLower() == "anonymous")
        throw ChatError(code::Authentication, 401, QStringLiteral("anonymous users are not allowed"));
    QByteArray token = request.header("authorization").trimmed();
    // The "Bearer " prefix is optional; a bare token is accepted as is.
    if (token.startsWith("Bearer "))
        token = token.mid(7).trimmed();
    const jwt::Verified verified = jwt::verify(token, m_service.context().secret);
    if (!verified.ok())
        throw tokenError(verified.failure);
    const QString claimed = request.queryValue(QStringLiteral("user_id"));
    // An absent user_id is allowed; a present one must equal the token's user.
    if (!claimed.isEmpty() && claimed != verified.userId)
        throw ChatError(code::Authentication, 401, QStringLiteral("user_id does not match the user of the token"));
    const UserRow *user = m_service.users().find(verified.userId);
    if (!user)
        throw ChatError(code::NotFound, 404, QStringLiteral("user %1 does not exist").arg(verified.userId));
    return *user;
}

void Api::route(const QByteArray &method, const QString &pattern, Handler handler) {
    const int okStatus = (method == "POST" || method == "PUT") ? 201 : 200;
    // The lambda holds this, so the Api must outlive the server's routes.
    m_service.context().server.route(method, pattern, [this, handler = std::move(handler), okStatus](const HttpRequest &request) {
        QElapsedTimer timer;
        timer.start();
        try {
            const UserRow &user = authenticate(request);
            Call call{request, user, Json::object()};
            // Multipart bodies are left unparsed and the handler sees an empty object body.
            if (!request.contentType().startsWith("multipart/"))
                call.body = objectBody(request.body);
            Json result = handler(call);
            // Non-object results become {} so the duration key can always be added.
            if (!result.is_object())
                result = Json::object();
            appendKey(result, "duration", duration(timer.nsecsElapsed()));
            return HttpResponse::json(okStatus, result);
        } catch (const ChatError &error) {
            return errorResponse(error);
        } catch (const std::exception &e) {
            // Other exceptions are logged with method and path and answered as a generic 500 so no
            // internal detail reaches the client.
            qWarning("chat: %s %s failed: %s", request.method.constData(), qPrintable(request.path), e.what());
            return errorResponse(ChatError(code::Internal, 500, QStringLiteral("internal error")));
        }
    });
}

void Api::raw(const QByteArray &method, const QString &pattern, const std::function<HttpResponse(const HttpRequest &)> &handler) {
    m_service.context().server.route(method, pattern, handler);
}

}  // namespace dev::chat
