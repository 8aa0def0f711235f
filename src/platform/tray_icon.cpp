/*
 * Keeps the tray icon and the launcher's count in step with one unread number. `setUnreadCount`
 * clamps the number, redraws the tray icon with a badge, and broadcasts the count over the session
 * bus. The tray part exists only in a widgets application with a system tray; the launcher signal
 * goes out either way. A guarded global pointer lets other code find the registered instance.
 */
#include "tray_icon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPainter>
#include <QSystemTrayIcon>

namespace platform {

namespace {

// A `QPointer`, so `current()` returns null once the registered tray has been destroyed.
QPointer<TrayIcon> g_current;

constexpr int kIconSize = 64;

// For example, 5 gives "5" and 100 gives "99+".
QString badgeText(int count) {
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

}  // namespace

TrayIcon::TrayIcon(QIcon icon, QString tooltip, QString desktopEntry, QObject *parent)
    : QObject(parent), m_icon(std::move(icon)), m_desktopEntry(std::move(desktopEntry)) {
    // The tray speaks through the widgets module: a widgets application only.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(m_icon, this);
    m_tray->setToolTip(tooltip);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a single or a double click brings the window back; other activations, such as the
        // context menu, are ignored.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit activated();
    });
    m_tray->show();
}

TrayIcon::~TrayIcon() {
    if (m_unread > 0) {
        // The launcher forgets the count with the program.
        m_unread = 0;
        // Sends a count of 0 with "count-visible" false.
        announceToLauncher();
    }
}

bool TrayIcon::isInTray() const {
    return m_tray && m_tray->isVisible();
}

void TrayIcon::setUnreadCount(int count) {
    // Negative counts become 0. Setting an unchanged count sends nothing and emits nothing.
    count = std::max(0, count);
    if (count == m_unread)
        return;
    m_unread = count;
    if (m_tray) {
        // The badge is drawn on a 64×64 rendering of the icon; at zero the original icon is
        // restored.
        const QImage base = m_icon.pixmap(kIconSize, kIconSize).toImage();
        m_tray->setIcon(count > 0 ? QIcon(QPixmap::fromImage(withBadge(base, count))) : m_icon);
    }
    announceToLauncher();
    emit unreadCountChanged();
}

QImage TrayIcon::withBadge(const QImage &base, int count) {
    if (count <= 0 || base.isNull())
        return base;
    QImage out = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = badgeText(count);
    // For a 64-pixel icon, side = 35. "5" is 35 wide, "42" is 35·3/2 = 52, and "99+" is 35·4/2 =
    // 70, which is clamped to 64. The font is 24 px.
    const int side = out.height() * 11 / 20;  // a little over half the icon
    const int width = text.size() > 1 ? side * (text.size() + 1) / 2 : side;
    // The badge is right-aligned at the top and never wider than the icon.
    const QRect badge(out.width() - std::min(width, out.width()), 0, std::min(width, out.width()), side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE5, 0x39, 0x35));
    // A radius of half the height rounds the ends fully, so a single digit gets a circle.
    painter.drawRoundedRect(badge, side / 2.0, side / 2.0);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(6, side * 7 / 10));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
    return out;
}

void TrayIcon::announceToLauncher() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Nothing is sent without a bus or without a desktop entry name.
    if (!bus.isConnected() || m_desktopEntry.isEmpty())
        return;
    QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/korvi/LauncherEntry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    update << QStringLiteral("application://%1.desktop").arg(m_desktopEntry)
           << QVariantMap{{QStringLiteral("count"), qint64(m_unread)},
                          {QStringLiteral("count-visible"), m_unread > 0}};
    bus.send(update);
}

TrayIcon *TrayIcon::current() {
    return g_current;
}

void TrayIcon::setCurrent(TrayIcon *tray) {
    g_current = tray;
}

}  // namespace platform
