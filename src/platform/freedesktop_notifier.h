#pragma once
// Notifications through the desktop's org.freedesktop.Notifications service on the session
// bus. Calls are asynchronous; the server's ids are kept per key so that a new
// notification replaces the one still up. Only clicks on our own ids are reported. Without
// a server, one log line and nothing else.

#include "desktop_notifier.h"

#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QHash>
#include <QSet>
#include <QVariantList>

#include <optional>

namespace platform {

class FreedesktopNotifier : public DesktopNotifier {
    Q_OBJECT
public:
    // `appName` names the program; `iconPath` is its logo file; `desktopEntry` the name of
    // its .desktop file without the extension.
    FreedesktopNotifier(QString appName, QString iconPath, QString desktopEntry, QObject *parent = nullptr);
    ~FreedesktopNotifier() override;

    void show(const DesktopNotification &notification) override;
    void close(const QString &key) override;
    void closeAll() override;

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onActivationToken(uint id, const QString &token);
    void onNotificationClosed(uint id, uint reason);

private:
    static QDBusPendingCall callServer(const QString &method, const QVariantList &arguments = {});
    void readCapabilities();
    void send(const DesktopNotification &notification);
    void onNotifyAnswered(const QString &key, const QDBusPendingReply<uint> &reply);
    void forget(uint id);

    QString m_appName;
    QString m_iconPath;
    QString m_desktopEntry;
    bool m_serverMissingLogged = false;
    bool m_capabilitiesKnown = false;
    bool m_bodyMarkup = false;
    // Shown before the server said whether it reads markup; sent once it has.
    QList<DesktopNotification> m_waiting;
    QHash<QString, uint> m_idByKey;
    QHash<uint, QString> m_keyById;
    QHash<uint, QString> m_tokens;  // activation tokens waiting for their click
    // The Notify call under way per key: what to do once the server gave its id.
    struct PendingCall {
        bool closeWhenAnswered = false;
        uint closedId = 0;  // closed meanwhile already, if it was known
        std::optional<DesktopNotification> next;  // shown meanwhile: sent after, replacing
    };
    QHash<QString, PendingCall> m_inFlight;
};

}  // namespace platform
