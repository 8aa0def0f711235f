// Desktop notifications of a signed-in member (alice) for messages others write: which
// messages raise one, one notification per conversation however many arrive, and what a
// click opens.

#include "lists_fixture.h"

#include "channel_navigation.h"
#include "channel_page_args.h"
#include "desktop_notifier.h"
#include "image_cache.h"
#include "image_http_fixture.h"
#include "message_notifications.h"
#include "notification_decision.h"
#include "preferences.h"
#include "test_pictures.h"
#include "tray_icon.h"

#include "chatkit/client/chat_client.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace chatkit;

// Checks MessageNotifications two ways: the pure per-message decision of notificationSkip, then
// end to end, with alice watching channels that bob writes to. A recording desktop notifier
// captures what would be shown, closed or clicked.
class NotificationsTest : public QObject {
    Q_OBJECT
    ListsFixture m_f;

    // One scenario's parts: alice receives, bob writes, and the notifier records what
    // MessageNotifications raises.
    struct Watching {
        SignedIn *alice = nullptr;
        SignedIn *bob = nullptr;
        platform::RecordingDesktopNotifier notifier;
        // Declared after notifier, so it is destroyed first and never outlives the notifier it
        // points to; being a unique_ptr, a test can also reset it early to stand for sign-out.
        std::unique_ptr<MessageNotifications> notifications = std::make_unique<MessageNotifications>();
    };

    std::unique_ptr<Watching> watching() {
        auto w = std::make_unique<Watching>();
        w->alice = &m_f.signIn(QStringLiteral("alice"));
        w->bob = &m_f.signIn(QStringLiteral("bob"));
        // The notifier is set before the route, so alice's main page is followed from the start
        // with somewhere to send notifications.
        w->notifications->setNotifier(&w->notifier);
        w->notifications->setRoute(w->alice->mainPage);
        return w;
    }

    // The channel as alice's client has it, watched.
    Channel *alicesHandle(Watching &w, Channel *channel) {
        // The Channel passed in belongs to bob's client; alice needs her own handle, and watching
        // it makes her client receive the channel's events.
        Channel *handle = w.alice->client->channel(channel->type(), channel->id());
        QCoro::waitFor(handle->watch());
        return handle;
    }

private slots:
    void init() {
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void cleanup() { m_f.stop(); }

    // Each row gives the facts of one message and the expected reason to skip. Every row but the
    // first differs from "another member" in one fact, so each isolates a single reason.
    void decidesPerMessage_data() {
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<int>("skip");
        QTest::newRow("another member") << "bob" << false << true << false << true << false << int(NotificationSkip::None);
        QTest::newRow("own, from another device") << "me" << false << true << false << true << false
                                                  << int(NotificationSkip::Own);
        // An empty author is treated like her own id and yields Own, so a message without an
        // author never raises a notification.
        QTest::newRow("no author") << "" << false << true << false << true << false << int(NotificationSkip::Own);
        QTest::newRow("muted") << "bob" << true << true << false << true << false << int(NotificationSkip::Muted);
        QTest::newRow("not joined") << "bob" << false << false << false << true << false
                                    << int(NotificationSkip::NotMember);
        QTest::newRow("open on top") << "bob" << false << true << true << true << false
                                     << int(NotificationSkip::OpenOnTop);
        QTest::newRow("shadowed or deleted") << "bob" << false << true << false << false << false
                                             << int(NotificationSkip::Hidden);
        QTest::newRow("same message again") << "bob" << false << true << false << true << true
                                            << int(NotificationSkip::Repeated);
    }

    void decidesPerMessage() {
        QFETCH(QString, author);
        QFETCH(bool, muted);
        QFETCH(bool, member);
        QFETCH(bool, open);
        QFETCH(bool, shown);
        QFETCH(bool, repeated);
        QFETCH(int, skip);
        // Her own id is "me", which is why the author "me" counts as her own message from another
        // device.
        const NotificationFacts facts{author, QStringLiteral("me"), muted, member, open, shown, repeated};
        QCOMPARE(int(notificationSkip(facts)), skip);
    }

    void othersMessagesOneNotificationPerConversation() {
        auto w = watching();
        // The name holds & and <, so the body checked below shows both the name and the text kept
        // as written, not escaped.
        Channel *chat = m_f.makeChannel(*w->bob, QStringLiteral("n-plain"), {w->alice->id(), w->bob->id()},
                                        Json{{"name", "Tom & <Jerry>"}});
        Channel *mine = alicesHandle(*w, chat);

        m_f.send(chat, QStringLiteral("a < b & c"));
        QTRY_COMPARE(w->notifier.shown.size(), 1);
        const platform::DesktopNotification first = w->notifier.shown.first();
        // The key is the conversation's cid; later notifications for the same conversation reuse
        // it, which is what makes it one per conversation.
        QCOMPARE(first.key, chat->cid());
        // The summary is bob's name, or his id when the name is empty.
        QCOMPARE(first.summary, w->bob->client->currentUser()->name.isEmpty() ? w->bob->id()
                                                                               : w->bob->client->currentUser()->name);
        // The body is the channel name, a newline, then the message text.
        QCOMPARE(first.body, QStringLiteral("Tom & <Jerry>\na < b & c"));

        // Her own message (another device) raises nothing; a burst becomes one more
        // notification that counts them.
        m_f.send(mine, QStringLiteral("mine"));
        for (int i = 0; i < 4; ++i)
            m_f.send(chat, QStringLiteral("burst %1").arg(i));
        // The count is 5: the first message plus the four of the burst; her own "mine" is not
        // counted.
        QTRY_COMPARE(w->notifier.shown.last().body, QStringLiteral("Tom & <Jerry>\n5 new messages"));
        QCOMPARE(w->notifier.shown.last().key, chat->cid());
        // At most one a second: four messages sent at once never make four notifications.
        QVERIFY(w->notifier.shown.size() < 5);
        // Saved so the check after opening can prove nothing new was shown.
        const qsizetype shownBefore = w->notifier.shown.size();

        // Opening the conversation closes its notification, and then nothing more is raised.
        openChannelPage(*w->alice->navigator, mine);
        // Exactly this conversation's notification was closed, and nothing else.
        QCOMPARE(w->notifier.closed, QStringList{chat->cid()});
        m_f.send(chat, QStringLiteral("while open"));
        // Waits until alice's client holds the message, so an empty result is not just a message
        // still in flight.
        QTRY_VERIFY(mine->state()->messages().last() &&
                    mine->state()->messages().last()->text() == QStringLiteral("while open"));
        QCOMPARE(w->notifier.shown.size(), shownBefore);
    }

    void mutedChannelsStayQuiet() {
        auto w = watching();
        Channel *muted = m_f.makeChannel(*w->bob, QStringLiteral("n-muted"), {w->alice->id(), w->bob->id()});
        // Muted through alice's handle, so the mute is hers; it is awaited before anything is
        // sent.
        QCoro::waitFor(alicesHandle(*w, muted)->mute());
        Channel *loud = m_f.makeChannel(*w->bob, QStringLiteral("n-loud"), {w->alice->id(), w->bob->id()});
        alicesHandle(*w, loud);

        m_f.send(muted, QStringLiteral("muted"));
        m_f.send(loud, QStringLiteral("loud"));
        // Messages reach her client in order: once the last is in, the first was decided.
        QTRY_COMPARE(w->notifier.shown.size(), 1);
        // The one notification shown belongs to the loud channel.
        QCOMPARE(w->notifier.shown.first().key, loud->cid());
    }

    void switchedOffInSettingsStaysQuiet() {
        auto w = watching();
        QTemporaryDir dir;
        // Settings live in an INI file in a temporary directory, so the test never touches the
        // real settings store.
        platform::Preferences prefs(std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
        w->alice->scope->setPreferences(&prefs);
        // Switched off before any message arrives.
        prefs.setDesktopNotifications(false);
        Channel *chat = m_f.makeChannel(*w->bob, QStringLiteral("n-quiet"), {w->alice->id(), w->bob->id()});
        Channel *mine = alicesHandle(*w, chat);

        m_f.send(chat, QStringLiteral("unseen"));
        // Waits for delivery before asserting nothing was shown.
        QTRY_VERIFY(mine->state()->messages().last() && mine->state()->messages().last()->text() == "unseen");
        QVERIFY(w->notifier.shown.isEmpty());

        // Switching back on applies to the next message without rebuilding anything.
        prefs.setDesktopNotifications(true);
        m_f.send(chat, QStringLiteral("seen"));
        QTRY_COMPARE(w->notifier.shown.size(), 1);
        // This channel has no name, so the body is the text alone, unlike the named channel above.
        QCOMPARE(w->notifier.shown.first().body, QStringLiteral("seen"));
    }

    // The author's picture is fetched for the notification; one that cannot be fetched
    // leaves the notification without it, never without the notification.
    void authorPictureShownWhenItCanBeFetched() {
        auto w = watching();
        ImageHttpFixture pictures;
        QVERIFY(pictures.listen());
        // Only /bob.png has an answer, a 64 by 64 PNG; /missing.png has none, so fetching it
        // fails.
        pictures.answers.insert(QStringLiteral("/bob.png"), {200, encodedPicture(testPicture(64, 64), "PNG")});
        QTemporaryDir dir;
        platform::ImageCache::Options options;
        // The cache writes into the temporary directory, not a shared one.
        options.diskDirectory = dir.path();
        platform::ImageCache cache(options);
        w->notifications->setImageCache(&cache);

        const struct {
            const char *path;
            bool pictured;
        } cases[] = {{"/bob.png", true}, {"/missing.png", false}};
        for (const auto &c : cases) {
            // Bob's picture is changed before each case's channel is made, so the notification
            // uses the picture for that case.
            QCoro::waitFor(w->bob->client->partialUpdateUser(w->bob->id(),
                                                             Json{{"image", pictures.url(c.path).toString().toStdString()}}));
            // The bool fills the id, so each case gets a channel of its own.
            const QString id = QStringLiteral("n-picture%1").arg(c.pictured);
            Channel *chat = m_f.makeChannel(*w->bob, id, {w->alice->id(), w->bob->id()});
            alicesHandle(*w, chat);
            // Counted from here because the earlier case already added one.
            const qsizetype before = w->notifier.shown.size();
            m_f.send(chat, QStringLiteral("look"));
            QTRY_COMPARE(w->notifier.shown.size(), before + 1);
            const platform::DesktopNotification shown = w->notifier.shown.last();
            QCOMPARE(shown.key, chat->cid());
            QCOMPARE(shown.body, QStringLiteral("look"));
            // The icon path is empty exactly when the picture could not be fetched; when set, it
            // must load as an image.
            QCOMPARE(!shown.iconPath.isEmpty(), c.pictured);
            if (c.pictured)
                QVERIFY(!QImage(shown.iconPath).isNull());
        }
        // The picture that failed was requested exactly once.
        QCOMPARE(pictures.requestsFor(QStringLiteral("/missing.png")), 1);
    }

    void unreadCountOnTheTrayUntilSignOut() {
        auto w = watching();
        platform::TrayIcon tray(QIcon(), QStringLiteral("Korvi"), QString());
        w->notifications->setTray(&tray);
        Channel *chat = m_f.makeChannel(*w->bob, QStringLiteral("n-unread"), {w->alice->id(), w->bob->id()});
        alicesHandle(*w, chat);
        // The tray starts from the client's total, whatever it already was, so the check counts up
        // from there.
        const int before = w->alice->client->totalUnreadCount();
        QCOMPARE(tray.unreadCount(), before);

        m_f.send(chat, QStringLiteral("one"));
        m_f.send(chat, QStringLiteral("two"));
        // Two new messages add two to the tray count, matching the client's total.
        QTRY_COMPARE(tray.unreadCount(), before + 2);
        QCOMPARE(tray.unreadCount(), w->alice->client->totalUnreadCount());

        w->notifications.reset();  // the main page goes with the sign-out
        // Destroying MessageNotifications sets the tray count back to zero.
        QCOMPARE(tray.unreadCount(), 0);
    }

    void clickOpensTheConversationWatchingItFirst() {
        auto w = watching();
        // Made after she connected and never watched by her client: the service tells her
        // with a notification event only.
        Channel *fresh = m_f.makeChannel(*w->bob, QStringLiteral("n-fresh"), {w->alice->id(), w->bob->id()});
        // Her client has no record of the channel, so a click must load it before opening.
        QVERIFY(!w->alice->client->knownChannel(fresh->cid()));
        m_f.send(fresh, QStringLiteral("hello there"));
        QTRY_COMPARE(w->notifier.shown.size(), 1);

        // Stands for a click on the notification: its key is the cid, and the second argument is
        // empty.
        emit w->notifier.activated(fresh->cid(), QString());
        QTRY_COMPARE(w->alice->navigator->routeNames(), QStringList({"/channel_list_page", "/channel_page"}));
        Channel *opened = w->alice->navigator->current()->arguments().value<ChannelPageArgs>().channel;
        QCOMPARE(opened->cid(), fresh->cid());
        // The channel was initialized, through a watch, before its page was shown.
        QVERIFY(opened->isInitialized());

        // A click on the conversation already open opens nothing more; a malformed key is ignored.
        emit w->notifier.activated(fresh->cid(), QString());
        emit w->notifier.activated(QStringLiteral("no-colon"), QString());
        // Still two routes: no second page for a conversation already open, and the key without a
        // colon changes nothing.
        QCOMPARE(w->alice->navigator->depth(), 2);
    }
};

QTEST_MAIN(NotificationsTest)
#include "tst_notifications.moc"
