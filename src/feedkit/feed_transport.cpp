/*
 * Performs the feed service's HTTP calls with one QNetworkAccessManager. request builds the URL,
 * query and auth headers; send and sendMultipart start a reply and hand it to finish, which awaits
 * it, schedules its deletion and turns a missing or non-2xx status into FeedError. Each call holds
 * a shared_ptr to the transport until it ends, so the transport must be owned by a shared_ptr.
 */
#include "feed_transport.h"

#include "feed_decode.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkReply>

#include <memory>

namespace feedkit {

namespace {
// Sent as the X-Stream-Client header on every request.
const QByteArray kClientName = "korvi-feedkit-1.0";

QByteArray encode(const QString &value) {
    // Colons and commas stay literal, so ids like "user:1" and comma-joined lists reach the
    // service unescaped; every other reserved character is percent-encoded.
    return QUrl::toPercentEncoding(value, ":,");
}
}  // namespace

FeedTransport::FeedTransport(QUrl baseUrl, QString apiKey, QString token)
    : m_baseUrl(std::move(baseUrl)), m_apiKey(std::move(apiKey)), m_token(std::move(token)) {
    if (!m_baseUrl.path().endsWith(QLatin1Char('/')))
        m_baseUrl.setPath(m_baseUrl.path() + QLatin1Char('/'));
    // finish deletes each reply itself, so the manager must not delete replies too.
    m_network.setAutoDeleteReplies(false);
}

QNetworkRequest FeedTransport::request(const QString &path, const Query &query) const {
    QString relative = path;
    // Every path gets a trailing slash, e.g. "reaction/r1" becomes "v1.0/reaction/r1/".
    if (!relative.endsWith(QLatin1Char('/')))
        relative += QLatin1Char('/');
    // "location" is the service's analytics label; the official clients send it too.
    QByteArray queryText = "api_key=" + encode(m_apiKey) + "&location=unspecified";
    for (const auto &[key, value] : query)
        queryText += '&' + encode(key) + '=' + encode(value);
    QUrl url = m_baseUrl.resolved(QUrl(QStringLiteral("v1.0/") + relative));
    // queryText is built already percent-encoded, and QUrl parses it in StrictMode rather than
    // correcting it.
    url.setQuery(QString::fromLatin1(queryText), QUrl::StrictMode);
    QNetworkRequest req(url);
    req.setRawHeader("Authorization", m_token.toUtf8());
    req.setRawHeader("stream-auth-type", "jwt");
    req.setRawHeader("X-Stream-Client", kClientName);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return req;
}

QCoro::Task<QByteArray> FeedTransport::send(QByteArray method, QString path, Query query, std::optional<Json> body) {
    // Keeps the transport and its network manager alive while the coroutine is suspended;
    // shared_from_this requires an owning shared_ptr.
    const auto keepAlive = shared_from_this();
    QNetworkRequest req = request(path, query);
    QByteArray payload;
    // Without a body no Content-Type is set and an empty payload goes out, as for GET and DELETE.
    if (body) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = QByteArray::fromStdString(body->dump());
    }
    QNetworkReply *reply = m_network.sendCustomRequest(req, method, payload);
    co_return co_await finish(reply);
}

QCoro::Task<QByteArray> FeedTransport::sendMultipart(QString path, QHttpMultiPart *form, Progress progress) {
    const auto keepAlive = shared_from_this();
    QNetworkReply *reply = m_network.post(request(path, {}), form);
    // Parenting the form to the reply frees the form and its children when finish deletes the
    // reply.
    form->setParent(reply);
    if (progress)
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [progress](qint64 sent, qint64 total) {
            if (total > 0)  // the network layer ends with a (0, 0) report
                progress(sent, total);
        });
    co_return co_await finish(reply);
}

QCoro::Task<QByteArray> FeedTransport::finish(QNetworkReply *reply) {
    // The reply is scheduled for deletion on every exit, including the throws below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // Status 0 means no HTTP status came back at all; Qt's error text becomes the detail.
    if (status == 0)
        throw FeedError::network(reply->errorString());
    // Any non-2xx answer goes to decode::error, which reads the service's error body and falls
    // back to Qt's error text.
    if (status < 200 || status > 299)
        throw decode::error(status, body, reply->errorString());
    co_return body;
}

}  // namespace feedkit
