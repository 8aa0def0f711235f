#pragma once
// The top-level shell: runs the tracked start-up tasks (the stored chat sign-in, the
// preferences, the feed set-up), shows their status lines until the application can be
// built, then builds it with the top navigator at "/home" for a restored sign-in and at
// "/login_page" otherwise.

#include "feed_setup.h"
#include "splash_state.h"
#include "preferences.h"
#include "task_tracker.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>
#include <memory>

#include "dialogs/dialogs.h"
#include "navigator.h"
#include "scope.h"

#include "chat/korvi_chat_client.h"
#include "feed/korvi_feed_client.h"
namespace chatkit {
class PersistenceClient;
}
class AppConfig;
class AppLocalizations;
namespace platform {
class ErrorReporter;
class SecureStore;
}

class MyAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by main")
    Q_PROPERTY(TaskTracker *tasks READ tasks CONSTANT)
    Q_PROPERTY(Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(Dialogs *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(bool appVisible READ appVisible NOTIFY stateChanged)
    Q_PROPERTY(bool loadingVisible READ loadingVisible NOTIFY stateChanged)
    Q_PROPERTY(QString currentUserId READ currentUserId NOTIFY currentUserChanged)
    Q_PROPERTY(QString storeNotice READ storeNotice NOTIFY storeNoticeChanged)
    Q_PROPERTY(SplashState *splash READ splash CONSTANT)
    Q_PROPERTY(bool connectionDone READ connectionDone NOTIFY stateChanged)
public:
    struct Services {
        // The run's settings and texts (required), and where handled failures are reported.
        const AppConfig *config = nullptr;
        const AppLocalizations *texts = nullptr;
        platform::ErrorReporter *reporter = nullptr;
        platform::SecureStore *secureStore = nullptr;
        // Loads the preferences store (the "Loading preferences" task).
        std::function<QCoro::Task<platform::Preferences *>()> loadPreferences;
        // Makes the run's chat client for an API key (log level severe, 15 s time-outs).
        std::function<KorviChatClient *(QString apiKey)> makeChatClient;
        std::function<KorviFeedClient *(QString apiKey)> makeFeedClient;
        // The program-wide offline store of the chat kit.
        chatkit::PersistenceClient *chatPersistence = nullptr;
        // Shown when the secure store keeps the sign-in for this run only.
        QString storeNotice;
    };

    explicit MyAppState(Services services, QObject *parent = nullptr);
    ~MyAppState() override;

    // The shell's start (initState): starts the connection and preferences tasks.
    void start();

    TaskTracker *tasks() const { return m_tasks; }
    Navigator *navigator() const { return m_navigator.get(); }
    Dialogs *dialogs() const { return m_dialogs; }
    Scope *scope() const { return m_scope; }
    SplashState *splash() const { return m_splash; }
    // The start-up connection task has finished: the splash may leave.
    bool connectionDone() const { return m_connectionDone; }
    platform::Preferences *preferences() const { return m_preferences; }
    // The chat client of this run (the connection task's result), or none yet.
    KorviChatClient *initClient() const { return m_initClient; }
    KorviFeedClient *feedClient() const { return m_feedClient; }

    bool appVisible() const;
    bool loadingVisible() const;
    // The id of the chat user signed in now: the home page's client's, else this run's.
    QString currentUserId() const;
    QString storeNotice() const { return m_services.storeNotice; }
    // The secure store keeps the sign-in for this run only from now on (the keyring failed).
    void setStoreNotice(const QString &notice);

    static inline const QString kInitConnection = QStringLiteral("Initialize connection");
    static inline const QString kLoadingPreferences = QStringLiteral("Loading preferences");
    static inline const QString kInitFeed = QStringLiteral("Initialize feed");

signals:
    void stateChanged();
    void currentUserChanged();
    void storeNoticeChanged();
    // The application was built at its first route.
    void appBuilt(const QString &initialRoute);

private:
    QCoro::Task<KorviChatClient *> initConnection();
    QCoro::Task<> connectStoredUser(QPointer<KorviChatClient> client, chatkit::User user, QString token);
    void buildAppIfReady();
    bool chatUserSet() const;
    void followActiveClient();

    Services m_services;
    TaskTracker *m_tasks;
    Dialogs *m_dialogs;
    SplashState *m_splash;
    Scope *m_scope;
    std::unique_ptr<Navigator> m_navigator;
    FeedSetup m_feedSetup;
    QPointer<platform::Preferences> m_preferences;
    QPointer<KorviChatClient> m_initClient;
    QPointer<KorviFeedClient> m_feedClient;
    QPointer<KorviChatClient> m_activeClient;
    QMetaObject::Connection m_activeClientConnection;
    bool m_connectionDone = false;
    bool m_appBuilt = false;
    QElapsedTimer m_startTime;
};
