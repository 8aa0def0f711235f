/*
 * Records a JSON summary of each request in a bounded deque and serves that deque over two test
 * routes. The constructor installs a filter that never answers, so every request still reaches its
 * route after being recorded. Paths under /_test/ are skipped, so reading or clearing the log does
 * not add to it.
 */
#include "request_log.h"

#include <QUrl>

namespace dev {

namespace {
Json describe(const HttpRequest &request) {
    Json queryKeys = Json::array();
    for (const auto &item : request.query.queryItems(QUrl::FullyDecoded))
        queryKeys.push_back(item.first.toStdString());
    Json entry{{"method", request.method.toStdString()},
               {"path", request.path.toStdString()},
               {"query_keys", queryKeys},
               {"query", Json::object()},
               {"content_type", request.contentType().toStdString()}};
    // Keys are decoded for display while the value is looked up by the encoded key; a repeated key
    // shows once in query but every time in query_keys.
    for (const auto &item : request.query.queryItems(QUrl::FullyEncoded)) {
        const std::string key = QUrl::fromPercentEncoding(item.first.toUtf8()).toStdString();
        entry["query"][key] = request.queryValue(item.first).toStdString();
    }
    // Uploads are not JSON and may be large: they are not copied for a parse that fails.
    if (!request.contentType().startsWith("multipart/")) {
        const auto body = Json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_discarded())
            entry["body"] = body;
    }
    return entry;
}
}  // namespace

RequestLog::RequestLog(Server &server, size_t capacity) : m_capacity(capacity) {
    server.addFilter([this](const HttpRequest &request) -> std::optional<HttpResponse> {
        if (request.path.startsWith(QLatin1String("/_test/")))
            return std::nullopt;
        m_entries.push_back(describe(request));
        // The oldest entry drops first; a capacity of 0 keeps nothing.
        if (m_entries.size() > m_capacity)
            m_entries.pop_front();
        return std::nullopt;
    });
    server.route("GET", QStringLiteral("/_test/requests"), [this](const HttpRequest &) {
        Json list = Json::array();
        for (const Json &entry : m_entries)
            list.push_back(entry);
        return HttpResponse::json(200, {{"requests", list}});
    });
    server.route("DELETE", QStringLiteral("/_test/requests"), [this](const HttpRequest &) {
        m_entries.clear();
        return HttpResponse::json(200, {{"ok", true}});
    });
}

}  // namespace dev
