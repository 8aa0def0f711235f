#pragma once
// HTTP to the feed service: "<base>v1.0/<path>/" with the API key in the query, the raw
// user token in Authorization, JSON bodies, multipart uploads; failures become FeedError.

#include "feed_models.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QHttpMultiPart;

namespace feedkit {

// Query pairs, encoded by the transport.
using Query = std::vector<std::pair<QString, QString>>;
// Bytes sent so far and in total.
using Progress = std::function<void(qint64 sent, qint64 total)>;

// Held by shared pointer; each call keeps it alive until the call ends.
class FeedTransport : public std::enable_shared_from_this<FeedTransport> {
public:
    // `baseUrl` ends with "/api/", e.g. https://api.stream-io-api.com/api/
    FeedTransport(QUrl baseUrl, QString apiKey, QString token = {});

    void setToken(const QString &token) { m_token = token; }
    bool hasToken() const { return !m_token.isEmpty(); }
    const QString &apiKey() const { return m_apiKey; }
    const QUrl &baseUrl() const { return m_baseUrl; }

    // Sends one call and gives the answer's body on 2xx. `path` has no leading slash.
    QCoro::Task<QByteArray> send(QByteArray method, QString path, Query query = {},
                                 std::optional<Json> body = std::nullopt);
    // Sends a multipart form (ownership passes to the transport).
    QCoro::Task<QByteArray> sendMultipart(QString path, QHttpMultiPart *form, Progress progress);

private:
    QNetworkRequest request(const QString &path, const Query &query) const;
    QCoro::Task<QByteArray> finish(QNetworkReply *reply);

    QUrl m_baseUrl;
    QString m_apiKey;
    QString m_token;
    QNetworkAccessManager m_network;
};

}  // namespace feedkit
