#pragma once
// The REST front of the chat service: checks api_key and the user token on every call,
// parses the JSON body, answers in the service's shapes (with "duration", 201 for POST
// and PUT) and turns errors into the service's error body.

#include "chat_error.h"
#include "chat_service.h"
#include "jwt.h"

#include <functional>

namespace dev::chat {

// One authenticated REST call.
struct Call {
    const HttpRequest &request;
    const UserRow &user;
    Json body;  // the JSON object body ({} when empty)

    QString capture(int index) const { return request.captures.value(index); }
    QString query(const char *key) const { return request.queryValue(QLatin1String(key)); }
    bool queryFlag(const char *key) const;
    // The "payload" query parameter (URL-encoded JSON) of GET endpoints.
    Json payload() const;
    // The caller's own connection named by connection_id, needed to watch or follow
    // presence; nothing without one; code 46 for an id that is not live.
    Connection *connection(ChatService &service, bool needed) const;
};

class Api {
public:
    explicit Api(ChatService &service);

    using Handler = std::function<Json(Call &)>;
    // Routes `pattern` (a regular expression over the path) to a handler whose result is
    // the success body.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    // A route whose handler writes its own response (file downloads), without auth.
    void raw(const QByteArray &method, const QString &pattern, const std::function<HttpResponse(const HttpRequest &)> &handler);

    // Throws the service's error for a bad api_key or token, or an unknown user.
    const UserRow &authenticate(const HttpRequest &request) const;
    ChatService &service() { return m_service; }

    // Path prefixes of the service, for the error shape and the REST fault injection.
    static const QStringList &prefixes();
    static bool ownsPath(const QString &path);

private:
    ChatService &m_service;
};

// The service's error for a token check failure.
ChatError tokenError(jwt::Failure failure);
// "<n>ms" as the service writes durations.
std::string duration(qint64 nanoseconds);

}  // namespace dev::chat
