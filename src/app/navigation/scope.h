#pragma once
// The services a page can use, handed down the navigators: the shell's scope holds the
// program-wide ones, and the home page's scope adds the signed-in member's clients. A
// scope answers from its parent for whatever it does not hold itself.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class AppConfig;
class AppLocalizations;
class Dialogs;
class KorviChatClient;
class KorviFeedClient;
#include "navigator.h"
namespace platform {
class ErrorReporter;
class Preferences;
class SecureStore;
}
namespace chatkit {
class PersistenceClient;
}

class Scope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell and the home page")
    Q_PROPERTY(QObject *dialogs READ dialogsObject CONSTANT)
    Q_PROPERTY(QObject *preferences READ preferencesObject CONSTANT)
    Q_PROPERTY(Navigator *topNavigator READ topNavigator CONSTANT)
    Q_PROPERTY(QObject *chatClient READ chatClientObject CONSTANT)
    Q_PROPERTY(QObject *feedClient READ feedClientObject CONSTANT)
    Q_PROPERTY(bool freshSignUp READ freshSignUp CONSTANT)
public:
    struct Services {
        // The run's settings and texts; the shell's scope always holds them.
        const AppConfig *config = nullptr;
        const AppLocalizations *texts = nullptr;
        // Where handled failures are reported; none: they are only logged.
        platform::ErrorReporter *reporter = nullptr;
        Dialogs *dialogs = nullptr;
        platform::Preferences *preferences = nullptr;
        platform::SecureStore *secureStore = nullptr;
        Navigator *topNavigator = nullptr;
        chatkit::PersistenceClient *chatPersistence = nullptr;
        // Watched: the clients go away at sign-out while pages may still be leaving.
        QPointer<KorviChatClient> chatClient;
        QPointer<KorviFeedClient> feedClient;
        bool freshSignUp = false;
    };

    explicit Scope(Services services, Scope *parentScope = nullptr, QObject *parent = nullptr);

    // The top navigator is made with its scope, so the shell hands it over afterwards.
    void setTopNavigator(Navigator *navigator) { m_services.topNavigator = navigator; }
    // The shell's preferences arrive with their start-up task.
    void setPreferences(platform::Preferences *preferences) { m_services.preferences = preferences; }

    const AppConfig &config() const;
    const AppLocalizations &texts() const;
    platform::ErrorReporter *reporter() const;
    Dialogs *dialogs() const;
    platform::Preferences *preferences() const;
    platform::SecureStore *secureStore() const;
    Navigator *topNavigator() const;
    chatkit::PersistenceClient *chatPersistence() const;
    KorviChatClient *chatClient() const;
    KorviFeedClient *feedClient() const;
    bool freshSignUp() const;

private:
    // What the nearest scope up the chain holds in `field`, which must be set there.
    template <typename T>
    const T &held(const T *Services::*field) const;
    QObject *dialogsObject() const;
    QObject *preferencesObject() const;
    QObject *chatClientObject() const;
    QObject *feedClientObject() const;

    Services m_services;
    QPointer<Scope> m_parentScope;
};
