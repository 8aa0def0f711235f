#pragma once
// Rebuilding the activity-feed client at start-up from the stored account record, and
// refreshing a record that lacks the feed-file token from the account server.

#include <QCoroTask>
#include <QObject>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class AppConfig;
class AppLocalizations;
class KorviChatClient;
class KorviFeedClient;
class Navigator;
namespace account {
struct User;
}
namespace chatkit {
struct User;
}
namespace platform {
class ErrorReporter;
class SecureStore;
}

// The feed user's profile data from a chat user: {"full_name", "profile_image"}.
nlohmann::ordered_json feedProfile(const chatkit::User &user);

class FeedSetup {
public:
    struct Services {
        const AppConfig *config = nullptr;
        const AppLocalizations *texts = nullptr;
        platform::ErrorReporter *reporter = nullptr;
        platform::SecureStore *secureStore = nullptr;
        // The top navigator, while it exists.
        std::function<Navigator *()> navigator;
        // Makes the run's feed client for an API key.
        std::function<KorviFeedClient *(QString apiKey)> makeFeedClient;
    };

    explicit FeedSetup(Services services);

    // The feed task: waits for the chat client's first user, makes the feed client and
    // hands it to `publish`, then updates the feed user's profile once the chat service
    // has sent the user's own (on connecting).
    QCoro::Task<> run(KorviChatClient *chatClient, std::function<void(KorviFeedClient *)> publish);

    // The feed client for the stored record, or none (no user, no record, no feed token).
    QCoro::Task<KorviFeedClient *> initFeedClient(chatkit::User chatUser, KorviChatClient *chatClient);

    // A fresh record from the account server, or none (failures are logged and reported).
    QCoro::Task<std::optional<account::User>> getNewUser(QString token);

private:
    Services m_services;
    QString m_feedUserId;  // the id given to the feed client's set-user
};
