#pragma once
// The program's chat client: the kit's client with the program's state holder
// (KorviClientState, which follows application-wide bans), the push-delivery switch kept
// in the secure store ("ALLOW_NOTIFICATION"), and the installation's push token
// ("PUSH_TOKEN", usable when "PUSH_TOKEN_VER" is "2"), whose device is removed from the
// chat service when the user disconnects or switches push delivery off.

#include "chat/push_registrar.h"
#include "util/channel_kinds.h"

#include "chatkit/client/chat_client.h"

#include <QPointer>

#include <memory>
#include <optional>

class AppConfig;
namespace platform {
class SecureStore;
}

class KorviChatClient : public chatkit::ChatClient {
    Q_OBJECT
    Q_PROPERTY(bool allowNotification READ allowNotificationOrFalse NOTIFY allowNotificationChanged)
    Q_PROPERTY(bool allowNotificationLoaded READ allowNotificationLoaded NOTIFY allowNotificationChanged)

public:
    // Secure-store keys.
    static constexpr const char *allowNotificationKey = "ALLOW_NOTIFICATION";
    static constexpr const char *pushTokenKey = "PUSH_TOKEN";
    static constexpr const char *pushTokenVersionKey = "PUSH_TOKEN_VER";

    // The deployment's client: the chat service address, the image hosts and the help
    // assistant come from `config`. `store` keeps the switch and the push token; `push`
    // null: the Firebase registrar.
    KorviChatClient(const QString &apiKey, const AppConfig &config, platform::SecureStore *store,
                    chatkit::LogLevel logLevel = chatkit::LogLevel::Info,
                    std::chrono::milliseconds connectTimeout = std::chrono::seconds(6),
                    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(6),
                    std::shared_ptr<PushRegistrar> push = nullptr, QObject *parent = nullptr);
    // The same against a given chat service address, without a help assistant (tests).
    KorviChatClient(const QString &apiKey, chatkit::ChatClientOptions options, platform::SecureStore *store,
                    std::shared_ptr<PushRegistrar> push, QObject *parent = nullptr);
    ~KorviChatClient() override;

    // How many clients exist now: each sign-in makes one and its end deletes it.
    static int liveInstances();

    // The deployment's help assistant, whose channel the lists and pages name after it.
    const HelpAssistant &helpAssistant() const { return m_helpAssistant; }

    // The push-delivery switch; none until the stored value was read.
    std::optional<bool> allowNotification() const { return m_allowNotification; }
    bool allowNotificationLoaded() const { return m_allowNotification.has_value(); }
    bool allowNotificationOrFalse() const { return m_allowNotification.value_or(false); }
    // Switches push delivery on (registering this installation) or off (removing its
    // device). The stored switch is written first; a failed registration is thrown and
    // leaves the switch as it was.
    QCoro::Task<> setAllowNotification(bool value);

    // The push token of this installation, when one is stored and usable.
    std::optional<QString> pushToken() const { return m_pushToken; }
    // Waits until the stored switch and push token were read.
    QCoro::Task<> loaded();

    // Removes this installation's push device, disconnects the user and installs a fresh
    // state holder (so that the next user's bans are followed again). A failed device
    // removal is thrown after the disconnect.
    QCoro::Task<> disconnectUser() override;
    QCoro::Task<> dispose() override;

signals:
    void allowNotificationChanged();
    void storeLoaded();

private:
    void setup();
    QCoro::Task<> loadSwitch();
    QCoro::Task<> loadPushToken();
    // Forgets the push token and removes its device from the chat service.
    QCoro::Task<> switchOffPush();

    QPointer<platform::SecureStore> m_store;
    HelpAssistant m_helpAssistant;
    std::shared_ptr<PushRegistrar> m_push;
    std::optional<bool> m_allowNotification;
    std::optional<QString> m_pushToken;
    int m_pendingLoads = 0;
    // Connections to push-token refresh notices (none with the Firebase registrar).
    QList<QMetaObject::Connection> m_tokenSubscriptions;
};

// The help assistant of the deployment `client` belongs to; none for a client of the kit
// alone.
HelpAssistant helpAssistantOf(const chatkit::ChatClient *client);
