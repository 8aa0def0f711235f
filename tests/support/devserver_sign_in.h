#pragma once
// The program's side of the devserver for tests that run the program's own classes:
// deployment settings that point at it, and a demo account's sign-in kept in a secure
// store as the login keeps it. Header-only: the fixture library does not link the program.

#include "devserver_fixture.h"

#include "app_config.h"
#include "secure_store.h"
#include "user.h"

#include <QCoroTask>

#include <functional>

// Settings with the account server, the chat and feed services and the API key on the devserver.
inline AppConfig devServerConfig(const DevServerFixture &server) {
    AppConfig config;
    config.accountServer = server.baseUrl();
    config.chatUrl = server.baseUrl();
    config.feedUrl = server.baseUrl() + QStringLiteral("/api/");
    config.streamApiKey = server.apiKey();
    config.adConfigUrl = server.baseUrl() + QStringLiteral("/ads/config.json");
    return config;
}

// Signs a demo account in on the account server and keeps the sign-in in `store`;
// `edit` may change the account record first. False when the account server refuses.
inline bool storeSignIn(DevServerFixture &server, platform::SecureStore &store, const QString &username,
                        const std::function<void(nlohmann::ordered_json &)> &edit = {}) {
    nlohmann::ordered_json record = server.login(username);
    if (!record.is_object() || !record.contains("userId"))
        return false;
    if (edit)
        edit(record);
    const account::User user = account::User::fromJson(record);
    QCoro::waitFor(store.write(QStringLiteral("user"), user.toJsonString()));
    QCoro::waitFor(store.write(QStringLiteral("STREAM_API_KEY"), server.apiKey()));
    QCoro::waitFor(store.write(QStringLiteral("STREAM_USER_ID"), user.streamUserId()));
    QCoro::waitFor(store.write(QStringLiteral("STREAM_TOKEN"), user.chatToken.value_or(QString())));
    return true;
}
