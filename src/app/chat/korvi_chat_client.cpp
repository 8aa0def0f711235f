/*
 * Builds the program's chat client on the kit's client and keeps the push-delivery switch and push
 * token in step with the secure store and the chat service. Construction installs the program's
 * state holder and starts two detached store reads, and loaded() waits until both have finished,
 * successfully or not. setAllowNotification registers or removes this installation's device.
 * disconnectUser removes the device before disconnecting, then installs a fresh state holder.
 */
#include "chat/korvi_chat_client.h"

#include "app_config.h"
#include "chat/account_token_provider.h"
#include "chat/korvi_client_state.h"
#include "secure_store.h"

#include "chatkit/core/detached.h"

#include <QCoroSignal>

using namespace chatkit;

namespace {
ChatClientOptions optionsFrom(const AppConfig &config, platform::SecureStore *store, LogLevel logLevel,
                              std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout) {
    // Without a store the options get no token provider.
    ChatClientOptions options;
    // An expired chat token is renewed through the member's account, once.
    if (store)
        options.tokenProvider = std::make_shared<AccountTokenProvider>(config.accountServer, store);
    options.baseUrl = QUrl(config.chatUrl);
    options.connectTimeout = connectTimeout;
    options.receiveTimeout = receiveTimeout;
    options.logLevel = logLevel;
    options.resizableImageHosts = config.resizableImageHosts;
    return options;
}
}  // namespace

KorviChatClient::KorviChatClient(const QString &apiKey, const AppConfig &config, platform::SecureStore *store,
                                 LogLevel logLevel, std::chrono::milliseconds connectTimeout,
                                 std::chrono::milliseconds receiveTimeout, std::shared_ptr<PushRegistrar> push,
                                 QObject *parent)
    : KorviChatClient(apiKey, optionsFrom(config, store, logLevel, connectTimeout, receiveTimeout), store, std::move(push),
                      parent) {
    // Set after the delegated constructor has already run setup(), which does not read it.
    m_helpAssistant = {config.helpAssistantId, config.helpAssistantName, config.helpAssistantImage};
}

KorviChatClient::KorviChatClient(const QString &apiKey, ChatClientOptions options, platform::SecureStore *store,
                                 std::shared_ptr<PushRegistrar> push, QObject *parent)
    : ChatClient(apiKey, std::move(options), parent),
      m_store(store),
      m_push(push ? std::move(push) : std::make_shared<FirebasePushRegistrar>()) {
    setup();
}

HelpAssistant helpAssistantOf(const chatkit::ChatClient *client) {
    const auto *korvi = qobject_cast<const KorviChatClient *>(client);
    // A null client, or one that is not a KorviChatClient, gets a default-built HelpAssistant.
    return korvi ? korvi->helpAssistant() : HelpAssistant{};
}

namespace {
int g_liveClients = 0;  // clients live on the user-interface thread only
}

KorviChatClient::~KorviChatClient() {
    --g_liveClients;
}

int KorviChatClient::liveInstances() {
    return g_liveClients;
}

void KorviChatClient::setup() {
    ++g_liveClients;
    installState(new KorviClientState(this));
    // Set before the loads start, because either may finish without suspending (no store) and
    // count down during runDetached itself.
    m_pendingLoads = 2;
    runDetached(loadSwitch(), QStringLiteral("reading the notification switch"));
    runDetached(loadPushToken(), QStringLiteral("reading the push token"));
}

QCoro::Task<> KorviChatClient::loadSwitch() {
    QPointer<KorviChatClient> self(this);
    std::optional<QString> stored;
    try {
        if (m_store)
            stored = co_await m_store->read(QString::fromLatin1(allowNotificationKey));
    } catch (...) {
        // A failed read still counts down so that loaded() callers are not left waiting; the
        // switch then stays unread.
        if (self && --m_pendingLoads == 0)
            emit storeLoaded();
        throw;
    }
    if (!self)
        co_return;
    // No stored value means enabled; any stored text other than "1" means disabled.
    m_allowNotification = stored.value_or(QStringLiteral("1")) == QLatin1String("1");
    emit allowNotificationChanged();
    if (--m_pendingLoads == 0)
        emit storeLoaded();
}

QCoro::Task<> KorviChatClient::loadPushToken() {
    QPointer<KorviChatClient> self(this);
    try {
        if (m_store) {
            const auto version = co_await m_store->read(QString::fromLatin1(pushTokenVersionKey));
            // The token is taken only when the stored version is "2" and the token is non-empty;
            // otherwise it stays unset.
            if (self && version == QStringLiteral("2")) {
                const auto token = co_await m_store->read(QString::fromLatin1(pushTokenKey));
                if (self && token && !token->isEmpty())
                    m_pushToken = token;
            }
        }
    } catch (...) {
        if (self && --m_pendingLoads == 0)
            emit storeLoaded();
        throw;
    }
    if (self && --m_pendingLoads == 0)
        emit storeLoaded();
}

QCoro::Task<> KorviChatClient::loaded() {
    // Returns at once when the count is already zero; otherwise resumes on the one storeLoaded
    // emission.
    if (m_pendingLoads > 0)
        co_await qCoro(this, &KorviChatClient::storeLoaded);
}

QCoro::Task<> KorviChatClient::switchOffPush() {
    if (!m_pushToken)
        co_return;
    const QString token = *m_pushToken;
    // Cleared before any await, so a second call in the meantime finds no token and returns.
    m_pushToken.reset();
    // The store removal runs detached and is not awaited; a failing removeDevice reaches the
    // caller with the token already forgotten.
    if (m_store)
        runDetached(m_store->remove(QString::fromLatin1(pushTokenKey)), QStringLiteral("deleting the push token"));
    co_await removeDevice(token);
}

QCoro::Task<> KorviChatClient::setAllowNotification(bool value) {
    if (m_allowNotification == value)
        co_return;
    QPointer<KorviChatClient> self(this);
    // Written detached before registering, so the stored switch holds the new value even if the
    // registration then throws.
    if (m_store)
        runDetached(m_store->write(QString::fromLatin1(allowNotificationKey), value ? QStringLiteral("1") : QStringLiteral("0")),
                    QStringLiteral("storing the notification switch"));
    if (value) {
        const QString token = co_await m_push->registerDevice();
        if (!self)
            co_return;
        // A working registration leaves its token where the next run finds it.
        if (m_store) {
            co_await m_store->write(QString::fromLatin1(pushTokenKey), token);
            // The version is written after the token, so a stored version "2" follows a token
            // already written.
            co_await m_store->write(QString::fromLatin1(pushTokenVersionKey), QStringLiteral("2"));
        }
        co_await addDevice(token, m_push->provider());
        if (!self)
            co_return;
        // Token and switch change only once addDevice has succeeded.
        m_pushToken = token;
        m_allowNotification = true;
        emit allowNotificationChanged();
    } else {
        // The switch is turned off and announced before the device removal, which may throw.
        m_allowNotification = false;
        emit allowNotificationChanged();
        co_await switchOffPush();
    }
}

QCoro::Task<> KorviChatClient::disconnectUser() {
    QPointer<KorviChatClient> self(this);
    std::exception_ptr removalFailure;
    try {
        co_await switchOffPush();
    } catch (...) {
        // The user still leaves: a device left behind must not keep the socket open.
        removalFailure = std::current_exception();
    }
    // The client may be deleted during any await; the QPointer stops the remaining steps from
    // touching it.
    if (!self)
        co_return;
    co_await ChatClient::disconnectUser();
    if (!self)
        co_return;
    installState(new KorviClientState(this));
    if (removalFailure)
        std::rethrow_exception(removalFailure);
}

QCoro::Task<> KorviChatClient::dispose() {
    for (const auto &c : std::as_const(m_tokenSubscriptions))
        disconnect(c);
    m_tokenSubscriptions.clear();
    co_await ChatClient::dispose();
}
