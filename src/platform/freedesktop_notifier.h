#pragma once
// Notifications through the desktop's org.freedesktop.Notifications service on the session
// bus. Calls are asynchronous; the server's ids are kept per key so that a new
// notification replaces the one still up. Only clicks on our own ids are reported. Without
// a server, one log line and nothing else.

#include "desktop_notifier.h"

#include <QDBusPendingCall>
#include <QHash>
#include <QSet>
#include <QVariantList>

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
    // Each Notify call is numbered; one answered after its key (or every key) was closed
    // is closed at once, so a close never misses a notification still on its way.
    struct ClosedKey {
        quint64 upToSerial = 0;
        uint id = 0;  // the one closed then, if it was known
    };
    quint64 m_lastSerial = 0;
    quint64 m_allClosedUpTo = 0;
    QHash<QString, ClosedKey> m_closed;
};

}  // namespace platform
