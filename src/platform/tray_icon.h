#pragma once
// The program's icon in the desktop's tray, with the member's unread message count drawn on
// it, and the same count on the launcher's icon where the desktop shows one (the Unity
// LauncherEntry signal that docks and task bars on Linux listen to). A click on the tray icon
// brings the window back. One serves the program; without a tray only the launcher count
// is kept.

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>

class QSystemTrayIcon;

namespace platform {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // `desktopEntry`: the program's .desktop file name without the suffix (the launcher
    // finds the program by it).
    TrayIcon(QIcon icon, QString tooltip, QString desktopEntry, QObject *parent = nullptr);
    ~TrayIcon() override;

    int unreadCount() const { return m_unread; }
    void setUnreadCount(int count);
    bool isInTray() const;

    // `base` with a badge of `count` in its top-right corner ("99+" above 99); `base`
    // itself for no unread message.
    static QImage withBadge(const QImage &base, int count);

    static TrayIcon *current();
    static void setCurrent(TrayIcon *tray);

signals:
    void activated();
    void unreadCountChanged();

private:
    void announceToLauncher() const;

    QIcon m_icon;
    QString m_desktopEntry;
    QSystemTrayIcon *m_tray = nullptr;
    int m_unread = 0;
};

}  // namespace platform
