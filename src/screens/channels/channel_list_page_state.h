#pragma once
// The main page of a signed-in member: four tabs kept alive side by side (chats, public
// channels, the timeline and the user center), the header with the connection state, the
// bottom navigation with the unread count, and the drawer with the user center.

#include "screen_state.h"

#include "chat_user_model.h"

#include "advertisement_config.h"

#include <memory>

namespace platform {
class ImageLoad;
}

class ChannelListPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool signUpChecked READ signUpChecked NOTIFY currentTabChanged)
    Q_PROPERTY(bool drawerAvailable READ drawerAvailable NOTIFY currentTabChanged)
    Q_PROPERTY(ChatUserModel *user READ user CONSTANT)
    Q_PROPERTY(bool hasFeedClient READ hasFeedClient NOTIFY routeChanged)
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerImageUrl READ bannerImageUrl NOTIFY bannerChanged)
    Q_PROPERTY(double bannerHeight READ bannerHeight NOTIFY bannerChanged)
public:
    static constexpr int kChats = 0;
    static constexpr int kChannels = 1;
    static constexpr int kExplore = 2;
    static constexpr int kUserCenter = 3;

    explicit ChannelListPageState(QObject *parent = nullptr);
    ~ChannelListPageState() override;

    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);
    bool signUpChecked() const { return m_signUpChecked; }
    // The drawer opens on every tab but the user center.
    bool drawerAvailable() const { return m_currentTab != kUserCenter; }
    ChatUserModel *user() const { return m_user; }
    bool hasFeedClient() const;

    // The advertisement banner: shown while a loaded configuration has a banner picture and
    // the member has not closed it on this page.
    bool bannerVisible() const;
    QString bannerImageUrl() const;
    double bannerHeight() const;
    const std::optional<AdvertisementConfig> &adConfig() const { return m_adConfig; }
    Q_INVOKABLE void closeBanner();
    Q_INVOKABLE void openBannerLink();

protected:
    void attached() override;

signals:
    void currentTabChanged();
    void bannerChanged();
    // The configuration download ended (stored when there was one).
    void adConfigLoaded();

private:
    int m_currentTab = kChats;
    bool m_signUpChecked = false;
    ChatUserModel *m_user;
    bool m_showBanner = true;
    bool m_adFetchStarted = false;
    std::optional<AdvertisementConfig> m_adConfig;
    std::unique_ptr<platform::ImageLoad> m_splashPrefetch;

    void loadAdvertisementConfig();
    void prefetchSplashPicture();
};
