#pragma once
// The top-level shell: runs the tracked start-up tasks, shows their status lines until the
// application can be built, then builds it with the top navigator at its first route.

#include "task_tracker.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

#include "preferences.h"

class Navigator;
namespace platform {
class SecureStore;
}

class MyAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by main")
    Q_PROPERTY(TaskTracker *tasks READ tasks CONSTANT)
    Q_PROPERTY(Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(bool appVisible READ appVisible NOTIFY stateChanged)
    Q_PROPERTY(bool loadingVisible READ loadingVisible NOTIFY stateChanged)
    Q_PROPERTY(QString currentUserId READ currentUserId NOTIFY stateChanged)
    Q_PROPERTY(QString storeNotice READ storeNotice CONSTANT)
public:
    struct Services {
        platform::SecureStore *secureStore = nullptr;
        // Loads the preferences store (the "Loading preferences" task).
        std::function<QCoro::Task<platform::Preferences *>()> loadPreferences;
        // Shown when the secure store keeps the sign-in for this run only.
        QString storeNotice;
    };

    explicit MyAppState(Services services, QObject *parent = nullptr);
    ~MyAppState() override;

    // The shell's start: runs the start-up tasks (initState).
    void start();

    TaskTracker *tasks() const { return m_tasks; }
    Navigator *navigator() const { return m_navigator.get(); }
    platform::Preferences *preferences() const { return m_preferences; }
    bool appVisible() const;
    bool loadingVisible() const;
    QString currentUserId() const;
    QString storeNotice() const { return m_services.storeNotice; }
    // The first route of the application once it is built.
    QString initialRoute() const;

    static inline const QString kInitConnection = QStringLiteral("Initialize connection");
    static inline const QString kLoadingPreferences = QStringLiteral("Loading preferences");
    static inline const QString kInitFeed = QStringLiteral("Initialize feed");

signals:
    void stateChanged();

private:
    QCoro::Task<> initConnection();
    void buildAppIfReady();

    Services m_services;
    TaskTracker *m_tasks;
    std::unique_ptr<Navigator> m_navigator;
    QPointer<platform::Preferences> m_preferences;
    bool m_connectionDone = false;
    bool m_appBuilt = false;
    QElapsedTimer m_startTime;
};
