/*
 * Sends JSON requests to the devserver through one shared QNetworkAccessManager, awaiting each
 * reply without blocking. call() builds the address from the base URL plus a path and optional
 * query, adds the token headers when a token is given, and throws on any status outside 2xx. drop,
 * frames, restFailures and clear each post one body to a test switch. storedMessages pages through
 * a channel's query endpoint 200 messages at a time, from the newest back, and prepends each page
 * so the result ends oldest first.
 */
#include "fault_control.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>
#include <stdexcept>

using Json = nlohmann::json;

// The path is appended to the base URL's own path, so a base with a path prefix keeps it. A null
// body sends no data. The parse at the end passes no callback and `false` for exceptions, so an
// empty or non-JSON answer yields a discarded value instead of throwing.
QCoro::Task<Json> FaultControl::call(QByteArray method, QString path, Json body, QByteArray token, QString query) {
    QUrl url = m_base;
    url.setPath(url.path() + path);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(20000);
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", token);
        request.setRawHeader("stream-auth-type", "jwt");
    }
    const QByteArray data = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
    // The reply is owned here, so it is deleted when the coroutine returns or throws.
    std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, data));
    co_await reply.get();
    // With no HTTP answer (a network error or the 20 s transfer timeout) the attribute reads 0,
    // which also lands in the throw below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    if (status < 200 || status > 299)
        throw std::runtime_error(QStringLiteral("%1 %2 answered %3: %4")
                                     .arg(QString::fromLatin1(method), path)
                                     .arg(status)
                                     .arg(QString::fromUtf8(answer.left(300)))
                                     .toStdString());
    co_return Json::parse(answer.toStdString(), nullptr, false);
}

QCoro::Task<int> FaultControl::drop(QString userId, int code, bool abort) {
    const Json body = {{"user_id", userId.toStdString()}, {"code", code}, {"abort", abort}};
    const Json answer = co_await call("POST", QStringLiteral("/_test/chat/drop"), body);
    // An answer without "dropped" counts as 0 sockets.
    co_return answer.value("dropped", 0);
}

QCoro::Task<> FaultControl::frames(QString userId, int count, bool lose, int delayMs) {
    const Json body = {{"user_id", userId.toStdString()},
                       {"count", count},
                       {"mode", lose ? "drop" : "delay"},
                       {"delay_ms", delayMs}};
    co_await call("POST", QStringLiteral("/_test/chat/frames"), body);
}

QCoro::Task<> FaultControl::restFailures(int count, int status, QString prefix, QString path) {
    const Json body = {{"count", count},
                       {"status", status},
                       {"path_prefix", prefix.toStdString()},
                       {"path", path.toStdString()}};
    co_await call("POST", QStringLiteral("/_test/chat/rest_failures"), body);
}

QCoro::Task<> FaultControl::clear() {
    co_await call("DELETE", QStringLiteral("/_test/chat/faults"), Json());
}

QCoro::Task<QList<QPair<QString, QString>>> FaultControl::storedMessages(ServiceLogin login, QString type,
                                                                        QString id) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api_key"), login.apiKey);
    query.addQueryItem(QStringLiteral("user_id"), login.userId);
    const QString path = QStringLiteral("/channels/%1/%2/query").arg(type, id);
    QList<QPair<QString, QString>> stored;
    QString before;
    // Pages from the newest back, until one comes back short.
    for (int page = 0; page < 10000; ++page) {
        Json messages = {{"limit", 200}};
        if (!before.isEmpty())
            messages["id_lt"] = before.toStdString();
        const Json body = {{"state", true}, {"messages", messages}};
        const Json answer = co_await call("POST", path, body, login.token.toUtf8(), query.toString(QUrl::FullyEncoded));
        QList<QPair<QString, QString>> got;
        if (answer.contains("messages") && answer["messages"].is_array()) {
            for (const Json &m : answer["messages"]) {
                // A missing user becomes an empty object, and a user that is not an object gives
                // an empty id.
                const Json user = m.value("user", Json::object());
                got.append({QString::fromStdString(m.value("id", std::string())),
                            QString::fromStdString(user.is_object() ? user.value("id", std::string()) : std::string())});
            }
        }
        // Each page is older than the ones already held, so it goes in front. For example, 450
        // messages come back as 200, then 200, then 50; the 50 lead the list.
        stored = got + stored;
        // When the last full page is exactly 200 long, one more request returns an empty page,
        // which ends the loop.
        if (got.size() < 200)
            break;
        // The page's first entry becomes the id_lt cursor for the next, older page.
        before = got.first().first;
    }
    co_return stored;
}
