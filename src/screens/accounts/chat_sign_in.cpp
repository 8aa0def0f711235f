/*
 * Connects the freshly signed-in member to chat. The client is placed in clients before the first
 * await, so whichever step throws, the caller still holds it to retire. The three chat sign-in
 * keys are written only after connectUser succeeds.
 */
#include "chat_sign_in.h"

#include "account_errors.h"
#include "app_config.h"
#include "chat_user_from_record.h"
#include "error_reporter.h"
#include "scope.h"
#include "secure_store.h"
#include "signed_in_clients.h"
#include "user.h"

#include "chat/korvi_chat_client.h"

QCoro::Task<chatkit::User> connectSignedInMember(Scope *scope, PendingClients &clients, bool withPersistence) {
    platform::SecureStore *store = scope->secureStore();
    const AppConfig &config = scope->config();
    auto *chat = new KorviChatClient(config.streamApiKey, config, store, chatkit::LogLevel::Info);
    clients.chat = chat;
    if (withPersistence)
        chat->setPersistenceClient(scope->chatPersistence());
    const std::optional<QString> stored = co_await store->read(QStringLiteral("user"));
    if (!stored || stored->isEmpty())
        throw account::JsonFailure::withMessage(QStringLiteral("Something went wrong when connecting user"));
    const account::User user = account::User::fromJsonString(*stored);
    const chatkit::User chatUser = chatUserFromRecord(user);
    // A record without a chat token connects with an empty one.
    const QString chatToken = user.chatToken.value_or(QString());
    co_await chat->connectUser(chatUser, chatToken);
    // Not awaited, so a failed write does not fail the sign-in, and the writes may finish after
    // this returns.
    platform::runDetached(store->write(QStringLiteral("STREAM_API_KEY"), config.streamApiKey));
    platform::runDetached(store->write(QStringLiteral("STREAM_USER_ID"), chatUser.id));
    platform::runDetached(store->write(QStringLiteral("STREAM_TOKEN"), chatToken));
    // The returned user is the one the client reports as connected, read again after the awaits.
    if (!clients.chat || !clients.chat->currentUser())
        throw account::JsonFailure::withMessage(QStringLiteral("Something went wrong when connecting user"));
    co_return *clients.chat->currentUser();
}
