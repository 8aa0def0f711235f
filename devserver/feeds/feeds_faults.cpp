/*
 * Keeps one pending fault shared by an interceptor and two test routes: POST replaces it, DELETE
 * clears it, and the interceptor consumes it once per matching feed request. A match is either
 * answered at once with an injected error, or held by a timer and then failed or passed on.
 */
#include "feeds_faults.h"

#include "feeds_api.h"

#include <QTimer>

#include <memory>

namespace dev::feeds {

namespace {

struct Fault {
    int remaining = 0;
    int status = 0;  // 0: the call goes through after the delay
    int delayMs = 0;
    QString prefix;
};

bool isFeedPath(const QString &path) {
    return path.startsWith(QLatin1String("/api/v1.0/")) || path.startsWith(QLatin1String("/cdn/images/"));
}

// 5xx statuses report code -1 and InternalError, 4xx code 4 and InputException; the duration is 0.
HttpResponse injected(int status) {
    const FeedsError error{status, status >= 500 ? -1 : 4, status >= 500 ? "InternalError" : "InputException",
                           QStringLiteral("injected failure")};
    return Api::errorResponse(error);
}

std::optional<qint64> intField(const Json &body, const char *key) {
    if (!body.contains(key))
        return std::nullopt;
    if (!body[key].is_number_integer())
        throw std::invalid_argument(std::string(key) + " must be a whole number");
    return body[key].get<qint64>();
}

Fault parseFault(const QByteArray &text) {
    // An empty body means one call failing with 500 at once.
    const Json body = text.isEmpty() ? Json::object() : Json::parse(text.toStdString(), nullptr, false);
    if (!body.is_object())
        throw std::invalid_argument("the body must be a JSON object");
    Fault fault;
    fault.remaining = int(intField(body, "count").value_or(1));
    fault.delayMs = int(intField(body, "delay_ms").value_or(0));
    const auto status = intField(body, "status");
    // Status defaults to 0 only when a delay is set, so {"delay_ms": 2000} just slows the next
    // call by two seconds; otherwise it defaults to 500.
    fault.status = int(status.value_or(fault.delayMs > 0 ? 0 : 500));
    if (body.contains("path_prefix")) {
        if (!body["path_prefix"].is_string())
            throw std::invalid_argument("path_prefix must be a text");
        fault.prefix = QString::fromStdString(body["path_prefix"].get<std::string>());
    }
    if (fault.remaining < 1)
        throw std::invalid_argument("count must be 1 or more");
    if (fault.delayMs < 0 || fault.delayMs > 60000)
        throw std::invalid_argument("delay_ms must be from 0 to 60000");
    if (status && (*status < 400 || *status > 599))
        throw std::invalid_argument("status must be a 4xx or 5xx status");
    return fault;
}

}  // namespace

void addFaultRoutes(Context &context) {
    Server &server = context.server;
    auto fault = std::make_shared<Fault>();
    server.addInterceptor([fault, &server](const HttpRequest &request, const Reply &reply, const std::function<void()> &proceed) {
        // An empty prefix matches every feed path; a non-matching request leaves the count alone.
        if (fault->remaining <= 0 || !isFeedPath(request.path) || !request.path.startsWith(fault->prefix))
            return false;
        // Counted on arrival, so two quick calls with count 1 see one fault even while the first
        // is still waiting.
        --fault->remaining;
        const int status = fault->status;
        if (fault->delayMs <= 0) {
            reply(injected(status));
            return true;
        }
        // reply and proceed are copied so they outlive this call; with the server as context, the
        // timer is dropped if the server is destroyed first.
        QTimer::singleShot(fault->delayMs, &server, [status, reply, proceed] {
            if (status)
                reply(injected(status));
            else
                proceed();
        });
        return true;
    });
    server.route("POST", QStringLiteral("/_test/feeds/faults"), [fault](const HttpRequest &request) {
        try {
            *fault = parseFault(request.body);
        } catch (const std::exception &e) {
            return HttpResponse::json(400, Json{{"error", e.what()}});
        }
        return HttpResponse::json(200, Json{{"ok", true}});
    });
    server.route("DELETE", QStringLiteral("/_test/feeds/faults"), [fault](const HttpRequest &) {
        *fault = Fault{};
        return HttpResponse::json(200, Json{{"ok", true}});
    });
}

}  // namespace dev::feeds
