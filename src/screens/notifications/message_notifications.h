#pragma once
// Desktop notifications for the signed-in member's new messages, for as long as the main
// page lives (the first page of the home page's navigator, under every chat screen). A
// conversation has at most one notification up: later messages replace it, at most once a
// second, counting the messages it stands for. Opening the conversation closes it; a click
// opens the conversation (watching it first when the client does not know it) and brings
// the window to the front. The author's picture shows beside the text once fetched; one
// that cannot be fetched in time leaves the notification without it. The "Desktop
// notifications" preference silences them all. The tray icon shows the member's unread
// count meanwhile.

#include "screen_state.h"

#include "notification_decision.h"

#include "chatkit/models/event.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace chatkit {
class Channel;
}
namespace platform {
class DesktopNotifier;
class ImageCache;
class TrayIcon;
struct DesktopNotification;
}

class MessageNotifications : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr int kMinimumGapMs = 1000;
    // How long a notification waits for its author's picture.
    static constexpr int kPictureWaitMs = 2000;

    explicit MessageNotifications(QObject *parent = nullptr);
    ~MessageNotifications() override;

    // The notifier used instead of the program's (tests).
    void setNotifier(platform::DesktopNotifier *notifier);
    // The picture cache used instead of the views' (tests).
    void setImageCache(platform::ImageCache *cache);
    // The tray icon used instead of the program's (tests).
    void setTray(platform::TrayIcon *tray);
    // Follows a click on the notification of `cid`.
    void open(const QString &cid, const QString &activationToken = {});

protected:
    void attached() override;

private:
    struct Pending {
        int count = 0;
        QString author;
        QString text;
        QString channelName;
        QString authorImage;
        QString pictureAsked;  // the picture already waited for
        qint64 lastShownMs = -1;
        QTimer *timer = nullptr;
    };

    void onEvent(const chatkit::Event &event);
    void followTop();
    QString openCid() const;
    void queue(const QString &cid, const chatkit::Event &event, chatkit::Channel *channel);
    void showNow(const QString &cid);
    // Starts fetching the author's picture and shows the notification when it is there,
    // failed or took too long. False when there is nothing to wait for.
    bool waitForPicture(const QString &cid, Pending &pending);
    platform::ImageCache *imageCache() const;
    void showUnreadCount();
    platform::TrayIcon *tray() const;
    platform::DesktopNotifier *notifier() const;

    QPointer<platform::DesktopNotifier> m_notifier;
    QPointer<platform::ImageCache> m_imageCache;
    QPointer<platform::TrayIcon> m_tray;
    QMetaObject::Connection m_activated;
    QHash<QString, Pending> m_pending;
    QSet<QString> m_notifiedIds;
    QElapsedTimer m_clock;
};
