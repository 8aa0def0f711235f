// The signed-in screens' state classes against the devserver: the home page's navigators,
// the main page's tabs, the user center's theme button and the settings page.

#include "harness.h"

#include "advertisement_config.h"
#include "channel_list_page_state.h"
#include "home_page_args.h"
#include "home_page_state.h"
#include "navigator.h"
#include "scope.h"
#include "settings_page_state.h"
#include "user.h"
#include "user_center_state.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/channel.h"
#include "chatkit/client/client_context.h"
#include "chatkit/offline/sqlite_persistence_client.h"
#include "download_cache.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class ScreensTest : public QObject {
    Q_OBJECT
    StartedFrame m_f;
    QPointer<KorviChatClient> m_client;

    // A connected member, and the scope a screen under the home page sees.
    Scope *signedIn(const QString &username, bool freshSignUp = false) {
        m_client = m_f.h->connectedChatClient(username, m_f.frame->owner.get());
        Scope::Services services;
        services.chatClient = m_client;
        services.freshSignUp = freshSignUp;
        return new Scope(services, m_f.frame->scope, m_f.frame->owner.get());
    }

private slots:
    void init() {
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void cleanup() { m_f.stop(); }

    void homeGoesBackInItsOwnNavigatorFirst() {
        Scope *scope = signedIn(QStringLiteral("alice"));
        m_f.frame->navigator->pushNamed(QStringLiteral("/home"), QVariant::fromValue(HomePageArgs{scope->chatClient(), nullptr, {}}));
        HomePageState home;
        home.setRoute(m_f.frame->navigator->current());
        QCOMPARE(home.navigator()->routeNames(), QStringList({"/channel_list_page"}));
        QCOMPARE(home.scope()->chatClient(), scope->chatClient());
        QVERIFY(!home.scope()->feedClient());      // the home page works without a feed client
        QVERIFY(!home.scope()->freshSignUp());     // a missing flag counts as off
        QCOMPARE(home.scope()->dialogs(), m_f.frame->dialogs);  // the shell's services reach it

        home.navigator()->pushNamed(QStringLiteral("/settings_page"));
        QVERIFY(home.back());
        QCOMPARE(home.navigator()->routeNames(), QStringList({"/channel_list_page"}));
        QCOMPARE(m_f.frame->navigator->depth(), 1);
        QVERIFY(!home.back());  // nothing left: the outer navigator has only the home page
        QCOMPARE(m_f.frame->navigator->current()->name(), QStringLiteral("/home"));
    }

    void mainPageTabsAndFreshSignUp() {
        ChannelListPageState fresh;
        fresh.setScope(signedIn(QStringLiteral("bob"), true));
        QCOMPARE(fresh.currentTab(), ChannelListPageState::kChannels);
        QVERIFY(fresh.signUpChecked());
        fresh.setCurrentTab(ChannelListPageState::kUserCenter);
        QVERIFY(!fresh.drawerAvailable());
        fresh.setCurrentTab(7);  // out of range: ignored
        QCOMPARE(fresh.currentTab(), ChannelListPageState::kUserCenter);

        ChannelListPageState regular;
        regular.setScope(signedIn(QStringLiteral("carol")));
        QCOMPARE(regular.currentTab(), ChannelListPageState::kChats);
        QVERIFY(regular.drawerAvailable());
        QVERIFY(!regular.user()->staff());

        ChannelListPageState staff;
        staff.setScope(signedIn(QStringLiteral("support")));
        QTRY_VERIFY(staff.user()->staff());
    }

    // The main page fetches the configuration once and keeps it for the next start; an
    // answer that is not a readable 2xx JSON object keeps the stored copy and shows no banner.
    void mainPageFetchesTheAdvertisementConfiguration_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("demo configuration") << QString() << QByteArray() << true;
        QTest::newRow("5xx with a JSON object") << "?status=503" << QByteArray(R"({"banner":{"imgUrl":"/ads/b.png"}})")
                                               << false;
        QTest::newRow("not JSON") << "?raw=1" << QByteArray("<html>") << false;
        QTest::newRow("duration as text") << QString() << QByteArray(R"({"splash":{"duration":"3"}})") << false;
    }

    void mainPageFetchesTheAdvertisementConfiguration() {
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(bool, loaded);
        if (!body.isEmpty())
            QCOMPARE(m_f.h->server.send("PUT", QStringLiteral("/_test/ads/config") + query, body).status, 200);
        const QString earlier = QString::fromUtf8(R"({"splash":null,"banner":null})");
        m_f.h->preferences->setText(QStringLiteral("ad_config"), earlier);

        ChannelListPageState page;
        QSignalSpy ended(&page, &ChannelListPageState::adConfigLoaded);
        page.setScope(signedIn(QStringLiteral("alice")));
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(page.adConfig().has_value(), loaded);
        QCOMPARE(page.bannerVisible(), loaded);
        const QString stored = m_f.h->preferences->text(QStringLiteral("ad_config")).value_or(QString());
        if (!loaded) {
            QCOMPARE(stored, earlier);
            return;
        }
        // The stored text is the written form of what was loaded, with the devserver's
        // absolute addresses.
        QCOMPARE(AdvertisementConfig::fromJson(stored.toUtf8()), page.adConfig());
        QVERIFY(page.bannerImageUrl().startsWith(m_f.h->server.baseUrl()));
        QCOMPARE(page.bannerHeight(), 90.0);
        page.closeBanner();
        QVERIFY(!page.bannerVisible());
    }

    void themeButtonCycles() {
        UserCenterState menu;
        menu.setScope(signedIn(QStringLiteral("alice")));
        m_f.h->preferences->setTheme(-1);
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            menu.cycleTheme();
            seen << QString::number(menu.themeMode());
        }
        QCOMPARE(seen, QStringList({"0", "1", "-1"}));
    }

    void settingsFontSizeAndNotificationSwitch() {
        m_f.h->preferences->setFontSize(16.5);
        Scope *scope = signedIn(QStringLiteral("dave"));
        QTRY_VERIFY(scope->chatClient()->allowNotificationLoaded());
        SettingsPageState page;
        page.setScope(scope);
        QCOMPARE(page.fontSize(), 16.5);
        QCOMPARE(page.fontSizeLabel(), QStringLiteral("Message Size: 16.5"));
        page.previewFontSize(25);  // the slider stops at 20
        QCOMPARE(page.fontSize(), 20.0);
        QCOMPARE(m_f.h->preferences->fontSize(), 16.5);  // stored only when released
        page.commitFontSize(9);
        QCOMPARE(m_f.h->preferences->fontSize(), 10.0);

        // A first run has the switch on. Switching off works; switching on needs a push
        // registration this program does not have, so it fails and shows "off" again.
        QVERIFY(page.notificationKnown());
        QVERIFY(page.notification());
        QCoro::waitFor(page.changeNotification(false));
        QVERIFY(!page.notification());
        QCOMPARE(m_f.h->store.entries().value(QStringLiteral("ALLOW_NOTIFICATION")), QStringLiteral("0"));
        bool failed = false;
        auto turnOn = [&]() -> QCoro::Task<> {
            try {
                co_await page.changeNotification(true);
            } catch (const std::exception &) {
                failed = true;
            }
        };
        QCoro::waitFor(turnOn());
        QVERIFY(failed);
        QVERIFY(!page.notification());
        QCOMPARE(m_f.h->store.entries().value(QStringLiteral("ALLOW_NOTIFICATION")), QStringLiteral("1"));

        // The desktop switch is this computer's own: on at first, kept in the preferences,
        // and the page follows a change made elsewhere.
        QVERIFY(page.desktopNotifications());
        QSignalSpy desktopChanged(&page, &SettingsPageState::desktopNotificationsChanged);
        page.setDesktopNotifications(false);
        QVERIFY(!m_f.h->preferences->desktopNotifications());
        QVERIFY(!page.desktopNotifications());
        m_f.h->preferences->setDesktopNotifications(true);
        QVERIFY(page.desktopNotifications());
        QCOMPARE(desktopChanged.size(), 2);
    }

    // The member's channels and messages reach the local cache; clearing empties it, and a
    // cache that cannot be deleted is reported as a failure, not as cleared.
    void clearCacheEmptiesTheLocalStore() {
        QTemporaryDir dir;
        chatkit::SqlitePersistenceClient cache(dir.path());
        Scope *scope = signedIn(QStringLiteral("erin"));
        KorviChatClient *client = scope->chatClient();
        client->setPersistenceClient(&cache);
        QCoro::waitFor(cache.connect(client->currentUserId()));
        const auto channels = QCoro::waitFor(client->queryChannels(
            {{"members", {{"$in", {client->currentUserId().toStdString()}}}}}, nlohmann::ordered_json::array(), {}));
        QVERIFY(!channels.isEmpty());
        clientContext(*client).offline.writer()->flush();  // the writer gathers changes for a moment
        QCoro::waitFor(cache.flushWrites());
        const QString cid = channels.first()->cid();
        const auto stored = QCoro::waitFor(cache.channelState(cid, 25));
        QVERIFY(stored);
        QVERIFY(!stored->messages.isEmpty());
        // A downloaded attachment goes with the cache.
        platform::DownloadCache downloads(dir.filePath(QStringLiteral("downloads")));
        platform::DownloadCache::setCurrent(&downloads);
        const auto restoreDownloads = qScopeGuard([] { platform::DownloadCache::setCurrent(nullptr); });
        QFile source(dir.filePath(QStringLiteral("sent.pdf")));
        QVERIFY(source.open(QIODevice::WriteOnly) && source.write("pdf") == 3);
        source.close();
        const QUrl sent = QUrl::fromLocalFile(source.fileName());
        QVERIFY(!QCoro::waitFor(downloads.download(sent)).isEmpty());
        SettingsPageState page;
        page.setScope(scope);
        QVERIFY(page.cacheAvailable());

        m_f.frame->dialogs->confirmAnswer = false;
        QCoro::waitFor(page.doClearCache());
        QCOMPARE(m_f.frame->dialogs->asked.size(), 1);
        QVERIFY(QCoro::waitFor(cache.channelState(cid, 25)));  // declined: nothing deleted
        QVERIFY(!downloads.cachedFile(sent).isEmpty());
        m_f.frame->dialogs->confirmAnswer = true;
        QCoro::waitFor(page.doClearCache());
        QCOMPARE(m_f.frame->dialogs->asked.value(1),
                 QStringLiteral("Clear Cache | Are you sure you want to clear local cache?\n | CLEAR CACHE | CANCEL"));
        QCOMPARE(m_f.frame->dialogs->asked.value(2),
                 QStringLiteral("Clear Cache | Cache cleared. Please restart the app to take effect. | OK"));
        QVERIFY(cache.isConnected());
        QCOMPARE(cache.userId(), client->currentUserId());
        QVERIFY(!QCoro::waitFor(cache.channelState(cid, 25)));
        QVERIFY(downloads.cachedFile(sent).isEmpty());

        // The database file is swapped for a folder of that name: it cannot be deleted.
        const QString path = cache.databasePath(client->currentUserId());
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        QCoro::waitFor(page.doClearCache());
        QCOMPARE(m_f.frame->dialogs->asked.value(4),
                 QStringLiteral("Clear Cache | The operation couldn't be completed. | OK"));
        client->setPersistenceClient(nullptr);
    }

    // The switch shows the stored value once it is read, and follows it when it changes
    // elsewhere.
    void notificationSwitchFollowsTheStoredValue() {
        Scope *scope = signedIn(QStringLiteral("dave"));
        QTRY_VERIFY(scope->chatClient()->allowNotificationLoaded());
        SettingsPageState page;
        page.setScope(scope);
        QVERIFY(page.notification());
        QCoro::waitFor(scope->chatClient()->setAllowNotification(false));
        QVERIFY(page.notificationKnown());
        QVERIFY(!page.notification());

        // A client whose store answers only after the page opened.
        GatedSecureStore slowStore;
        QCoro::waitFor(slowStore.write(QString::fromLatin1(KorviChatClient::allowNotificationKey), QStringLiteral("1")));
        slowStore.gated = true;
        auto *slow = new KorviChatClient(m_f.h->server.apiKey(), m_f.h->config, &slowStore, chatkit::LogLevel::Severe,
                                         std::chrono::seconds(15), std::chrono::seconds(15), nullptr,
                                         m_f.frame->owner.get());
        Scope::Services services;
        services.chatClient = slow;
        SettingsPageState early;
        early.setScope(new Scope(services, m_f.frame->scope, m_f.frame->owner.get()));
        QVERIFY(!early.notificationKnown());
        emit slowStore.opened();
        QTRY_VERIFY(early.notificationKnown());
        QVERIFY(early.notification());
        delete slow;
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
