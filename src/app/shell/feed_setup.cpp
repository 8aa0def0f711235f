/*
 * FeedSetup brings up the feed client once a chat user exists. run waits for any current user,
 * then initFeedClient reads the secure store, checks the record, possibly refreshes it through
 * getNewUser, makes the feed client and starts set-user without awaiting it. run then publishes
 * the client, waits for the user the connected service sends, and pushes that profile to the feed.
 * m_feedUserId, set in initFeedClient, is what run later updates.
 */
#include "feed_setup.h"
#include "end_stored_sign_in.h"
#include "signal_awaiter.h"

#include "app_config.h"
#include "app_localizations.h"
#include "auth_service.h"
#include "error_reporter.h"
#include "navigator.h"
#include "secure_store.h"
#include "user_response.h"

#include "chat/korvi_chat_client.h"
#include "feed/korvi_feed_client.h"


#include <QDebug>
#include <QPointer>

// The same profile shape is sent by set-user and by the later updateUser.
nlohmann::ordered_json feedProfile(const chatkit::User &user) {
    return {{"full_name", user.displayName().toStdString()}, {"profile_image", user.image.toStdString()}};
}

namespace {

// Waits until the chat client's current user satisfies `accept`; gives that user. The
// callers pass named functions: a lambda made inside a co_await expression is destroyed
// twice by this compiler (g++ 12).
QCoro::Task<std::optional<chatkit::User>> firstUser(QPointer<KorviChatClient> client,
                                                    const std::function<bool(const chatkit::User &)> &accept) {
    // Rechecks after each currentUserChanged; gives nullopt once the client is destroyed.
    while (client) {
        if (const auto &user = client->currentUser(); user && accept(*user))
            co_return chatkit::User(*user);
        co_await platform::nextSignal(client.data(), &chatkit::ChatClient::currentUserChanged);
    }
    co_return std::nullopt;
}

}  // namespace

FeedSetup::FeedSetup(Services services) : m_services(std::move(services)) {}

QCoro::Task<> FeedSetup::run(KorviChatClient *chatClient, std::function<void(KorviFeedClient *)> publish) {
    QPointer<KorviChatClient> client(chatClient);
    // Accepts any current user, including the one built from the stored record.
    const std::function<bool(const chatkit::User &)> anyUser = [](const chatkit::User &) { return true; };
    const auto first = co_await firstUser(client, anyUser);
    if (!first)
        co_return;
    KorviFeedClient *feed = co_await initFeedClient(*first, client);
    if (!feed)
        co_return;
    publish(feed);
    // The feed may be deleted by whoever received it while run waits below.
    QPointer<KorviFeedClient> feedGuard(feed);
    // The user the service sent on connecting carries its profile (until then the kit
    // holds what the stored record said).
    const std::function<bool(const chatkit::User &)> sentByTheService = [client](const chatkit::User &) {
        return client && client->isConnected();
    };
    const auto named = co_await firstUser(client, sentByTheService);
    // The feed user's id is known once set-user started, before the service answered.
    if (named && feedGuard && !m_feedUserId.isEmpty())
        co_await feedGuard->updateUser(m_feedUserId, feedProfile(*named));
}

QCoro::Task<KorviFeedClient *> FeedSetup::initFeedClient(chatkit::User chatUser, KorviChatClient *chatClient) {
    QPointer<KorviChatClient> client(chatClient);
    platform::SecureStore *store = m_services.secureStore;
    // The three reads run in this order; a missing API key later falls back to the config value,
    // and a missing user id becomes empty.
    const std::optional<QString> apiKey = co_await store->read(QStringLiteral("STREAM_API_KEY"));
    const std::optional<QString> userId = co_await store->read(QStringLiteral("STREAM_USER_ID"));
    const std::optional<QString> text = co_await store->read(QStringLiteral("user"));
    // Without a chat user id or a stored record no feed client is made, and run returns without
    // publishing.
    if (chatUser.id.isEmpty() || !text)
        co_return nullptr;
    account::User record = account::User::fromJsonString(*text);

    if (!record.feedToken) {
        // A record without a feed token ends the stored sign-in.
        QVariantMap hint;
        hint.insert(QStringLiteral("page"), QStringLiteral("feedInit"));
        co_await endStoredSignIn(client.data(), store, m_services.reporter, m_services.navigator, hint);
        co_return nullptr;
    }
    // A record with an auth token but no feed file token is refreshed; the stored record is
    // replaced only when the fresh one has a file token, otherwise the old one is kept.
    if (!record.feedFileToken && record.token) {
        const std::optional<account::User> fresh = co_await getNewUser(*record.token);
        if (fresh && fresh->feedFileToken) {
            co_await store->write(QStringLiteral("user"), fresh->toJsonString());
            record = *fresh;
        }
    }
    KorviFeedClient *feed = m_services.makeFeedClient(apiKey.value_or(m_services.config->streamApiKey));
    feedkit::FeedUser feedUser;
    feedUser.id = userId.value_or(QString());
    feedUser.data = feedProfile(chatUser);
    // Set before set-user completes, so run can use the id right away.
    m_feedUserId = feedUser.id;
    // Not awaited: the feed client is returned while set-user is still running.
    platform::runDetached(feed->setUser(feedUser, *record.feedToken, feedProfile(chatUser)));
    co_return feed;
}

// Every failure, including a deactivated account, is logged, reported with page "feedInit", and
// turned into nullopt.
QCoro::Task<std::optional<account::User>> FeedSetup::getNewUser(QString token) {
    try {
        account::AuthService auth(m_services.config->accountServer);
        const QString body = co_await auth.getUser(token);
        account::User user = account::readUserResponse(body);
        // A set deactivation time counts as a failure carrying the localized account-deleted text.
        if (user.deactivateAt)
            throw account::JsonFailure::withMessage(m_services.texts->accountDeleted());
        co_return user;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            // Rethrown only to tell a JsonFailure, whose message is logged, from any other error.
            std::rethrow_exception(error);
        } catch (const account::JsonFailure &failure) {
            qInfo().noquote() << "feed getUser failed: " + failure.message().value_or(QStringLiteral("unknown"));
        } catch (...) {
            qInfo().noquote() << "feed getUser failed: ";
        }
        platform::reportError(m_services.reporter, error, {{QStringLiteral("page"), QStringLiteral("feedInit")}});
    }
    co_return std::nullopt;
}
