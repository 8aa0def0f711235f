#pragma once
// The feed service's REST front under /api/v1.0/: api key and user-token checks, the
// service's error body, and the "duration" that every answer carries.

#include "context.h"
#include "feeds_error.h"

#include <functional>

namespace dev::feeds {

// Who is calling: the token's user, and whether the token only grants file access.
struct Caller {
    QString userId;
    bool filesOnly = false;
};

struct Call {
    const HttpRequest &request;
    Caller caller;

    QString capture(int index) const { return request.captures.value(index); }
    // The body as a JSON object; an input error otherwise.
    Json jsonBody() const;
    // A whole-number query value within [min, max], or `fallback` when absent.
    int intQuery(const QString &key, int fallback, int min, int max) const;
    bool boolQuery(const QString &key) const;
};

struct Answer {
    int status = 200;
    Json body = Json::object();
};

// Which tokens a route takes: user tokens only, or also the file-scoped token.
enum class Access { User, Files };

class Api {
public:
    explicit Api(Context &context);

    // `path` is a pattern relative to /api/v1.0/, without the trailing slash (optional on
    // the wire).
    void route(const QByteArray &method, const QString &path, Access access,
               std::function<Answer(const Call &)> handler);

    // The service's URL prefix on this server, e.g. http://127.0.0.1:PORT/api/v1.0/
    QString baseUrl() const;
    static HttpResponse errorResponse(const FeedsError &error, qint64 elapsedNanos = 0);

private:
    Caller authenticate(const HttpRequest &request, Access access) const;

    Context &m_ctx;
};

}  // namespace dev::feeds
