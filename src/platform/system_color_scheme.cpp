/*
 * Tracks whether the desktop prefers a dark colour scheme and emits `darkChanged` only when that
 * answer flips. On Windows the registry is read once, at construction, and never followed
 * afterwards. Elsewhere the object subscribes to the portal's `SettingChanged` signal and then
 * asks for the current value without blocking. Both portal paths feed `applyPortalValue`, which
 * funnels into `setDark`. Until a reply comes, `m_dark` keeps its initial false.
 */
#include "system_color_scheme.h"
#include "desktop_portal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSettings>

namespace platform {

namespace {
using portal::kPath;
using portal::kService;
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
uint unwrap(QVariant value) {
    // Only real `QDBusVariant` wrappers are peeled, so a plain uint stops the loop; a value that
    // is not a number gives 0, which reads as light.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}
}  // namespace

SystemColorScheme::SystemColorScheme(QObject *parent) : QObject(parent) {
#ifdef Q_OS_WIN
    QSettings personalize(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
                          QSettings::NativeFormat);
    // A missing value defaults to 1, so only an explicit 0 means dark.
    setDark(personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0);
#else
    readPortal();
#endif
}

void SystemColorScheme::readPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is read or followed, and the scheme stays light.
    if (!bus.isConnected())
        return;
    // Subscribed before the Read is sent, so a change made while the read is pending still reaches
    // the slot.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // The call times out after 3000 ms. The watcher is a child of this object, so it is destroyed
    // with it if the reply never comes.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QVariant> reply = *w;
        // On an error (no portal, a timeout or an unknown key) the current value is kept.
        if (!reply.isError())
            applyPortalValue(unwrap(reply.value()));
        // Deleted later because this runs inside the watcher's own signal.
        w->deleteLater();
    });
}

void SystemColorScheme::onPortalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value) {
    // The portal reports every setting through this one signal, so the others are filtered out.
    if (ns == kNamespace && key == kKey)
        applyPortalValue(unwrap(value.variant()));
}

void SystemColorScheme::applyPortalValue(uint value) {
    setDark(value == 1);
}

void SystemColorScheme::setDark(bool dark) {
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

}  // namespace platform
