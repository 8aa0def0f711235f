// Two connected clients: what one does reaches the other through events; a socket that
// drops mid-conversation comes back, and every message sent meanwhile arrives exactly
// once; a send that failed is sent again after the reconnect; a connection closed while
// the program is away comes back with it.

#include "chat_server.h"

#include "chatkit/client/background_keep_alive.h"
#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"

#include <QSignalSpy>

using namespace chatkit;
using testing::syncWait;

// Each slot builds its own channel through sharedChannel, so that alice and bob watch it. It then
// drives changes from one client and uses QTRY macros to poll the other client's ChannelState
// until the change shows up.
class EventsTest : public ChatServerTest {
    Q_OBJECT

    std::unique_ptr<ChatClient> bob;

    // A channel of alice and bob, watched by both; returns alice's and bob's handles.
    std::pair<Channel *, Channel *> sharedChannel() {
        // Alice creates the channel with both users as members; bob then watches the same id, so
        // the two handles share one server channel and each client gets its events.
        Channel *mine = watchedChannel(*alice, QStringLiteral("ev"), {a.userId, b.userId}, Json{{"name", "Pair"}});
        return {mine, watchedHandle(*bob, mine->id())};
    }

    // Sends one message at a time and waits for each before the next, so the returned server ids
    // are in send order. For example, count 3 and label "hi" send "hi 0", "hi 1" and "hi 2".
    // Callers compare this list with messageIds on the other side, so the order matters.
    QStringList sendAll(Channel *channel, int count, const QString &label) {
        QStringList sent;
        for (int i = 0; i < count; ++i)
            sent << syncWait(channel->sendMessage(textMessage(QStringLiteral("%1 %2").arg(label).arg(i)))).id;
        return sent;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(startWithAlice(&error), qPrintable(error));
        bob = server.connected(QStringLiteral("bob"));
    }
    // Clears anything a slot injected (a failing REST path, dropped frames) before the next slot
    // runs.
    void init() { server.clearFaults(); }

    void eventsFlowBetweenClients() {
        auto [mine, theirs] = sharedChannel();
        ChannelState *hers = mine->state();
        ChannelState *his = theirs->state();
        int newEvents = 0;
        // Only events whose cid matches this channel are counted, so events from any other channel
        // bob hears leave newEvents unchanged.
        auto sub = bob->on({EventType::MessageNew}, [&](const Event &e) {
            if (e.cid == mine->cid())
                ++newEvents;
        });
        const QStringList sent = sendAll(mine, 3, QStringLiteral("hi"));
        // Once bob's state holds all three ids, the count and unread total are compared once,
        // without retrying.
        QTRY_COMPARE(messageIds(his), sent);
        QCOMPARE(newEvents, 3);
        // Bob sent none of the three messages, so all three are unread for him.
        QCOMPARE(his->unreadCount(), 3);

        syncWait(theirs->markRead());
        QCOMPARE(his->unreadCount(), 0);
        // Checked on alice's side: bob's read entry must show zero unread and a lastRead at or
        // after the newest message's createdAt.
        QTRY_VERIFY(std::any_of(hers->reads().cbegin(), hers->reads().cend(), [&](const Read &r) {
            return r.userId() == b.userId && r.unreadMessages == 0 && r.lastRead >= hers->lastMessage()->createdAt;
        }));

        // A keystroke makes bob appear as exactly one typing user for alice, and stopTyping
        // empties that list again.
        syncWait(theirs->keystroke());
        QTRY_COMPARE(hers->typingUsers().size(), 1);
        syncWait(theirs->stopTyping());
        QTRY_VERIFY(hers->typingUsers().isEmpty());

        QSignalSpy renamed(his, &ChannelState::nameChanged);
        syncWait(mine->updateName(QStringLiteral("Pair, renamed")));
        QTRY_COMPARE(his->name(), QStringLiteral("Pair, renamed"));
        syncWait(mine->addMembers({c.userId}));
        QTRY_VERIFY(his->member(c.userId));
        syncWait(mine->sendReaction(sent.first(), QStringLiteral("love")));
        // Bob sees a "love" count of 1. His ownReactions stays empty because the reaction is
        // alice's.
        QTRY_COMPARE(his->messages().find(sent.first())->details().reactionCounts.value(QStringLiteral("love")), 1);
        QVERIFY(his->messages().find(sent.first())->details().ownReactions.isEmpty());  // alice's, not bob's

        // The edit starts from a copy of alice's stored message, so it keeps that message's id.
        Message edited = *hers->messages().find(sent.last());
        edited.setText(QStringLiteral("hi, edited"));
        syncWait(mine->updateMessage(edited));
        QTRY_COMPARE(his->messages().find(sent.last())->text(), QStringLiteral("hi, edited"));
        // The middle message ("hi 1") is deleted; bob's list must drop that id.
        syncWait(mine->deleteMessage(sent.at(1), true));
        QTRY_VERIFY(!his->messages().contains(sent.at(1)));
    }

    // Both ways of losing bob's socket must recover the same way: a close with code 4000, or a cut
    // with no close at all.
    void droppedSocketLosesNothing_data() {
        QTest::addColumn<bool>("abort");
        QTest::newRow("closed with 4000") << false;
        QTest::newRow("cut without a close") << true;
    }
    void droppedSocketLosesNothing() {
        QFETCH(bool, abort);
        auto [mine, theirs] = sharedChannel();
        ChannelState *his = theirs->state();
        QStringList sent = sendAll(mine, 2, QStringLiteral("before"));
        QTRY_COMPARE(messageIds(his), sent);

        // The spy is made before the drop, so a fast recovery signal is not missed.
        QSignalSpy recovered(bob.get(), &ChatClient::connectionRecovered);
        // The return value is the number of sockets dropped; 1 means bob had exactly one
        // connection.
        QCOMPARE(server.drop(b.userId, 4000, abort), 1);
        QTRY_VERIFY(bob->connectionState() != ChatClient::ConnectionState::Connected);
        // Five messages go out while bob is not connected, so sent now holds 7 ids that bob must
        // get on recovery.
        sent << sendAll(mine, 5, QStringLiteral("meanwhile"));
        // The 20 s limit is longer than the 5 s default of the QTRY macros, which leaves time for
        // the reconnect.
        QTRY_VERIFY_WITH_TIMEOUT(recovered.count() >= 1, 20000);
        QVERIFY(bob->isConnected());
        QTRY_COMPARE(messageIds(his), sent);  // each exactly once, in order
        sent << sendAll(mine, 1, QStringLiteral("after"));
        QTRY_COMPARE(messageIds(his), sent);  // and the channel is followed again
    }

    void longOutageFillsTheGap() {
        auto [mine, theirs] = sharedChannel();
        ChannelState *his = theirs->state();
        QStringList sent = sendAll(mine, 3, QStringLiteral("before"));
        QTRY_COMPARE(messageIds(his), sent);
        // Bob's socket stays up but hears nothing: then it drops. More messages were
        // sent than one recovery page holds.
        server.call("POST", QStringLiteral("/_test/chat/frames"),
                    {{"user_id", b.userId.toStdString()}, {"count", 100000}, {"mode", "drop"}});
        // 40 messages are missed here, giving 43 ids in sent.
        sent << sendAll(mine, 40, QStringLiteral("missed"));
        QCOMPARE(his->messages().size(), 3);
        // Frame dropping is switched off before the forced drop, so the new socket hears events
        // again.
        server.clearFaults();
        QSignalSpy recovered(bob.get(), &ChatClient::connectionRecovered);
        server.drop(b.userId);
        QTRY_VERIFY_WITH_TIMEOUT(recovered.count() >= 1, 20000);
        QTRY_COMPARE(messageIds(his), sent);
        // 3 "before" plus 40 "missed" = 43, and bob has read none of them.
        QCOMPARE(his->unreadCount(), 43);
    }

    // Away past the keep-alive, bob's socket closes and nothing reconnects it; back, it
    // reconnects and every message sent meanwhile arrives once. Losing focus (inactive)
    // or coming back early keeps the connection.
    void awayPastTheKeepAliveClosesUntilBack() {
        auto [mine, theirs] = sharedChannel();
        ChannelState *his = theirs->state();
        QStringList sent = sendAll(mine, 1, QStringLiteral("before"));
        QTRY_COMPARE(messageIds(his), sent);
        // The keep-alive lasts 100 ms, so the waits below (200 ms and 300 ms) are longer than it.
        BackgroundKeepAlive keepAlive(bob.get(), std::chrono::milliseconds(100));

        // Inactive does not start the countdown but Hidden does; turning Active again and waiting
        // twice the keep-alive shows that the countdown was stopped.
        keepAlive.setApplicationState(Qt::ApplicationInactive);
        QVERIFY(!keepAlive.counting());
        keepAlive.setApplicationState(Qt::ApplicationHidden);
        QVERIFY(keepAlive.counting());
        keepAlive.setApplicationState(Qt::ApplicationActive);
        QTest::qWait(200);
        QVERIFY(bob->isConnected());

        keepAlive.setApplicationState(Qt::ApplicationHidden);
        // This time the app stays hidden past 100 ms, so the connection is paused and left
        // Disconnected.
        QTRY_VERIFY(bob->connectionPaused());
        QCOMPARE(bob->connectionState(), ChatClient::ConnectionState::Disconnected);
        sent << sendAll(mine, 4, QStringLiteral("away"));
        QTest::qWait(300);  // no reconnect on its own, and no events while away
        QCOMPARE(bob->connectionState(), ChatClient::ConnectionState::Disconnected);
        // Only the "before" message is held while bob is away.
        QCOMPARE(his->messages().size(), 1);

        QSignalSpy recovered(bob.get(), &ChatClient::connectionRecovered);
        // Going Active reconnects and fills in the four "away" messages.
        keepAlive.setApplicationState(Qt::ApplicationActive);
        QTRY_VERIFY_WITH_TIMEOUT(recovered.count() >= 1, 20000);
        QVERIFY(bob->isConnected() && !bob->connectionPaused());
        QTRY_COMPARE(messageIds(his), sent);
        sent << sendAll(mine, 1, QStringLiteral("after"));
        QTRY_COMPARE(messageIds(his), sent);
    }

    void failedSendIsSentAgainAfterReconnect() {
        auto [mine, theirs] = sharedChannel();
        // Fails the first request to this channel's message path, so the send below throws a
        // retryable 500.
        server.failRest(1, QStringLiteral("/channels/messaging/%1/message").arg(mine->id()));
        try {
            syncWait(mine->sendMessage(textMessage(QStringLiteral("try me"))));
            // Reached only if the send did not throw.
            QFAIL("the first attempt should fail");
        } catch (const ChatError &e) {
            QVERIFY(e.isRetryable());
            QCOMPARE(e.httpStatus(), 500);
        }
        // The failed message stays in alice's local state as its newest entry, marked Failed.
        const Message failed = mine->state()->messages().at(mine->state()->messages().size() - 1);
        QCOMPARE(failed.status, Message::Status::Failed);

        QSignalSpy recovered(alice.get(), &ChatClient::connectionRecovered);
        // Dropping alice's socket makes her reconnect; after recovery the failed message is
        // expected to be sent again.
        server.drop(a.userId);
        QTRY_VERIFY_WITH_TIMEOUT(recovered.count() >= 1, 20000);
        // The same local id turns Sent. Bob sees exactly that one id, and alice still holds one
        // message, so the resend made no copy.
        QTRY_COMPARE(mine->state()->messages().find(failed.id)->status, Message::Status::Sent);
        QTRY_COMPARE(messageIds(theirs->state()), QStringList{failed.id});
        QCOMPARE(mine->state()->messages().size(), 1);
    }

    void applicationWideBanReachesTheUser() {
        // A separate admin client issues the bans, so bob only learns of them through events.
        auto admin = server.connected(QStringLiteral("admin"));
        QList<Event> bans;
        auto sub = bob->on({EventType::UserBanned, EventType::UserUnbanned}, [&](const Event &e) { bans << e; });
        syncWait(admin->banUser(b.userId));
        QTRY_COMPARE(bans.size(), 1);
        // A ban of the whole service carries no channel, and its user is bob.
        QVERIFY(!bans.first().hasChannel());
        QCOMPARE(bans.first().user->id, b.userId);
        syncWait(admin->unbanUser(b.userId));
        QTRY_COMPARE(bans.size(), 2);
        QCOMPARE(bans.last().type, EventType::UserUnbanned);
    }
};

QTEST_GUILESS_MAIN(EventsTest)
#include "events_test.moc"
