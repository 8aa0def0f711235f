// Routes of the chat service, the Stream chat REST API and WebSocket /connect on the
// devserver's one port, and its test-only endpoints.
//
// Test-only endpoints (served only with --test-endpoints; no api_key or token; JSON in
// and out):
//
//   DELETE /_test/chat/users/{id}
//       Deletes a chat user with its memberships, mutes and devices (the account server
//       keeps the account). Connecting as that user then fails with code 16.
//   POST   /_test/chat/token   {"user_id", "exp_in"?, "iat_in"?, "nbf_in"?, "bad_signature"?}
//       Mints a user token. The *_in values are seconds from now (negative for the past):
//       "exp_in": -60 gives an expired token (code 40); "bad_signature": true one whose
//       signature does not verify (code 43). Answers {"token"}.
//   POST   /_test/chat/drop    {"user_id", "code"?: 4000, "abort"?: false}
//       Closes every WebSocket of the user with the close code (1000 makes the SDKs give
//       up; other codes make them reconnect), or with "abort" drops the TCP connection
//       without a close frame. Answers {"dropped": n}.
//   POST   /_test/chat/frames  {"user_id"?, "count", "mode": "drop" | "delay", "delay_ms"?}
//       The next `count` WebSocket frames to that user (to anyone without "user_id") are
//       dropped, or held back `delay_ms` (frames behind a held one keep their order).
//       Heartbeats (periodic health checks, answers to pings) are neither dropped nor
//       counted; the first health check of a connection is.
//   POST   /_test/chat/rest_failures  {"count", "status"?: 500, "path_prefix"?, "path"?}
//       The next `count` chat REST calls (whose path starts with the prefix, or is the
//       path, when given) fail with that 5xx status in the service's error shape (code -1).
//   POST   /_test/chat/hold_answers  {"count", "delay_ms"?: 10000, "path_prefix"?}
//       The next `count` chat REST calls (whose path starts with the prefix, when given)
//       are carried out at once but answered `delay_ms` later: a client that dies or gives
//       up meanwhile never learns that its call went through.
//   POST   /_test/chat/cdn_faults  {"kind", "file"?, "count"?: 1, "status"?: 500,
//                                    "piece_bytes"?: 16384, "pause_ms"?: 100, "after_bytes"?}
//       The next `count` GETs of CDN files (of those whose path holds "file", a file id or
//       name, when given) answer with a fault of that kind: "status" the 5xx status;
//       "slow" the body in pieces of piece_bytes, pause_ms apart; "chunked" chunked
//       transfer coding without a Content-Length; "cut" the connection closed after
//       after_bytes of the body (default half of it). HEAD requests are never faulted.
//   DELETE /_test/chat/faults
//       Clears pending frame, REST, held-answer and CDN faults.
//   POST   /_test/chat/seed_messages  {"cid", "count"?: 100, "user_ids"?}
//       Writes a channel's history in one transaction (see seedMessages): {"ids"}.
//   POST   /_test/chat/seed_channels  {"user_id", "other_ids", "count"?: 100, "prefix"?, "public"?}
//   POST   /_test/chat/seed_group     {"owner_id", "count"?: 100, "prefix"?, "name"?}
//       Writes a member's many conversations (see seedChannels): {"cids"}.
//   GET    /_test/chat/connections?user_id=
//       Live connections (of one user, or all): {"connections": [{"connection_id",
//       "user_id", "watching"}]}.

#include "chat_routes.h"

#include "chat_demo.h"
#include "chat_error.h"
#include "chat_input.h"
#include "jwt.h"

#include <QDateTime>

#include <algorithm>

namespace dev::chat {

QString cidOf(const Call &call, int first) {
    const QString type = call.capture(first);
    ChannelOps::checkType(type);
    return type + QLatin1Char(':') + call.capture(first + 1);
}

namespace {

struct RestFaults {
    int remaining = 0;
    int status = 500;
    QString prefix;
    QString path;  // only this path, when set

    bool matches(const QString &requestPath) const {
        return remaining > 0 && Api::ownsPath(requestPath) && requestPath.startsWith(prefix) &&
               (path.isEmpty() || requestPath == path);
    }
};

struct AnswerHolds {
    int remaining = 0;
    int delayMs = 10000;
    QString prefix;
};

HttpResponse testJson(const std::function<Json(const Json &)> &handler, const HttpRequest &request) {
    try {
        return HttpResponse::json(200, handler(objectBody(request.body)));
    } catch (const ChatError &error) {
        return errorResponse(error);
    }
}

}  // namespace

void addTestRoutes(Api &api) {
    ChatService &service = api.service();
    Server &server = service.context().server;
    auto faults = std::make_shared<RestFaults>();
    server.addFilter([faults](const HttpRequest &request) -> std::optional<HttpResponse> {
        if (!faults->matches(request.path))
            return std::nullopt;
        --faults->remaining;
        return errorResponse(ChatError(code::Internal, faults->status, QStringLiteral("injected failure")));
    });
    auto holds = std::make_shared<AnswerHolds>();
    server.addAnswerHold([holds](const HttpRequest &request) {
        if (holds->remaining <= 0 || !Api::ownsPath(request.path) || !request.path.startsWith(holds->prefix))
            return 0;
        --holds->remaining;
        return holds->delayMs;
    });
    server.route("POST", QStringLiteral("/_test/chat/hold_answers"), [holds](const HttpRequest &request) {
        return testJson([holds](const Json &body) {
            holds->remaining = int(optInt(body, "count").value_or(1));
            holds->delayMs = int(std::clamp<qint64>(optInt(body, "delay_ms").value_or(10000), 1, 600000));
            holds->prefix = optText(body, "path_prefix");
            return Json{{"ok", true}};
        }, request);
    });
    server.route("DELETE", QStringLiteral("/_test/chat/users/([^/]+)"), [&service](const HttpRequest &request) {
        const QString id = request.captures.value(0);
        if (!service.users().deleteUser(id))
            return errorResponse(ChatError(code::NotFound, 404, QStringLiteral("user %1 does not exist").arg(id)));
        return HttpResponse::json(200, {{"deleted", id.toStdString()}});
    });
    server.route("POST", QStringLiteral("/_test/chat/token"), [&service](const HttpRequest &request) {
        return testJson([&service](const Json &body) {
            const QString userId = optText(body, "user_id");
            if (userId.isEmpty())
                throwInput(QStringLiteral("user_id is required"));
            nlohmann::json claims{{"user_id", userId.toStdString()}};
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            if (auto exp = optInt(body, "exp_in")) claims["exp"] = now + *exp;
            if (auto iat = optInt(body, "iat_in")) claims["iat"] = now + *iat;
            if (auto nbf = optInt(body, "nbf_in")) claims["nbf"] = now + *nbf;
            const bool bad = optBool(body, "bad_signature").value_or(false);
            const QByteArray secret = bad ? QByteArray("not-the-app-secret") : service.context().secret;
            return Json{{"token", jwt::sign(claims, secret).toStdString()}};
        }, request);
    });
    server.route("POST", QStringLiteral("/_test/chat/drop"), [&service](const HttpRequest &request) {
        return testJson([&service](const Json &body) {
            const qint64 code = optInt(body, "code").value_or(4000);
            if (code < 1000 || code > 4999)
                throwInput(QStringLiteral("code must be a WebSocket close code"));
            return Json{{"dropped", service.connections().drop(optText(body, "user_id"), int(code),
                                                           optBool(body, "abort").value_or(false))}};
        }, request);
    });
    server.route("POST", QStringLiteral("/_test/chat/frames"), [&service](const HttpRequest &request) {
        return testJson([&service](const Json &body) {
            const QString mode = optText(body, "mode");
            if (mode != QLatin1String("drop") && mode != QLatin1String("delay"))
                throwInput(QStringLiteral("mode must be \"drop\" or \"delay\""));
            service.connections().addFrameFault(optText(body, "user_id"), int(optInt(body, "count").value_or(1)),
                                                mode == QLatin1String("drop"), int(optInt(body, "delay_ms").value_or(1000)));
            return Json{{"ok", true}};
        }, request);
    });
    server.route("POST", QStringLiteral("/_test/chat/rest_failures"), [faults](const HttpRequest &request) {
        return testJson([faults](const Json &body) {
            const qint64 status = optInt(body, "status").value_or(500);
            if (status < 500 || status > 599)
                throwInput(QStringLiteral("status must be a 5xx status"));
            faults->remaining = int(optInt(body, "count").value_or(1));
            faults->status = int(status);
            faults->prefix = optText(body, "path_prefix");
            faults->path = optText(body, "path");
            return Json{{"ok", true}};
        }, request);
    });
    server.route("POST", QStringLiteral("/_test/chat/cdn_faults"), [&service](const HttpRequest &request) {
        return testJson([&service](const Json &body) {
            service.cdn().addFault(Cdn::faultFromJson(body));
            return Json{{"ok", true}};
        }, request);
    });
    server.route("DELETE", QStringLiteral("/_test/chat/faults"), [&service, faults, holds](const HttpRequest &) {
        *faults = RestFaults{};
        *holds = AnswerHolds{};
        service.connections().clearFaults();
        service.cdn().clearFaults();
        return HttpResponse::json(200, {{"ok", true}});
    });
    server.route("POST", QStringLiteral("/_test/chat/seed_messages"), [&service](const HttpRequest &request) {
        return testJson([&service](const Json &body) { return seedMessages(service, body); }, request);
    });
    server.route("POST", QStringLiteral("/_test/chat/seed_channels"), [&service](const HttpRequest &request) {
        return testJson([&service](const Json &body) { return seedChannels(service, body); }, request);
    });
    server.route("POST", QStringLiteral("/_test/chat/seed_group"), [&service](const HttpRequest &request) {
        return testJson([&service](const Json &body) { return seedGroup(service, body); }, request);
    });
    server.route("GET", QStringLiteral("/_test/chat/connections"), [&service](const HttpRequest &request) {
        const QString userId = request.queryValue(QStringLiteral("user_id"));
        return HttpResponse::json(200, {{"connections", service.connections().list(userId)}});
    });
}

void addSearchRoutes(Api &api) {
    SearchOps &search = api.service().search();
    api.route("GET", QStringLiteral("/search"), [&search](Call &call) { return search.search(call.user, call.payload()); });
}

void registerRoutes(Api &api, bool testEndpoints) {
    Server &server = api.service().context().server;
    server.route("GET", QRegularExpression::escape(QLatin1String(kHelpAssistantPicturePath)), [](const HttpRequest &) {
        static const QByteArray picture = drawHelpAssistantPicture();
        return HttpResponse::bytes(200, picture, "image/png");
    });
    for (const QString &prefix : Api::prefixes())
        server.setErrorShaper(prefix, [](int status, const QString &message) {
            return errorResponse(ChatError(codeForStatus(status), status, message));
        });
    if (testEndpoints)
        addTestRoutes(api);
    addChannelRoutes(api);
    addMessageRoutes(api);
    addUploadRoutes(api);
    addUserRoutes(api);
    addModerationRoutes(api);
    addSearchRoutes(api);
    addWebSocket(api.service());
}

}  // namespace dev::chat
