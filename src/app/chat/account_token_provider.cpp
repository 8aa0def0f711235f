/*
 * Implements the chat token provider by asking the account server for the member's current record
 * with the stored sign-in token.
 */
#include "chat/account_token_provider.h"

#include "auth_service.h"
#include "secure_store.h"
#include "user.h"
#include "user_response.h"

#include <QDebug>

AccountTokenProvider::AccountTokenProvider(QString accountServer, platform::SecureStore *store)
    : m_accountServer(std::move(accountServer)), m_store(store) {}

QCoro::Task<QString> AccountTokenProvider::token(QString userId) {
    const std::optional<QString> stored = co_await m_store->read(QStringLiteral("user"));
    // Without a stored record or a sign-in token there is nothing to ask with, so an empty token
    // is returned before any network call.
    if (!stored || stored->isEmpty())
        co_return QString();
    const account::User record = account::User::fromJsonString(*stored);
    if (!record.token || record.token->isEmpty())
        co_return QString();
    account::AuthService auth(m_accountServer);
    const account::User fresh = account::readUserResponse(co_await auth.getUser(*record.token));
    const QString chatToken = fresh.chatToken.value_or(QString());
    // A record for another member, one with no chat token, or a deactivated account each give
    // empty, and nothing is written.
    if (fresh.streamUserId() != userId || chatToken.isEmpty() || fresh.deactivateAt) {
        qInfo().noquote() << "the account server gave no chat token for this member";
        co_return QString();
    }
    account::User updated = record;
    updated.chatToken = chatToken;
    // The stored record is rewritten with the new chat token before the separate STREAM_TOKEN
    // entry. Every other field keeps its old stored value.
    co_await m_store->write(QStringLiteral("user"), updated.toJsonString());
    co_await m_store->write(QStringLiteral("STREAM_TOKEN"), chatToken);
    co_return chatToken;
}
