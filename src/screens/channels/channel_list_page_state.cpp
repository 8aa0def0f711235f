/*
 * Backs the main page. Each attach gives the chat client to the user model. The first attach after
 * a fresh sign-up switches to the channels tab. One advertisement-configuration download starts
 * per page object. A downloaded configuration is kept in memory and written to preferences for the
 * next start's splash, and its splash picture is fetched into the image cache. The banner getters
 * read the kept copy until the member closes the banner.
 */
#include "channel_list_page_state.h"

#include "chat_user_model.h"

#include "advertisement_config_adapter.h"
#include "app_config.h"
#include "config_service.h"
#include "image_cache.h"
#include "image_provider.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "url_opener.h"

#include "chat/korvi_chat_client.h"

#include <QCoroTask>
#include <QDebug>

namespace {

// The splash picture is fetched so the next start finds it on disk; the size only bounds
// this one decode.
constexpr QSize kSplashPrefetchSize(1280, 1280);

}  // namespace

ChannelListPageState::ChannelListPageState(QObject *parent)
    : ScreenState(parent), m_user(new ChatUserModel(this)) {}

ChannelListPageState::~ChannelListPageState() = default;

void ChannelListPageState::attached() {
    // Set on every attach, not only the first, so the model follows the scope's current client.
    m_user->setClient(scope()->chatClient());
    // A member who signed up a moment ago starts on the public channels, once.
    if (!m_signUpChecked) {
        if (scope()->freshSignUp())
            m_currentTab = kChannels;
        m_signUpChecked = true;
        emit currentTabChanged();
    }
    loadAdvertisementConfig();
}

void ChannelListPageState::loadAdvertisementConfig() {
    // The configuration is fetched once per page object, however often it is attached.
    if (m_adFetchStarted)
        return;
    m_adFetchStarted = true;
    // The lambda takes a QPointer and the address as arguments instead of capturing this, so the
    // coroutine frame holds its own copies and can tell whether the page was destroyed during the
    // download.
    platform::runDetached([](QPointer<ChannelListPageState> self, QUrl address) -> QCoro::Task<> {
        ConfigService service(address);
        QString error;
        std::optional<AdvertisementConfig> config = co_await service.loadAdvertisementConfig(&error);
        if (!self)
            co_return;
        if (config) {
            self->m_adConfig = std::move(config);
            // The next start's splash reads this copy; a failed download leaves it as it was.
            if (Scope *scope = self->scope())
                AdvertisementConfigAdapter(scope->preferences()).write(*self->m_adConfig);
            self->prefetchSplashPicture();
            emit self->bannerChanged();
        } else {
            qInfo().noquote() << error;
        }
        // Emitted after success and failure alike, so a listener always learns that the download
        // ended.
        emit self->adConfigLoaded();
    }(this, QUrl(scope()->config().adConfigUrl)));
}

void ChannelListPageState::prefetchSplashPicture() {
    const auto &splash = m_adConfig->splash;
    platform::ImageCache *cache = platform::ImageProvider::cacheOf(qmlEngine(this));
    if (!splash || !splash->imgUrl || splash->imgUrl->isEmpty() || !cache)
        return;
    // Stored in a member so the load lives until it finishes; the decode is bounded to 1280x1280.
    m_splashPrefetch = cache->load(QUrl(*splash->imgUrl), kSplashPrefetchSize, platform::ImageFit::Scale);
    // Only the fetched bytes matter: the load is let go once it ends, failed or not.
    connect(m_splashPrefetch.get(), &platform::ImageLoad::finished, this, [this] {
        // The reset is queued rather than run inside the handler, so the ImageLoad is not
        // destroyed while it is still emitting its own finished signal.
        QMetaObject::invokeMethod(this, [this] { m_splashPrefetch.reset(); }, Qt::QueuedConnection);
    });
}

bool ChannelListPageState::bannerVisible() const {
    // Every optional level is checked: no configuration, no banner, no picture URL or an empty URL
    // each hides the banner.
    return m_showBanner && m_adConfig && m_adConfig->banner && m_adConfig->banner->imgUrl &&
           !m_adConfig->banner->imgUrl->isEmpty();
}

QString ChannelListPageState::bannerImageUrl() const {
    return bannerVisible() ? *m_adConfig->banner->imgUrl : QString();
}

double ChannelListPageState::bannerHeight() const {
    // A negative height clamps to 0.0 (e.g. -20 gives 0.0); without a configuration or banner the
    // default height is used.
    return m_adConfig && m_adConfig->banner ? qMax(0.0, m_adConfig->banner->height) : BannerConfig::kDefaultHeight;
}

void ChannelListPageState::closeBanner() {
    if (!m_showBanner)
        return;
    m_showBanner = false;
    emit bannerChanged();
}

void ChannelListPageState::openBannerLink() {
    if (!bannerVisible() || !m_adConfig->banner->linkUrl || m_adConfig->banner->linkUrl->isEmpty())
        return;
    const QUrl url(*m_adConfig->banner->linkUrl);
    // Only web addresses are opened; a non-web address, or an open that fails, shows the
    // launch-error snackbar when dialogs exist.
    if (!platform::isWebAddress(url) || !platform::UrlOpener::current().open(url))
        if (Scope *scope = this->scope(); scope && scope->dialogs())
            scope->dialogs()->showSnackBar(platform::UrlOpener::kLaunchError, 4);
}

void ChannelListPageState::setCurrentTab(int tab) {
    // Values outside kChats..kUserCenter (0..3), such as -1 or 4, are ignored, and so is the
    // current tab, which avoids a redundant signal.
    if (tab < kChats || tab > kUserCenter || tab == m_currentTab)
        return;
    m_currentTab = tab;
    emit currentTabChanged();
}

bool ChannelListPageState::hasFeedClient() const {
    return scope() && scope()->feedClient();
}
