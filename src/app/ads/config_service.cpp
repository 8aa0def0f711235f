/*
 * Fetches the advertisement configuration with one GET per call and awaits the reply as a
 * coroutine. Every failure becomes an empty result with a reason.
 */
#include "config_service.h"

#include "delete_later.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr int kTimeoutMs = 15'000;
// The file is a few hundred bytes; anything far larger is not it.
constexpr qint64 kLargestAnswer = 1 << 20;

}  // namespace

ConfigService::ConfigService(QUrl address)
    : m_address(std::move(address)), m_network(std::make_shared<QNetworkAccessManager>()) {}

ConfigService::~ConfigService() = default;

QCoro::Task<std::optional<AdvertisementConfig>> ConfigService::loadAdvertisementConfig(QString *error) {
    // The manager stays alive for the request even when this service goes first.
    std::shared_ptr<QNetworkAccessManager> network = m_network;
    QNetworkRequest request(m_address);
    request.setTransferTimeout(kTimeoutMs);
    std::unique_ptr<QNetworkReply, platform::DeleteLater> reply(network->get(request));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QString why;
    std::optional<AdvertisementConfig> config;
    // An invalid status attribute means no HTTP answer arrived, as after a network error or the
    // transfer timeout, so the reply's error text is reported instead of a status code.
    if (!status.isValid())
        why = QStringLiteral("the advertisement configuration could not be fetched: %1").arg(reply->errorString());
    else if (status.toInt() < 200 || status.toInt() > 299)
        why = QStringLiteral("the advertisement configuration answered HTTP %1").arg(status.toInt());
    else if (reply->bytesAvailable() > kLargestAnswer)
        why = QStringLiteral("the advertisement configuration is too large");
    else
        config = AdvertisementConfig::fromJson(reply->readAll(), &why);
    // why stays empty on success, so the caller's error text is cleared rather than left stale.
    if (error)
        *error = why;
    co_return config;
}
