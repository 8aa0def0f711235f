/*
 * Turns a path, query and body into a network request, and turns the reply back into bytes or a
 * thrown ChatError. urlFor puts the user id, connection id and API key ahead of the caller's
 * query, and requestFor adds the token and client headers. Every verb and the upload end in
 * finish, which owns the reply and hands failures to errorFrom. setUser and setConnectionId change
 * state that every later request reads, so they must come before the requests they should affect.
 */
#include "chatkit/transport/api_client.h"

#include "chatkit/core/ids.h"
#include "chatkit/core/log.h"
#include "chatkit/wire/decoder.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSysInfo>

namespace chatkit {

namespace {
constexpr const char *kVersion = "0.1.0";

// For example "a b+c" becomes "a%20b%2Bc", while "it's(1)!" passes unchanged.
QByteArray percent(const QString &value) {
    // encodeURIComponent's set: everything but letters, digits and -_.!~*'()
    return QUrl::toPercentEncoding(value, "!~*'()");
}
}  // namespace

ApiClient::ApiClient(QString apiKey, QUrl baseUrl, Decoder &decoder, QObject *parent)
    : QObject(parent), m_apiKey(std::move(apiKey)), m_baseUrl(std::move(baseUrl)), m_decoder(decoder) {
    // finish takes over each reply and schedules its deletion itself, so the manager must not
    // delete replies on its own as well.
    m_network.setAutoDeleteReplies(false);
}

QString ApiClient::clientIdentifier() {
    return QStringLiteral("stream-chat-qt-v%1|os=%2").arg(QLatin1String(kVersion), QSysInfo::productType());
}

void ApiClient::setUser(const QString &userId, const QString &token) {
    m_userId = userId;
    m_token = token.toUtf8();
}

// A string goes bare and anything else as compact JSON: "abc" gives abc, 5 gives 5, and {"a":1}
// gives {"a":1}.
QString ApiClient::jsonQueryValue(const Json &value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QUrl ApiClient::urlFor(const QString &path, const QueryItems &query) const {
    QByteArray q;
    auto add = [&q](const QString &key, const QString &value) {
        if (!q.isEmpty())
            q += '&';
        q += percent(key) + '=' + percent(value);
    };
    if (!m_userId.isEmpty())
        add(QStringLiteral("user_id"), m_userId);
    if (!m_connectionId.isEmpty())
        add(QStringLiteral("connection_id"), m_connectionId);
    add(QStringLiteral("api_key"), m_apiKey);
    for (const auto &[key, value] : query)
        add(key, value);
    QUrl url = m_baseUrl;
    QString basePath = url.path();
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    // The query text is already percent-encoded, so it is set as it is and not encoded again.
    url.setQuery(QString::fromLatin1(q), QUrl::StrictMode);
    return url;
}

QNetworkRequest ApiClient::requestFor(const QUrl &url) const {
    QNetworkRequest request(url);
    // The token is the whole Authorization value with no scheme word, and each request gets a
    // fresh request id.
    request.setRawHeader("Authorization", m_token);
    request.setRawHeader("stream-auth-type", "jwt");
    request.setRawHeader("X-Stream-Client", clientIdentifier().toUtf8());
    request.setRawHeader("x-client-request-id", randomUuid().toLatin1());
    // Qt aborts a reply once this much time passes with no data moving and reports
    // OperationCanceledError, which errorFrom turns into Timeout unless a cancel marked the reply.
    if (m_receiveTimeout.count() > 0)
        request.setTransferTimeout(static_cast<int>(m_receiveTimeout.count()));
    return request;
}

QCoro::Task<QByteArray> ApiClient::get(QString path, QueryItems query) {
    return send("GET", std::move(path), std::move(query), std::nullopt);
}

QCoro::Task<QByteArray> ApiClient::post(QString path, Json body, QueryItems query) {
    return send("POST", std::move(path), std::move(query), std::move(body));
}

QCoro::Task<QByteArray> ApiClient::put(QString path, Json body) {
    return send("PUT", std::move(path), {}, std::move(body));
}

QCoro::Task<QByteArray> ApiClient::patch(QString path, Json body) {
    return send("PATCH", std::move(path), {}, std::move(body));
}

QCoro::Task<QByteArray> ApiClient::del(QString path, QueryItems query) {
    return send("DELETE", std::move(path), std::move(query), std::nullopt);
}

// All verbs end here, and only a request with a body gets a JSON content type and payload, so GET
// and DELETE send an empty body.
QCoro::Task<QByteArray> ApiClient::send(QByteArray method, QString path, QueryItems query, std::optional<Json> body) {
    QNetworkRequest request = requestFor(urlFor(path, query));
    QByteArray payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = QByteArray::fromStdString(body->dump());
    }
    qCDebug(*m_log) << method << path;
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, payload);
    co_return co_await finish(reply);
}

QCoro::Task<QByteArray> ApiClient::upload(QString path, AttachmentFile file, ProgressCallback progress,
                                          QPointer<CancelToken> cancel) {
    // A token already cancelled fails the call at once, before anything is built or sent.
    if (cancel && cancel->isCancelled())
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("upload cancelled"));
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // The file name falls back from the given name to the last path segment and then to "file": no
    // name and path /tmp/a.png is sent as a.png.
    QString name = file.name;
    if (name.isEmpty())
        name = file.path.section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        name = QStringLiteral("file");
    QString quoted = name;
    // Quotes become underscores so the quoted filename cannot end early: my"x.txt is sent as
    // my_x.txt.
    quoted.replace(QLatin1Char('"'), QLatin1Char('_'));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(quoted));
    part.setHeader(QNetworkRequest::ContentTypeHeader,
                   file.mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : file.mimeType);
    // In-memory bytes win over the path. The file is read only when there are no bytes and a path
    // is given, and with neither the part has an empty body.
    if (!file.bytes.isEmpty() || file.path.isEmpty()) {
        part.setBody(file.bytes);
    } else {
        auto *device = new QFile(file.path, multi);
        if (!device->open(QIODevice::ReadOnly)) {
            delete multi;
            throw ChatError(ChatError::Kind::Client,
                            QStringLiteral("cannot read %1: %2").arg(file.path, device->errorString()));
        }
        part.setBodyDevice(device);
    }
    multi->append(part);
    QNetworkReply *reply = m_network.post(requestFor(urlFor(path, {})), multi);
    // Parenting to the reply keeps the multipart body, and the file under it, alive for the whole
    // transfer, and deletes it together with the reply.
    multi->setParent(reply);
    if (progress)
        connect(reply, &QNetworkReply::uploadProgress, reply, [progress](qint64 sent, qint64 total) {
            if (total > 0)
                progress(sent, total);
        });
    if (cancel)
        connect(cancel.data(), &CancelToken::cancelled, reply, [reply] {
            // The mark lets errorFrom tell this abort from a transfer time-out, which Qt reports
            // with the same error. Using the reply as context drops the connection when the reply
            // is destroyed.
            reply->setProperty("chatkitCancelled", true);
            reply->abort();
        });
    co_return co_await finish(reply);
}

QCoro::Task<QByteArray> ApiClient::finish(QNetworkReply *reply) {
    // The deleter schedules deleteLater whether this returns the body or throws.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    if (!reply->isFinished())
        co_await reply;
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Success needs both no network error and a status from 200 to 299.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        co_return body;
    throw errorFrom(reply, body);
}

ChatError ApiClient::errorFrom(QNetworkReply *reply, const QByteArray &body) const {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any HTTP status means the service answered, so its error body supplies the message and code.
    // A 503 with no message becomes "HTTP error 503". Status 0 means no answer came, and the
    // network error decides the kind.
    if (status != 0) {
        const ApiErrorBody error = m_decoder.error(body);
        QString message = error.message;
        if (message.isEmpty())
            message = QStringLiteral("HTTP error %1").arg(status);
        return ChatError(ChatError::Kind::Api, message, error.code, status);
    }
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
        // Either our transfer time-out or a cancel; a cancel token marks the latter.
        if (reply->property("chatkitCancelled").toBool())
            return ChatError(ChatError::Kind::Cancelled, QStringLiteral("cancelled"));
        return ChatError(ChatError::Kind::Timeout, QStringLiteral("the chat service did not answer in time"));
    case QNetworkReply::TimeoutError:
        return ChatError(ChatError::Kind::Timeout, QStringLiteral("the chat service did not answer in time"));
    default:
        return ChatError(ChatError::Kind::Network, reply->errorString());
    }
}

}  // namespace chatkit
