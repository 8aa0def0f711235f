/*
 * Builds feed clients from configuration or an explicit address, counts live instances in a
 * file-level counter, and wraps the base setUser so that its outcome, success or failure, is
 * pushed to the current-user channel before the caller receives it.
 */
#include "feed/korvi_feed_client.h"

#include "app_config.h"

KorviFeedClient::KorviFeedClient(const QString &apiKey, const AppConfig &config, QObject *parent)
    : KorviFeedClient(apiKey.isEmpty() ? config.streamApiKey : apiKey, QUrl(config.feedUrl), parent) {}

namespace {
int g_liveClients = 0;  // clients live on the user-interface thread only
}

KorviFeedClient::KorviFeedClient(const QString &apiKey, const QUrl &baseUrl, QObject *parent)
    : feedkit::FeedClient(apiKey, baseUrl, parent) {
    ++g_liveClients;
}

KorviFeedClient::~KorviFeedClient() {
    --g_liveClients;
}

int KorviFeedClient::liveInstances() {
    return g_liveClients;
}

QCoro::Task<feedkit::FeedUser> KorviFeedClient::setUser(feedkit::FeedUser user, QString token, feedkit::Json extraData) {
    // The guard stops publishing when the client was deleted while the call was suspended; the
    // caller still gets the result or the error.
    QPointer<KorviFeedClient> self(this);
    std::exception_ptr failure;
    try {
        feedkit::FeedUser stored = co_await feedkit::FeedClient::setUser(std::move(user), std::move(token), std::move(extraData));
        if (self)
            self->m_currentUserStream.publish(stored);
        co_return stored;
    } catch (...) {
        failure = std::current_exception();
    }
    // The recorded failure is published first, then rethrown so the caller sees the same
    // exception.
    if (self)
        self->m_currentUserStream.fail(failure);
    std::rethrow_exception(failure);
}
