// How events change a channel's state: messages exactly once and in order, unread
// counts, members, bans, capabilities.

#include "frames.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/wire/decoder.h"

#include <QSignalSpy>
#include <QTest>

using namespace chatkit;

namespace {
// Returns the unread count of the user's read entry, or -1 when the user has no entry, so "no
// read" differs from zero unread.
int unreadOf(const ChannelState &s, const QString &userId) {
    for (const Read &r : s.reads())
        if (r.userId() == userId)
            return r.unreadMessages;
    return -1;
}
}  // namespace

class ChannelStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;
    ChannelState *state = nullptr;

    // Pushes a raw frame through the client's event handler, the same path socket frames take.
    void feed(const QByteArray &frame) { clientContext(*client).events.handleFrame(frame); }

private slots:
    void init() {
        client = std::make_unique<ChatClient>(QStringLiteral("key"));
        ClientContext &parts = clientContext(*client);
        // The health check sets alice as the current user before the channel loads, so rules about
        // own messages, mutes, membership and typing have someone to apply to.
        parts.events.handleFrame(frames::healthCheck(QStringLiteral("alice")));  // alice is the current user
        // The canned answer holds m1 and m2, and applying it with true marks the channel watched.
        state = parts.channels.applyChannelState(parts.decoder.channelState(frames::channelState(2)), true);
    }
    void cleanup() { client.reset(); }

    // Loaded counts are alice 2 and carol 5 (the rows that change nothing show them). A counted
    // message raises both by one, and alice's own message sets hers to 0. Silent, shadowed and
    // thread-only messages count for nobody, and alice's mutes stop only her count.
    void newMessages_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("ownMutes");  // channel_mutes / mutes set on alice first
        QTest::addColumn<bool>("inChannel");
        QTest::addColumn<int>("aliceUnread");
        QTest::addColumn<int>("carolUnread");
        QTest::newRow("from bob") << "bob" << "" << "" << true << 3 << 6;
        QTest::newRow("own message") << "alice" << "" << "" << true << 0 << 6;
        QTest::newRow("silent") << "bob" << R"("silent":true)" << "" << true << 2 << 5;
        QTest::newRow("shadowed") << "bob" << R"("shadowed":true)" << "" << true << 2 << 5;
        QTest::newRow("thread only") << "bob" << R"("parent_id":"m1")" << "" << false << 2 << 5;
        QTest::newRow("thread, also in channel") << "bob" << R"("parent_id":"m1","show_in_channel":true)" << "" << true << 3 << 6;
        QTest::newRow("sender muted") << "bob" << "" << R"("mutes":[{"target":{"id":"bob"}}])" << true << 2 << 6;
        QTest::newRow("channel muted") << "bob" << "" << R"("channel_mutes":[{"channel":{"cid":"messaging:general"}}])" << true << 2 << 6;
    }
    void newMessages() {
        QFETCH(QString, sender);
        QFETCH(QString, extra);
        QFETCH(QString, ownMutes);
        QFETCH(bool, inChannel);
        QFETCH(int, aliceUnread);
        QFETCH(int, carolUnread);
        // The event's "me" starts with empty mute lists. Json::update then overwrites the key the
        // row names, so only that mute is set.
        if (!ownMutes.isEmpty()) {
            Json me = {{"id", "alice"}, {"mutes", Json::array()}, {"channel_mutes", Json::array()}};
            me.update(Json::parse("{" + ownMutes.toStdString() + "}"));
            const Json event = {{"type", "notification.mutes_updated"}, {"me", me}};
            feed(QByteArray::fromStdString(event.dump()));
        }
        const QByteArray frame = frames::messageNew(QStringLiteral("m9"), sender, extra);
        feed(frame);
        QCOMPARE(state->messages().contains(QStringLiteral("m9")), inChannel);
        QCOMPARE(unreadOf(*state, QStringLiteral("alice")), aliceUnread);
        QCOMPARE(unreadOf(*state, QStringLiteral("carol")), carolUnread);
        // A thread reply is kept in its parent's thread and raises the parent's replyCount,
        // whether or not it is also shown in the channel.
        if (extra.contains(QLatin1String("parent_id"))) {
            QCOMPARE(state->thread(QStringLiteral("m1"))->size(), 1);
            QCOMPARE(state->messages().find(QStringLiteral("m1"))->replyCount, 1);
        }
        // The same event again (a replay after a reconnect) changes nothing.
        const int messages = state->messages().size();
        feed(frame);
        QCOMPARE(state->messages().size(), messages);
        QCOMPARE(unreadOf(*state, QStringLiteral("alice")), aliceUnread);
        QCOMPARE(unreadOf(*state, QStringLiteral("carol")), carolUnread);
    }

    void messagesStayOrderedByCreationTime() {
        // messageInserted carries the row. "late" at 10:00:01.500 sorts after m1 (10:00:01) and
        // before m2, so it lands at row 1, and lastMessage stays m2 because order follows creation
        // time, not arrival.
        QSignalSpy inserted(state, &ChannelState::messageInserted);
        feed(frames::messageNew("late", "bob", {}, "2024-05-01T10:00:01.500Z"));  // between m1 and m2
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().first().toInt(), 1);
        QStringList ids;
        for (const Message &m : state->messages().toList())
            ids << m.id;
        QCOMPARE(ids, QStringList({"m1", "late", "m2"}));
        QCOMPARE(state->lastMessage()->id, QStringLiteral("m2"));
    }

    void updatesKeepOwnReactionsAndDeletesFollowHardness() {
        // A local "like" is set first; the server update then sends other own_reactions. The text
        // takes the update, but the stored own reactions keep the local "like".
        Message m1 = *state->messages().find("m1");
        Reaction own;
        own.type = QStringLiteral("like");
        m1.editDetails().ownReactions = {own};
        state->upsertMessage(m1);
        feed(R"({"type":"message.updated","cid":"messaging:general","message":{"id":"m1","text":"edited","created_at":"2024-05-01T10:00:01Z","own_reactions":[{"type":"angry","user":{"id":"bob"}}]}})");
        QCOMPARE(state->messages().find("m1")->text(), QStringLiteral("edited"));
        QCOMPARE(state->messages().find("m1")->details().ownReactions.size(), 1);
        QCOMPARE(state->messages().find("m1")->details().ownReactions.first().type, QStringLiteral("like"));

        // A soft delete keeps m1 and marks it deleted; a hard delete removes m2 entirely, leaving
        // one message.
        feed(R"({"type":"message.deleted","cid":"messaging:general","hard_delete":false,"message":{"id":"m1","type":"deleted","created_at":"2024-05-01T10:00:01Z","deleted_at":"2024-05-01T11:00:00Z"}})");
        QVERIFY(state->messages().find("m1")->isDeleted());
        feed(R"({"type":"message.deleted","cid":"messaging:general","hard_delete":true,"message":{"id":"m2"}})");
        QVERIFY(!state->messages().contains("m2"));
        QCOMPARE(state->messages().size(), 1);
    }

    void memberRemoval_data() {
        QTest::addColumn<QByteArray>("frame");
        // The removed user can be named by member.user_id, by member.user.id or only by the
        // event's user. In the first row the event's user is alice, but the member field wins, so
        // alice stays.
        QTest::newRow("member names the removed user")
            << QByteArray(R"({"type":"member.removed","cid":"messaging:general","member":{"user_id":"carol"},"user":{"id":"alice"}})");
        QTest::newRow("member's user names it")
            << QByteArray(R"({"type":"member.removed","cid":"messaging:general","member":{"user":{"id":"carol"}}})");
        QTest::newRow("only the event's user names it")
            << QByteArray(R"({"type":"member.removed","cid":"messaging:general","user":{"id":"carol"}})");
    }
    void memberRemoval() {
        QFETCH(QByteArray, frame);
        QSignalSpy changed(state, &ChannelState::membersChanged);
        feed(frame);
        QVERIFY(!state->member("carol"));
        QVERIFY(state->member("alice"));
        // The number of membersChanged signals is not fixed, only that at least one arrives.
        QVERIFY(changed.count() >= 1);
    }

    void membersAddedAndMembershipFollowsTheCurrentUser() {
        // The member count comes from channel_member_count (4, up from the loaded 3). Removing
        // alice, the current user, clears isMember.
        feed(R"({"type":"member.added","cid":"messaging:general","channel_member_count":4,"member":{"user_id":"dave","user":{"id":"dave","name":"Dave"},"channel_role":"channel_member"}})");
        QVERIFY(state->member("dave"));
        QCOMPARE(state->memberCount(), 4);
        feed(R"({"type":"member.removed","cid":"messaging:general","member":{"user_id":"alice"}})");
        QVERIFY(!state->isMember());
    }

    void channelUpdateKeepsWhatItLacks() {
        // The update lacks member_count and own_capabilities, so both stay as they were. Its image
        // equals the loaded one, so no imageChanged fires; the later update omits the image, which
        // clears it and signals.
        QSignalSpy name(state, &ChannelState::nameChanged);
        QSignalSpy image(state, &ChannelState::imageChanged);
        QSignalSpy caps(state, &ChannelState::ownCapabilitiesChanged);
        feed(R"({"type":"channel.updated","cid":"messaging:general","channel":{"id":"general","type":"messaging","cid":"messaging:general","name":"Renamed","image":"https:\/\/x/g.png","public":true}})");
        QCOMPARE(state->name(), QStringLiteral("Renamed"));
        QCOMPARE(name.count(), 1);
        QCOMPARE(image.count(), 0);
        QCOMPARE(caps.count(), 0);
        QVERIFY(state->hasCapability("send-message"));
        QCOMPARE(state->memberCount(), 3);

        // The program edits the state's own list; everybody reading it sees the edit.
        state->ownCapabilities().removeAll(QStringLiteral("send-message"));
        QVERIFY(!client->channel("messaging", "general")->state()->hasCapability("send-message"));

        feed(R"({"type":"channel.updated","cid":"messaging:general","channel":{"id":"general","type":"messaging","cid":"messaging:general","name":"Renamed","own_capabilities":["send-message","update-channel"]}})");
        QCOMPARE(caps.count(), 1);
        QVERIFY(state->hasCapability("update-channel"));
        QCOMPARE(image.count(), 1);  // the image was dropped from the data
    }

    void channelBansSetMemberFlags() {
        // A shadow ban sets only shadowBanned. A ban on alice shows through membership(), and
        // unbanning clears it. An event without a cid leaves carol's member flags untouched.
        feed(R"({"type":"user.banned","cid":"messaging:general","user":{"id":"bob"},"shadow":true})");
        QVERIFY(state->member("bob")->shadowBanned);
        QVERIFY(!state->member("bob")->banned);
        feed(R"({"type":"user.banned","cid":"messaging:general","user":{"id":"alice"}})");
        QVERIFY(state->membership()->banned);
        feed(R"({"type":"user.unbanned","cid":"messaging:general","user":{"id":"alice"}})");
        QVERIFY(!state->membership()->banned);
        // An app-wide ban (no channel) leaves members alone.
        feed(R"({"type":"user.banned","user":{"id":"carol"}})");
        QVERIFY(!state->member("carol")->banned);
    }

    void readsAndTruncation() {
        // carol's read resets her count to 0. alice's read of m1's thread leaves the channel count
        // at 2, her loaded value.
        feed(R"({"type":"message.read","cid":"messaging:general","user":{"id":"carol"},"created_at":"2024-05-01T10:10:00Z"})");
        QCOMPARE(unreadOf(*state, "carol"), 0);
        feed(R"({"type":"message.read","cid":"messaging:general","user":{"id":"alice"},"thread":{"parent_message_id":"m1"},"thread_id":"m1"})");
        QCOMPARE(state->unreadCount(), 2);  // thread reads leave the channel's count

        // Truncating at 10:00:01 removes m1, created exactly then, and keeps the later m2.
        feed(R"({"type":"channel.truncated","cid":"messaging:general","channel":{"id":"general","type":"messaging","cid":"messaging:general","truncated_at":"2024-05-01T10:00:01Z"}})");
        QCOMPARE(state->messages().size(), 1);
        QCOMPARE(state->messages().at(0).id, QStringLiteral("m2"));
    }

    void typingIgnoresTheCurrentUser() {
        QSignalSpy typing(state, &ChannelState::typingChanged);
        // A typing event from the current user emits nothing. bob is added on start and removed on
        // stop.
        feed(R"({"type":"typing.start","cid":"messaging:general","user":{"id":"alice"}})");
        QCOMPARE(typing.count(), 0);
        feed(R"({"type":"typing.start","cid":"messaging:general","user":{"id":"bob","name":"Bob"}})");
        QCOMPARE(state->typingUsers().size(), 1);
        feed(R"({"type":"typing.stop","cid":"messaging:general","user":{"id":"bob"}})");
        QVERIFY(state->typingUsers().isEmpty());
    }

    void userUpdatesReachMessageAuthors() {
        // The update has no cid, yet it reaches m1's author, bob's member entry and the client's
        // user lookup.
        feed(R"({"type":"user.updated","user":{"id":"bob","name":"Robert","role":"user"}})");
        QCOMPARE(state->messages().at(0).user->name, QStringLiteral("Robert"));
        QCOMPARE(state->member("bob")->user->name, QStringLiteral("Robert"));
        QCOMPARE(client->user("bob")->name, QStringLiteral("Robert"));
    }

    void eventsOfOtherChannelsAreNotApplied() {
        // Only the cid differs, and it names a channel other than this state's, so the message is
        // not stored here.
        feed(QByteArray(frames::messageNew("x1", "bob")).replace("messaging:general", "messaging:other"));
        QVERIFY(!state->messages().contains("x1"));
    }
};

QTEST_GUILESS_MAIN(ChannelStateTest)
#include "channel_state_test.moc"
