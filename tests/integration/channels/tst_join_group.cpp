// The join page's state against the devserver: the button by join link, joining
// (watch, add the member, then the conversation replaces the screens down to the main
// page), applying through the link with the system opener, links that are not web
// addresses, and a failed join that leaves the page as it was.

#include "lists_fixture.h"

#include "channel_page_args.h"
#include "join_group_page_args.h"
#include "join_group_page_state.h"
#include "url_opener.h"

#include <QSignalSpy>

using namespace chatkit;

// Runs JoinGroupPageState against a devserver that init starts fresh for each test. The recording
// opener is installed as the current URL opener, so any link the page launches lands in
// opener.opened and nothing is really opened.
class JoinGroupTest : public QObject {
    Q_OBJECT
    ListsFixture f;
    // Reset in init and uninstalled in cleanup before the fixture stops, so no test sees URLs
    // recorded, or a result set, by the test before it.
    platform::RecordingUrlOpener opener;

    // The join page for a channel, opened from the main page.
    PageRoute *openJoin(SignedIn &me, const QString &id) {
        Channel *channel = me.client->channel(QStringLiteral("messaging"), id);
        // Queried before the page is pushed so the title, description and membership the state
        // reads are already loaded.
        QCoro::waitFor(channel->query({}));
        // Pushed over the signed-in member's main page, which is why every route list checked
        // below starts with "/channel_list_page".
        return me.navigator->pushNamed(QStringLiteral("/join_group"), QVariant::fromValue(JoinGroupPageArgs{channel}));
    }

private slots:
    void init() {
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
        // Clears both the recorded URLs and any launch result an earlier test set.
        opener = {};
        platform::UrlOpener::setCurrent(&opener);
    }
    void cleanup() {
        platform::UrlOpener::setCurrent(nullptr);
        f.stop();
    }

    void joinAddsTheMemberAndOpensTheConversation() {
        SignedIn &carol = f.signIn(QStringLiteral("carol"));
        JoinGroupPageState state;
        state.setRoute(openJoin(carol, QStringLiteral("announcements")));
        QCOMPARE(state.title(), QStringLiteral("Announcements"));
        QCOMPARE(state.description(), QStringLiteral("News from the Korvi team."));
        QCOMPARE(state.buttonText(), QStringLiteral("Join Group"));
        QSignalSpy busy(&state, &JoinGroupPageState::busyChanged);

        QVERIFY(QCoro::waitFor(state.join()));
        QCOMPARE(busy.size(), 2);  // busy while joining, then free again
        // After a join the join page is gone and the conversation sits directly on the main page:
        // two routes, not main, join and conversation.
        QCOMPARE(carol.navigator->routeNames(), QStringList({"/channel_list_page", "/channel_page"}));
        Channel *opened = carol.navigator->current()->arguments().value<ChannelPageArgs>().channel;
        QCOMPARE(opened->id(), QStringLiteral("announcements"));
        QVERIFY(opened->state()->isMember());
        // The service has the member too.
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        // A different member's client queries the channel afresh, so membership is read back from
        // the service, not from carol's local state.
        Channel *seen = admin.client->channel(QStringLiteral("messaging"), QStringLiteral("announcements"));
        QCoro::waitFor(seen->query({}));
        QVERIFY(seen->state()->member(carol.id()));
    }

    // Only http and https links reach the opener; a script, a file path or plain text must be
    // refused and reported with the launch error snack bar instead.
    void links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("web address") << "https://example.org/korvi/join" << true;
        QTest::newRow("plain http") << "http://example.org/join" << true;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("not an address") << "join us!" << false;
    }
    void links() {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        // A public channel with a joinLink turns the button into "Apply To Join"; the admin is its
        // only member, so carol is not one.
        f.makeChannel(admin, QStringLiteral("with-link"), {admin.id()},
                      Json{{"public", true}, {"joinLink", link.toStdString()}, {"name", "Linked"}});
        SignedIn &carol = f.signIn(QStringLiteral("carol"));
        JoinGroupPageState state;
        state.setRoute(openJoin(carol, QStringLiteral("with-link")));
        QCOMPARE(state.buttonText(), QStringLiteral("Apply To Join"));
        QSignalSpy snack(f.frame->dialogs, &Dialogs::snackBarRequested);
        // activate follows the button, so here it applies through the link instead of joining.
        state.activate();
        // Either exactly the one link, unchanged, or nothing at all.
        QCOMPARE(opener.opened, opens ? QList<QUrl>{QUrl(link)} : QList<QUrl>());
        QCOMPARE(snack.size(), opens ? 0 : 1);
        if (!opens)
            QCOMPARE(snack.first().first().toString(), platform::UrlOpener::kLaunchError);
        QCOMPARE(carol.navigator->current()->name(), QStringLiteral("/join_group"));  // the page stays
    }

    void failingOpenerShowsTheLaunchError() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        JoinGroupPageState state;
        state.setRoute(openJoin(alice, QStringLiteral("members-lounge")));
        // The recording opener now reports a failed launch: applyToJoin still hands it the link
        // once, but returns false and raises one snack bar.
        opener.result = false;
        QSignalSpy snack(f.frame->dialogs, &Dialogs::snackBarRequested);
        QVERIFY(!state.applyToJoin());
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(snack.size(), 1);
    }

    void failedJoinLeavesThePage() {
        SignedIn &carol = f.signIn(QStringLiteral("carol"));
        JoinGroupPageState state;
        state.setRoute(openJoin(carol, QStringLiteral("announcements")));
        // Makes the devserver fail chat calls under this channel's path, so the join request
        // fails.
        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/channels/messaging/announcements")));
        QSignalSpy snack(f.frame->dialogs, &Dialogs::snackBarRequested);
        QVERIFY(!QCoro::waitFor(state.join()));
        // The busy flag is cleared after a failure as well as after a success.
        QVERIFY(!state.busy());
        QCOMPARE(snack.size(), 1);
        // The navigator is untouched: the join page is still on top of the main page.
        QCOMPARE(carol.navigator->routeNames(), QStringList({"/channel_list_page", "/join_group"}));
        QVERIFY(!state.channel()->state()->isMember());
        // A second try works.
        QVERIFY(QCoro::waitFor(state.join()));
        QCOMPARE(carol.navigator->current()->name(), QStringLiteral("/channel_page"));
    }
};

QTEST_MAIN(JoinGroupTest)
#include "tst_join_group.moc"
