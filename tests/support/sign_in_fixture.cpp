/*
 * Builds program settings aimed at a running devserver and stores a demo account's sign-in in a
 * secure store. configFor takes every service address from the fixture's base URL, so the server
 * must have started first. storeSignIn logs in over HTTP, then writes four store entries, each
 * write waited on before the next.
 */
#include "sign_in_fixture.h"

#include "devserver_fixture.h"
#include "secure_store.h"
#include "user.h"

#include <QCoroTask>

AppConfig configFor(const DevServerFixture &server) {
    AppConfig config;
    config.accountServer = server.baseUrl();
    config.chatUrl = server.baseUrl();
    config.feedUrl = server.baseUrl() + QStringLiteral("/api/");
    config.streamApiKey = server.apiKey();
    config.adConfigUrl = server.baseUrl() + QStringLiteral("/ads/config.json");
    config.updaterProgram.clear();
    return config;
}

bool storeSignIn(DevServerFixture &server, platform::SecureStore &store, const QString &username) {
    const auto record = server.login(username);
    // A refused login gives null, which fails is_object, and the store is left untouched.
    if (!record.is_object() || !record.contains("userId"))
        return false;
    const account::User user = account::User::fromJson(record);
    QCoro::waitFor(store.write(QStringLiteral("user"), user.toJsonString()));
    QCoro::waitFor(store.write(QStringLiteral("STREAM_API_KEY"), server.apiKey()));
    QCoro::waitFor(store.write(QStringLiteral("STREAM_USER_ID"), user.streamUserId()));
    QCoro::waitFor(store.write(QStringLiteral("STREAM_TOKEN"), user.chatToken.value_or(QString())));
    return true;
}
