#pragma once
// The main page of a signed-in member: four tabs kept alive side by side (chats, public
// channels, the timeline and the user center), the header with the connection state, the
// bottom navigation with the unread count, and the drawer with the user center.

#include "screen_state.h"

#include "chat_user_model.h"

class ChannelListPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool signUpChecked READ signUpChecked NOTIFY currentTabChanged)
    Q_PROPERTY(bool drawerAvailable READ drawerAvailable NOTIFY currentTabChanged)
    Q_PROPERTY(ChatUserModel *user READ user CONSTANT)
    Q_PROPERTY(bool hasFeedClient READ hasFeedClient NOTIFY routeChanged)
public:
    static constexpr int kChats = 0;
    static constexpr int kChannels = 1;
    static constexpr int kExplore = 2;
    static constexpr int kUserCenter = 3;

    explicit ChannelListPageState(QObject *parent = nullptr);

    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);
    bool signUpChecked() const { return m_signUpChecked; }
    // The drawer opens on every tab but the user center.
    bool drawerAvailable() const { return m_currentTab != kUserCenter; }
    ChatUserModel *user() const { return m_user; }
    bool hasFeedClient() const;

protected:
    void attached() override;

signals:
    void currentTabChanged();

private:
    int m_currentTab = kChats;
    bool m_signUpChecked = false;
    ChatUserModel *m_user;
};
