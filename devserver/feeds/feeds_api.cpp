/*
 * Wraps each feed handler so that a call is authenticated (api key, then signed user token), run,
 * and answered with an elapsed "duration" key. Any FeedsError from authentication or from the
 * handler becomes the service's error body, timed by the same clock. The Call helpers throw input
 * errors, so handlers can use them for validation. The constructor shapes the server's own errors
 * under the prefix in the same way.
 */
#include "feeds_api.h"

#include "jwt.h"

#include <QElapsedTimer>

namespace dev::feeds {

namespace {

const QString kPrefix = QStringLiteral("/api/v1.0/");

// E.g. 1234567 ns becomes "1.23ms".
std::string duration(qint64 nanos) {
    return QStringLiteral("%1ms").arg(static_cast<double>(nanos) / 1e6, 0, 'f', 2).toStdString();
}

}  // namespace

Json Call::jsonBody() const {
    // With exceptions off, malformed text yields a discarded value, so bad JSON and a non-object
    // such as an array give the same error.
    auto body = Json::parse(request.body.toStdString(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw FeedsError::input(QStringLiteral("the request body must be a JSON object"));
    return body;
}

int Call::intQuery(const QString &key, int fallback, int min, int max) const {
    if (!request.hasQuery(key))
        return fallback;
    bool ok = false;
    const int value = request.queryValue(key).toInt(&ok);
    // toInt fails on empty or fractional text such as "1.5"; the fallback itself is never
    // range-checked.
    if (!ok || value < min || value > max)
        throw FeedsError::input(QStringLiteral("%1 must be a whole number from %2 to %3").arg(key).arg(min).arg(max));
    return value;
}

bool Call::boolQuery(const QString &key) const {
    const QString value = request.queryValue(key).toLower();
    // Case-insensitive; an absent key or any other text, such as "yes", is false.
    return value == QLatin1String("true") || value == QLatin1String("1");
}

Api::Api(Context &context) : m_ctx(context) {
    m_ctx.server.setErrorShaper(kPrefix.chopped(1), [](int status, const QString &message) {
        // 404 maps to code 16, 5xx to -1, and anything else to 4.
        const int code = status == 404 ? 16 : status >= 500 ? -1 : 4;
        const char *exception = status == 404 ? "DoesNotExistException" : "InputException";
        return errorResponse({status, code, exception, message});
    });
}

QString Api::baseUrl() const {
    return m_ctx.server.baseUrl() + kPrefix;
}

HttpResponse Api::errorResponse(const FeedsError &error, qint64 elapsedNanos) {
    return HttpResponse::json(error.status, Json{{"code", error.code},
                                                 {"detail", error.detail.toStdString()},
                                                 {"duration", duration(elapsedNanos)},
                                                 {"exception", error.exception},
                                                 {"status_code", error.status},
                                                 {"exception_fields", Json::object()},
                                                 {"more_info", "https://getstream.io/docs/api_error_responses"}});
}

Caller Api::authenticate(const HttpRequest &request, Access access) const {
    // The key is checked first, so a wrong key reports ApiKeyException even when the token is also
    // bad.
    if (request.queryValue(QStringLiteral("api_key")) != m_ctx.config.apiKey)
        throw FeedsError::apiKey(QStringLiteral("api_key not valid"));
    QByteArray token = request.header("authorization").trimmed();
    if (token.startsWith("Bearer "))
        token = token.mid(7).trimmed();
    const jwt::Verified verified = jwt::verify(token, m_ctx.secret);
    if (!verified.ok())
        throw FeedsError::auth(QStringLiteral("signature is invalid: ") + QString::fromLatin1(jwt::describe(verified.failure)));
    Caller caller{verified.userId, false};
    // No resource claim means a full user token, which may reach Files routes too; a present claim
    // must be exactly "files".
    if (auto it = verified.claims.find("resource"); it != verified.claims.end()) {
        // Scoped tokens: only the file-storage scope is issued to clients.
        if (!it->is_string() || it->get<std::string>() != "files")
            throw FeedsError::notAllowed(QStringLiteral("this token's scope is not accepted here"));
        caller.filesOnly = true;
    }
    if (caller.filesOnly && access != Access::Files)
        throw FeedsError::notAllowed(QStringLiteral("a file token can only reach image storage"));
    return caller;
}

void Api::route(const QByteArray &method, const QString &path, Access access,
                std::function<Answer(const Call &)> handler) {
    // E.g. "images" matches /api/v1.0/images and /api/v1.0/images/; the dot is escaped for the
    // regex.
    const QString pattern = QStringLiteral("/api/v1\\.0/") + path + QStringLiteral("/?");
    m_ctx.server.route(method, pattern, [this, access, handler = std::move(handler)](const HttpRequest &request) {
        QElapsedTimer timer;
        timer.start();
        try {
            const Call call{request, authenticate(request, access)};
            Answer answer = handler(call);
            // Only object bodies get the key; an array body is sent unchanged.
            if (answer.body.is_object())
                appendKey(answer.body, "duration", duration(timer.nsecsElapsed()));
            return HttpResponse::json(answer.status, answer.body);
        } catch (const FeedsError &error) {
            return errorResponse(error, timer.nsecsElapsed());
        }
    });
}

}  // namespace dev::feeds
