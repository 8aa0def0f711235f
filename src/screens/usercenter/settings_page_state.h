#pragma once
// The settings page: the notification switch (the service's pushes), the desktop
// notification switch (pop-ups on this computer only), the message text size, the
// version, and clearing the local chat cache and the downloaded files.

#include "screen_state.h"

#include <QCoroTask>

class SettingsPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool notificationKnown READ notificationKnown NOTIFY notificationChanged)
    Q_PROPERTY(bool notification READ notification NOTIFY notificationChanged)
    Q_PROPERTY(bool desktopNotifications READ desktopNotifications WRITE setDesktopNotifications NOTIFY
                   desktopNotificationsChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString fontSizeLabel READ fontSizeLabel NOTIFY fontSizeChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(bool cacheAvailable READ cacheAvailable NOTIFY cacheChanged)
public:
    static constexpr double kMinFontSize = 10.0;
    static constexpr double kMaxFontSize = 20.0;

    using ScreenState::ScreenState;

    bool notificationKnown() const { return m_notification.has_value(); }
    bool notification() const { return m_notification.value_or(false); }
    bool desktopNotifications() const;
    void setDesktopNotifications(bool on);
    double fontSize() const { return m_fontSize; }
    QString fontSizeLabel() const;
    QString versionText() const;
    bool cacheAvailable() const;

    // Shows the new position at once; a refused switch-on shows the old one again.
    Q_INVOKABLE void setNotification(bool on);
    QCoro::Task<> changeNotification(bool on);
    // While the slider is dragged: the sample follows. A committed change (release, or a
    // key press) stores the size.
    Q_INVOKABLE void previewFontSize(double size);
    Q_INVOKABLE void commitFontSize(double size);
    // Empties the local cache after a confirmation; the sheet after it tells whether that
    // worked.
    Q_INVOKABLE void clearCache();
    QCoro::Task<> doClearCache();

signals:
    void notificationChanged();
    void desktopNotificationsChanged();
    void fontSizeChanged();
    void cacheChanged();

protected:
    void attached() override;

private:
    std::optional<bool> m_notification;
    int m_notificationChanges = 0;  // this page's switch changes still waiting for an answer
    double m_fontSize = 14.0;
};
