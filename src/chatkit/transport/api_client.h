#pragma once
// REST calls to the chat service: every request carries the API key, the user's JWT and,
// while a socket is open, its connection id. Answers are returned as raw bytes for the
// decoder; failures are thrown as ChatError with the service's code, message and status.

#include "chatkit/core/custom_data.h"
#include "chatkit/core/error.h"
#include "chatkit/core/log.h"
#include "chatkit/models/attachment.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace chatkit {

class Decoder;

// Query parameters in order; values are sent percent-encoded as given.
using QueryItems = QList<QPair<QString, QString>>;

// Lets a caller abort a running upload.
class CancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isCancelled() const { return m_cancelled; }
    void cancel() {
        if (!m_cancelled) {
            m_cancelled = true;
            emit cancelled();
        }
    }
signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

using ProgressCallback = std::function<void(qint64 sent, qint64 total)>;

class ApiClient : public QObject {
    Q_OBJECT
public:
    ApiClient(QString apiKey, QUrl baseUrl, Decoder &decoder, QObject *parent = nullptr);

    QString apiKey() const { return m_apiKey; }
    QUrl baseUrl() const { return m_baseUrl; }
    // The text sent as X-Stream-Client.
    static QString clientIdentifier();

    void setUser(const QString &userId, const QString &token);
    void setConnectionId(const QString &connectionId) { m_connectionId = connectionId; }
    QString connectionId() const { return m_connectionId; }
    // The category requests are logged to (the kit's shared one until set).
    void setLog(const QLoggingCategory *log) { m_log = log; }
    // Longest silence while waiting for an answer; 0 waits for ever.
    void setReceiveTimeout(std::chrono::milliseconds timeout) { m_receiveTimeout = timeout; }

    QCoro::Task<QByteArray> get(QString path, QueryItems query = {});
    QCoro::Task<QByteArray> post(QString path, Json body, QueryItems query = {});
    QCoro::Task<QByteArray> put(QString path, Json body);
    QCoro::Task<QByteArray> patch(QString path, Json body);
    QCoro::Task<QByteArray> del(QString path, QueryItems query = {});
    QCoro::Task<QByteArray> send(QByteArray method, QString path, QueryItems query, std::optional<Json> body);

    // Multipart upload of one file as the part "file". `cancel` may be null.
    QCoro::Task<QByteArray> upload(QString path, AttachmentFile file, ProgressCallback progress,
                                   QPointer<CancelToken> cancel);

    // A JSON value as a query value (objects and arrays travel as JSON text).
    static QString jsonQueryValue(const Json &value);

private:
    QUrl urlFor(const QString &path, const QueryItems &query) const;
    QNetworkRequest requestFor(const QUrl &url) const;
    QCoro::Task<QByteArray> finish(QNetworkReply *reply);
    ChatError errorFrom(QNetworkReply *reply, const QByteArray &body) const;

    QString m_apiKey;
    QUrl m_baseUrl;
    const QLoggingCategory *m_log = &lcChat();
    Decoder &m_decoder;
    QString m_userId;
    QByteArray m_token;
    QString m_connectionId;
    std::chrono::milliseconds m_receiveTimeout{6000};
    QNetworkAccessManager m_network;
};

}  // namespace chatkit
