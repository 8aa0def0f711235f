#pragma once
// Desktop notifications for the signed-in member's new messages, for as long as the main
// page lives (the first page of the home page's navigator, under every chat screen). A
// conversation has at most one notification up: later messages replace it, at most once a
// second, counting the messages it stands for. Opening the conversation closes it; a click
// opens the conversation (watching it first when the client does not know it) and brings
// the window to the front.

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
struct DesktopNotification;
}

class MessageNotifications : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr int kMinimumGapMs = 1000;

    explicit MessageNotifications(QObject *parent = nullptr);
    ~MessageNotifications() override;

    // The notifier used instead of the program's (tests).
    void setNotifier(platform::DesktopNotifier *notifier);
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
        qint64 lastShownMs = -1;
        QTimer *timer = nullptr;
    };

    void onEvent(const chatkit::Event &event);
    void followTop();
    QString openCid() const;
    void queue(const QString &cid, const chatkit::Event &event, chatkit::Channel *channel);
    void showNow(const QString &cid);
    void raiseWindow(const QString &activationToken);
    platform::DesktopNotifier *notifier() const;

    QPointer<platform::DesktopNotifier> m_notifier;
    QMetaObject::Connection m_activated;
    QHash<QString, Pending> m_pending;
    QSet<QString> m_notifiedIds;
    QElapsedTimer m_clock;
};
