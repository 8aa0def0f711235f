#pragma once
// The program's feed client: the feed kit's client plus a replaying channel of the
// current feed user, so that screens opened at any time learn who the feed user is.

#include "feed/replaying_value.h"

#include <feed_client.h>

class AppConfig;

class KorviFeedClient : public feedkit::FeedClient {
    Q_OBJECT
public:
    // The deployment's client: the service address, and the API key when `apiKey` is
    // empty, come from `config`.
    KorviFeedClient(const QString &apiKey, const AppConfig &config, QObject *parent = nullptr);
    KorviFeedClient(const QString &apiKey, const QUrl &baseUrl, QObject *parent = nullptr);
    ~KorviFeedClient() override;

    // How many clients exist now: each sign-in makes one and its end deletes it.
    static int liveInstances();

    // Sets the user and publishes the outcome (the user or the failure) on the channel
    // before handing it to the caller.
    QCoro::Task<feedkit::FeedUser> setUser(feedkit::FeedUser user, QString token,
                                           feedkit::Json extraData = feedkit::Json::object()) override;

    ReplayingValue<feedkit::FeedUser> &currentUserStream() { return m_currentUserStream; }

private:
    ReplayingValue<feedkit::FeedUser> m_currentUserStream;
};
