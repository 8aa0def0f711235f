/*
 * Sends desktop notifications to the session bus's notification server and tracks the ids it
 * returns per conversation key. The constructor subscribes to the server's click, activation-token
 * and closed signals and asks for its capabilities. Until that answer arrives, show() parks
 * notifications in m_waiting. send() allows one Notify call per key at a time and keeps the newest
 * notification in that key's PendingCall, so the next call can pass the id it replaces. Answers
 * fill the id-to-key maps that close(), the click handler and forget() rely on.
 */
#include "freedesktop_notifier.h"

#include "xml_text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QVariantMap>

#include <utility>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDefaultAction = QStringLiteral("default");
// In Notify's timeout argument, -1 leaves the expiry to the server.
constexpr int kTimeoutServerDefault = -1;

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QString appName, QString iconPath, QString desktopEntry, QObject *parent)
    : DesktopNotifier(parent),
      m_appName(std::move(appName)),
      m_iconPath(std::move(iconPath)),
      m_desktopEntry(std::move(desktopEntry)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kService, QStringLiteral("ActivationToken"), this,
                SLOT(onActivationToken(uint, QString)));
    bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
    // Until this answer comes back, show() only queues.
    readCapabilities();
}

FreedesktopNotifier::~FreedesktopNotifier() = default;

// Plain asynchronous calls: a QDBusInterface would introspect the server first, a
// blocking round trip on the GUI thread each time the program starts.
QDBusPendingCall FreedesktopNotifier::callServer(const QString &method, const QVariantList &arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().asyncCall(message);
}

void FreedesktopNotifier::readCapabilities() {
    auto *watcher = new QDBusPendingCallWatcher(callServer(QStringLiteral("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        // An error answer, such as no server at all, counts as plain text and still marks the
        // capabilities known. The queued notifications are then sent and fail through
        // onNotifyAnswered's single log line.
        m_bodyMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
        m_capabilitiesKnown = true;
        // Taken out before the loop; m_capabilitiesKnown is already true, so nothing joins
        // m_waiting while it drains.
        const QList<DesktopNotification> waiting = std::exchange(m_waiting, {});
        for (const DesktopNotification &notification : waiting)
            send(notification);
    });
}

void FreedesktopNotifier::show(const DesktopNotification &notification) {
    if (!m_capabilitiesKnown) {
        // One per conversation is enough: a later one replaces it anyway.
        m_waiting.removeIf([&](const DesktopNotification &n) { return n.key == notification.key; });
        m_waiting << notification;
        return;
    }
    send(notification);
}

void FreedesktopNotifier::send(const DesktopNotification &notification) {
    const QString key = notification.key;
    if (const auto pending = m_inFlight.find(key); pending != m_inFlight.end()) {
        // One call per conversation at a time: the next must know the id to replace.
        pending->next = notification;
        return;
    }
    // An empty PendingCall marks the key busy until onNotifyAnswered takes it out.
    m_inFlight.insert(key, {});
    QVariantMap hints;
    if (!m_desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    if (!notification.iconPath.isEmpty())
        hints.insert(QStringLiteral("image-path"), notification.iconPath);
    // 0 asks for a new notification; a known id makes the server replace that one.
    const uint replaces = m_idByKey.value(key, 0);
    // A server that reads markup would parse the body, so it is escaped there.
    const QString body = m_bodyMarkup ? escapeXmlText(notification.body) : notification.body;
    auto *watcher = new QDBusPendingCallWatcher(
        callServer(QStringLiteral("Notify"), {m_appName, replaces, m_iconPath, notification.summary, body,
                                              QStringList{kDefaultAction, QStringLiteral("Open")}, hints,
                                              kTimeoutServerDefault}),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        onNotifyAnswered(key, *call);
    });
}

void FreedesktopNotifier::onNotifyAnswered(const QString &key, const QDBusPendingReply<uint> &reply) {
    // Taking the entry frees the key before the send below; otherwise that send would see the key
    // in flight and queue again.
    const PendingCall pending = m_inFlight.take(key);
    if (reply.isError()) {
        if (!m_serverMissingLogged)
            qInfo().noquote() << "desktop notifications are not available:" << reply.error().message();
        m_serverMissingLogged = true;
    } else if (pending.closeWhenAnswered) {
        // Closed while the server was still answering: it goes now that its id is known,
        // unless that id (a replacement) was closed already.
        if (reply.value() != pending.closedId)
            callServer(QStringLiteral("CloseNotification"), {reply.value()});
    } else {
        const uint id = reply.value();
        // When the server hands out a new id instead of replacing, the old id's reverse entry
        // goes, so signals for it are ignored.
        if (const uint old = m_idByKey.value(key, 0); old && old != id)
            m_keyById.remove(old);
        m_idByKey.insert(key, id);
        m_keyById.insert(id, key);
    }
    // Runs after errors and closes too, so the latest notification shown while waiting is still
    // sent.
    if (pending.next)
        send(*pending.next);
}

void FreedesktopNotifier::close(const QString &key) {
    m_waiting.removeIf([&](const DesktopNotification &n) { return n.key == key; });
    const uint id = m_idByKey.value(key, 0);
    if (const auto pending = m_inFlight.find(key); pending != m_inFlight.end())
        *pending = PendingCall{true, id, std::nullopt};
    if (!id)
        return;
    callServer(QStringLiteral("CloseNotification"), {id});
    // Forgotten at once rather than on NotificationClosed, so a late click on it is not reported.
    forget(id);
}

void FreedesktopNotifier::closeAll() {
    m_waiting.clear();
    // Keys with a call under way count even without an id, so their answers close what they
    // create.
    QSet<QString> keys(m_inFlight.keyBegin(), m_inFlight.keyEnd());
    for (auto it = m_idByKey.keyBegin(); it != m_idByKey.keyEnd(); ++it)
        keys.insert(*it);
    // Iterates over a copy because close() removes entries from the maps.
    for (const QString &key : std::as_const(keys))
        close(key);
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString &action) {
    // The signal goes to every client of the server: other programs' ids are not ours.
    const auto it = m_keyById.constFind(id);
    // Only the default action is offered in send(); any other is ignored.
    if (it == m_keyById.cend() || action != kDefaultAction)
        return;
    const QString key = *it;
    // The token sent before the click goes along; without one, take() yields an empty string.
    emit activated(key, m_tokens.take(id));
}

void FreedesktopNotifier::onActivationToken(uint id, const QString &token) {
    if (m_keyById.contains(id))
        m_tokens.insert(id, token);
}

void FreedesktopNotifier::onNotificationClosed(uint id, uint) {
    // A click closes the notification too; the click's own signal comes first.
    if (m_keyById.contains(id))
        forget(id);
}

void FreedesktopNotifier::forget(uint id) {
    const QString key = m_keyById.take(id);
    // The key may already map to a newer id from a replacement; only a match is removed.
    if (m_idByKey.value(key) == id)
        m_idByKey.remove(key);
    m_tokens.remove(id);
}

}  // namespace platform
