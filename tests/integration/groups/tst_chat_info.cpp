// The chat info screen and the shared groups against the devserver: which tiles a viewer
// gets, deleting the conversation (the result that closes the conversation too), banning
// and unbanning (a cancel still closes), failures that keep the screen and say why, and
// the groups two people share.

#include "lists_fixture.h"

#include "channel_page_args.h"
#include "chat_info_args.h"
#include "chat_info_screen_state.h"
#include "shared_groups_screen_state.h"

#include <QSignalSpy>

using namespace chatkit;

// A QtTest case that drives the chat info and shared groups screen states against the devserver
// through one ListsFixture. QtTest runs init before and cleanup after every test slot, so each
// test gets a freshly started fixture whose dialogs answer yes unless the test says otherwise. A
// test signs members in, builds channels with distinct and seenBy, pushes a screen on a member's
// navigator and hands that route to a state object with setRoute. Results are read from the
// scripted dialogs, the route's finished signal, a snack bar spy and queries made through a
// separately signed-in member.
class ChatInfoTest : public QObject {
    Q_OBJECT
    ListsFixture f;

    // The member `userId` of `channel` as the viewer's client knows them.
    static User userIn(Channel *channel, const QString &userId) {
        // When the client has no member entry or no user record for the id, a default User is
        // returned with only the id filled in, so a screen opened on it still knows its target.
        const Member *member = channel->state()->member(userId);
        User user = member && member->user ? *member->user : User{};
        user.id = userId;
        return user;
    }

    // The chat info screen of `channel` for its member `target`, opened by `viewer`.
    static PageRoute *openInfo(SignedIn &viewer, Channel *channel, const QString &target, bool banned = false) {
        // The banned flag is set on this copy only, not read from the service; banTile passes the
        // state it set up so the screen and the service agree at opening.
        User user = userIn(channel, target);
        user.banned = banned;
        return viewer.navigator->pushNamed(QStringLiteral("/chat_info_screen"),
                                           QVariant::fromValue(ChatInfoArgs{channel, user}));
    }

    // `viewer`'s handle of a channel that someone else made.
    static Channel *seenBy(SignedIn &viewer, Channel *made) {
        // Waiting on watch blocks until the channel's state has loaded, so userIn can find the
        // members on this handle.
        Channel *channel = viewer.client->channel(made->type(), made->id());
        QCoro::waitFor(channel->watch());
        return channel;
    }

    // The distinct one-to-one channel of the creator and `other` (its id comes from them).
    static Channel *distinct(SignedIn &creator, const QString &other) {
        // Watching the channel with an empty id and a members list creates it on the service
        // before this returns.
        Channel *channel = creator.client->channel(
            QStringLiteral("messaging"), QString(),
            CustomData(Json{{"members", {creator.id().toStdString(), other.toStdString()}}}));
        QCoro::waitFor(channel->watch());
        return channel;
    }

    // `count` chat users who share no channel with anybody but the administrator.
    QStringList seededUsers(const QString &prefix, int count) {
        // Seeding with the administrator as owner puts the new users in one group with the
        // administrator and nowhere else.
        const HttpResult seeded = f.h->server.send(
            "POST", QStringLiteral("/_test/chat/seed_group"),
            QByteArray::fromStdString(
                Json{{"owner_id", f.userId(QStringLiteral("admin")).toStdString()}, {"count", count}, {"prefix", prefix.toStdString()}}
                    .dump()));
        // A failed seed is only logged; the test then goes on with whatever the answer holds.
        if (seeded.status != 200)
            qWarning() << "seeding failed:" << seeded.status << seeded.body;
        const Json answer = seeded.json();
        QStringList ids;
        for (const Json &id : answer["user_ids"])
            ids << QString::fromStdString(id.get<std::string>());
        return ids;
    }

    // Pushed as a PageRoute under kSharedGroupsRoute, carrying the one-to-one channel and the
    // target user built by userIn.
    PageRoute *openShared(SignedIn &viewer, Channel *oneToOne, const QString &target) {
        return viewer.navigator->push(std::make_unique<PageRoute>(
            RouteSettings{kSharedGroupsRoute, QVariant::fromValue(ChatInfoArgs{oneToOne, userIn(oneToOne, target)})}, QUrl()));
    }

    // Banned state is read through the administrator's client by an exact id query; an empty
    // answer counts as not banned.
    bool bannedOnService(const QString &userId) {
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        const auto users = QCoro::waitFor(admin.client->queryUsers(Json{{"id", {{"$eq", userId.toStdString()}}}}));
        return !users.isEmpty() && users.first()->banned;
    }

private slots:
    void init() {
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
        // Tests that need a no set confirmAnswer themselves after this.
        f.frame->dialogs->confirmAnswer = true;
    }
    void cleanup() { f.stop(); }

    // The delete tile follows whether the viewer made the conversation, the ban tile whether the
    // viewer is staff (admin); each row covers one of the four combinations.
    void tilesByViewer_data() {
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("deleteTile");
        QTest::addColumn<bool>("banTile");
        QTest::newRow("plain member") << "alice" << "bob" << "alice" << false << false;
        QTest::newRow("owner, not staff") << "alice" << "alice" << "bob" << true << false;
        QTest::newRow("staff member, not owner") << "alice" << "admin" << "alice" << false << true;
        QTest::newRow("staff owner") << "admin" << "admin" << "bob" << true << true;
    }
    void tilesByViewer() {
        QFETCH(QString, creator);
        QFETCH(QString, viewer);
        QFETCH(QString, other);
        QFETCH(bool, deleteTile);
        QFETCH(bool, banTile);
        SignedIn &maker = f.signIn(creator);
        // The partner is `other` when the viewer made the channel and the viewer otherwise, so the
        // viewer is always a member. For "plain member" alice makes a channel with bob, bob views
        // it and the target is alice.
        const QString partner = creator == viewer ? f.userId(other) : f.userId(viewer);
        Channel *made = distinct(maker, partner);
        SignedIn &me = creator == viewer ? maker : f.signIn(viewer);
        // A viewer who is not the creator needs their own handle of the channel.
        Channel *channel = creator == viewer ? made : seenBy(me, made);

        ChatInfoScreenState state;
        state.setRoute(openInfo(me, channel, f.userId(other)));
        QCOMPARE(state.showsDelete(), deleteTile);
        QCOMPARE(state.showsBan(), banTile);
        QCOMPARE(state.targetId(), f.userId(other));
        QVERIFY(!state.targetName().isEmpty());
    }

    void emailOnlyForStaff_data() {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("member") << "bob" << false;
        QTest::newRow("staff") << "admin" << true;
    }
    void emailOnlyForStaff() {
        QFETCH(QString, viewer);
        QFETCH(bool, shown);
        // Carol makes the conversation so the viewer is never its owner and only staff rights
        // decide whether the email shows.
        SignedIn &carol = f.signIn(QStringLiteral("carol"));
        Channel *made = distinct(carol, f.userId(viewer));
        SignedIn &me = f.signIn(viewer);
        ChatInfoScreenState state;
        state.setRoute(openInfo(me, seenBy(me, made), carol.id()));
        QCOMPARE(!state.email().isEmpty(), shown);
    }

    void deleteClosesTheScreenWithYes() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *channel = distinct(alice, f.userId(QStringLiteral("bob")));
        // The conversation page sits beneath the info screen so the test can see which route is
        // current once the info screen closes.
        alice.navigator->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{channel, {}, {}}));
        PageRoute *route = openInfo(alice, channel, f.userId(QStringLiteral("bob")));
        QSignalSpy finished(route, &PageRoute::finished);
        ChatInfoScreenState state;
        state.setRoute(route);

        // With confirmAnswer true the dialog is asked exactly once and the removal succeeds.
        QVERIFY(QCoro::waitFor(state.removeConversation()));
        QCOMPARE(f.frame->dialogs->asked,
                 QStringList{"Delete Conversation | Are you sure you want to delete this conversation? | DELETE | CANCEL"});
        QCOMPARE(finished.size(), 1);
        // The route finishes with the result "yes", which the conversation page reacts to.
        QCOMPARE(finished.first().first().toString(), QStringLiteral("yes"));
        // Only this screen closed: the conversation beneath closes itself on "yes".
        QCOMPARE(alice.navigator->current()->name(), QStringLiteral("/channel_page"));
        // Gone on the service.
        SignedIn &bob = f.signIn(QStringLiteral("bob"));
        // Bob, the other member, finds no channel with that cid, so the deletion reached the
        // service.
        const auto left = QCoro::waitFor(bob.client->queryChannels(Json{{"cid", {{"$eq", channel->cid().toStdString()}}}}));
        QVERIFY(left.isEmpty());
    }

    void declinedOrFailedDeleteKeepsTheScreen_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("fail");
        QTest::newRow("declined") << false << false;
        QTest::newRow("service failed") << true << true;
    }
    void declinedOrFailedDeleteKeepsTheScreen() {
        QFETCH(bool, confirm);
        QFETCH(bool, fail);
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *channel = distinct(alice, f.userId(QStringLiteral("bob")));
        PageRoute *route = openInfo(alice, channel, f.userId(QStringLiteral("bob")));
        ChatInfoScreenState state;
        state.setRoute(route);
        // Declining answers the dialog with no; the failing row says yes but has the server fail
        // calls to this channel's path, and QVERIFY checks that the failure was armed.
        f.frame->dialogs->confirmAnswer = confirm;
        if (fail)
            QVERIFY(f.h->server.failChatCalls(QStringLiteral("/channels/messaging/") + channel->id()));
        QSignalSpy snack(f.frame->dialogs, &Dialogs::snackBarRequested);

        QVERIFY(!QCoro::waitFor(state.removeConversation()));
        QCOMPARE(alice.navigator->current(), route);
        // Only a failed call shows a snack bar; a decline is silent.
        QCOMPARE(snack.size(), fail ? 1 : 0);
        // The busy flag must be cleared on both paths.
        QVERIFY(!state.busy());
    }

    void banTile_data() {
        QTest::addColumn<bool>("bannedAtOpening");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("bannedAfter");
        // Banning asks this question; unbanning a user already banned asks nothing.
        const QString question = QStringLiteral("Ban User | Are you sure you want to ban this user? | BAN | CANCEL");
        QTest::newRow("ban") << false << true << QStringList{question} << true;
        QTest::newRow("cancelled ban") << false << false << QStringList{question} << false;
        QTest::newRow("unban, unasked") << true << true << QStringList{} << false;
    }
    void banTile() {
        QFETCH(bool, bannedAtOpening);
        QFETCH(bool, confirm);
        QFETCH(QStringList, asked);
        QFETCH(bool, bannedAfter);
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        const QString erin = f.userId(QStringLiteral("erin"));
        // The ban happens on the service before opening and the same flag goes into the route
        // arguments, so targetBanned matches.
        if (bannedAtOpening)
            QCoro::waitFor(admin.client->banUser(erin));
        Channel *channel = distinct(admin, erin);
        PageRoute *route = openInfo(admin, channel, erin, bannedAtOpening);
        QSignalSpy finished(route, &PageRoute::finished);
        ChatInfoScreenState state;
        state.setRoute(route);
        QCOMPARE(state.targetBanned(), bannedAtOpening);
        f.frame->dialogs->confirmAnswer = confirm;

        QCoro::waitFor(state.toggleBan());
        QCOMPARE(f.frame->dialogs->asked, asked);
        // The route finishes once in every row.
        QCOMPARE(finished.size(), 1);  // closed, a cancel included
        QCOMPARE(bannedOnService(erin), bannedAfter);
    }

    void refusedBanKeepsTheScreen() {
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        const QString erin = f.userId(QStringLiteral("erin"));
        Channel *channel = distinct(admin, erin);
        PageRoute *route = openInfo(admin, channel, erin);
        ChatInfoScreenState state;
        state.setRoute(route);
        // Failing the moderation ban call makes toggleBan return false, leave the screen open and
        // show one snack bar.
        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/moderation/ban")));
        QSignalSpy snack(f.frame->dialogs, &Dialogs::snackBarRequested);

        QVERIFY(!QCoro::waitFor(state.toggleBan()));
        QCOMPARE(admin.navigator->current(), route);
        QCOMPARE(snack.size(), 1);
        QVERIFY(!bannedOnService(erin));
    }

    // --- shared groups ---

    void onlyTheOneToOneInCommonShowsTheEmptyState() {
        // The lone user shares a group only with the administrator, so dave has nothing in common
        // with them but the one-to-one made next.
        const QString lone = seededUsers(QStringLiteral("lone"), 1).first();
        SignedIn &dave = f.signIn(QStringLiteral("dave"));
        Channel *channel = distinct(dave, lone);
        SharedGroupsScreenState state;
        state.setRoute(openShared(dave, channel, lone));
        QTRY_COMPARE_WITH_TIMEOUT(state.status(), SharedGroupsScreenState::Status::Ready, ListsFixture::kListLoadMs);
        QVERIFY(state.rows().isEmpty());
        // The service's answer held the one-to-one channel: the filter left nothing.
        const Json both{{"$and", Json::array({Json{{"members", {{"$in", {lone.toStdString()}}}}},
                                              Json{{"members", {{"$in", {dave.id().toStdString()}}}}}})}};
        // Both members are in exactly one channel, the one-to-one, which the screen leaves out of
        // its rows.
        QCOMPARE(QCoro::waitFor(dave.client->queryChannels(both)).size(), 1);
    }

    void sharedGroupsAreListedWithTheirTitles() {
        // Four people dave has nothing in common with yet.
        const QStringList x = seededUsers(QStringLiteral("x"), 4);
        SignedIn &dave = f.signIn(QStringLiteral("dave"));
        Channel *oneToOne = distinct(dave, x.first());
        // Named and unnamed both contain dave and x0; the third channel has x1 but not x0, so it
        // must not be listed.
        f.makeChannel(dave, QStringLiteral("named"), {dave.id(), x.first()}, Json{{"name", "Allotment"}});
        f.makeChannel(dave, QStringLiteral("unnamed"), QStringList{dave.id()} + x);
        f.makeChannel(dave, QStringLiteral("without-x0"), {dave.id(), x.at(1)});

        SharedGroupsScreenState state;
        state.setRowWidth(16 * 20);  // room for 20 characters
        state.setRoute(openShared(dave, oneToOne, x.first()));
        QTRY_COMPARE_WITH_TIMEOUT(state.status(), SharedGroupsScreenState::Status::Ready, ListsFixture::kListLoadMs);
        // The rows may fill after the status turns Ready, hence the retrying compare.
        QTRY_COMPARE(state.rows().size(), 2);
        QStringList ids;
        for (Channel *c : state.channels())
            ids << c->id();
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()), (QSet<QString>{"named", "unnamed"}));
        const Channel &named = *state.channels().at(ids.indexOf("named"));
        const Channel &unnamed = *state.channels().at(ids.indexOf("unnamed"));
        QCOMPARE(state.titleOf(named), QStringLiteral("Allotment"));

        // The unnamed group walks its other members' names in order, taking each that
        // still fits and skipping the rest: "Ann Lindqvist 0" (15), "Bruno Lindqvist 1"
        // (17), "Chen Lindqvist 2" (16), "Dalia Lindqvist 3" (17).
        QCOMPARE(state.titleOf(unnamed), QStringLiteral("Ann Lindqvist 0 + 3"));
        // At 33 characters a third name no longer fits after the first two, leaving two counted
        // after the plus sign.
        state.setRowWidth(16 * 33);
        QCOMPARE(state.titleOf(unnamed), QStringLiteral("Ann Lindqvist 0, Bruno Lindqvist 1 + 2"));
        // At 100 characters all four names, 65 characters before separators, fit and no count is
        // added.
        state.setRowWidth(16 * 100);
        QCOMPARE(state.titleOf(unnamed),
                 QStringLiteral("Ann Lindqvist 0, Bruno Lindqvist 1, Chen Lindqvist 2, Dalia Lindqvist 3"));
        // The count is five: dave and the four seeded users.
        QCOMPARE(state.rows().at(ids.indexOf("unnamed")).toMap().value("memberCount").toInt(), 5);
    }
};

// QTEST_MAIN builds the application object and runs every private slot of ChatInfoTest as a test.
QTEST_MAIN(ChatInfoTest)
#include "tst_chat_info.moc"
