// The paged controllers against the devserver, and the offline store across runs.

#include "chat_server.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/controllers/channel_list_controller.h"
#include "chatkit/controllers/message_search_controller.h"
#include "chatkit/controllers/user_list_controller.h"
#include "chatkit/offline/sqlite_persistence_client.h"

#include <QTemporaryDir>

using namespace chatkit;
using testing::syncWait;

namespace {
// Channel ids in the controller's current order, compared with the expected order in the tests.
QStringList order(const ChannelListController &list) {
    QStringList out;
    for (Channel *c : list.channels())
        out << c->id();
    return out;
}
}  // namespace

// Each slot tags its channels with a fresh uniqueId suite and filters the controllers on it, so
// channels made by earlier slots or runs stay out of each list.
class ListsTest : public ChatServerTest {
    Q_OBJECT


    Channel *make(ChatClient &client, const QString &suite, const QStringList &members) {
        // The "suite" extra data is what the ChannelListController filters below match.
        return watchedChannel(client, QStringLiteral("list"), members, Json{{"suite", suite.toStdString()}});
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(startWithAlice(&error), qPrintable(error));
    }
    void init() { server.clearFaults(); }

    void channelListPagesAndFollowsEvents() {
        const QString suite = uniqueId("suite");
        QStringList made;
        // 32 channels are made; prepending keeps made newest first, the order the list shows.
        for (int i = 0; i < 32; ++i)
            made.prepend(make(*alice, suite, {a.userId})->id());  // newest first, as listed
        ChannelListController list(alice.get(), Json{{"suite", suite.toStdString()}});
        syncWait(list.doInitialLoad());
        // 32 channels give a first page of 30 and a second page of 2.
        QCOMPARE(list.count(), 30);
        QVERIFY(list.hasMore());
        QCOMPARE(order(list), made.mid(0, 30));
        syncWait(list.loadMore());
        QCOMPARE(list.count(), 32);
        QVERIFY(!list.hasMore());

        Channel *last = list.channelAt(31);
        // A new message in the oldest channel moves it to index 0.
        syncWait(last->sendMessage(textMessage(QStringLiteral("to the top"))));
        QTRY_COMPARE(list.channelAt(0), last);

        // Bob adds alice to a channel of the suite: it comes in at the top.
        auto bob = server.connected(QStringLiteral("bob"));
        Channel *bobs = make(*bob, suite, {b.userId});
        syncWait(bobs->addMembers({a.userId}));
        // The ternary avoids dereferencing a null channelAt(0) while QTRY polls.
        QTRY_COMPARE(list.channelAt(0) ? list.channelAt(0)->id() : QString(), bobs->id());
        syncWait(bobs->removeMembers({a.userId}));
        // When alice is removed, the channel leaves her list and indexOf turns negative.
        QTRY_VERIFY(list.indexOf(bobs->cid()) < 0);

        syncWait(list.deleteChannel(list.channelAt(1)));
        // 32 + bob's channel - bob's channel - the deleted one = 31.
        QCOMPARE(list.count(), 31);
    }

    void notificationBringsUnwatchedChannels() {
        const QString suite = uniqueId("suite");
        auto carol = server.connected(QStringLiteral("carol"));
        ChannelListController list(carol.get(), Json{{"suite", suite.toStdString()}});
        syncWait(list.doInitialLoad());
        QCOMPARE(list.count(), 0);
        // Carol has never watched this channel; her list gains it through a notification and
        // watches it.
        Channel *channel = make(*alice, suite, {a.userId, c.userId});
        QTRY_COMPARE(list.count(), 1);
        QCOMPARE(list.channelAt(0)->id(), channel->id());
        QVERIFY(list.channelAt(0)->state()->isWatched());
    }

    void messageSearchPagesByCursor() {
        Channel *channel = make(*alice, uniqueId("suite"), {a.userId});
        const QString needle = uniqueId("needle");
        for (int i = 0; i < 8; ++i)
            syncWait(channel->sendMessage(textMessage(QStringLiteral("%1 number %2").arg(needle).arg(i))));
        // Matches messages in channels with alice as a member and text matching the needle. They
        // are sorted newest first in pages of 5, so the first page holds "number 7" to "number 3"
        // and the second page adds 2 to 0.
        MessageSearchController search(alice.get(), Json{{"members", {{"$in", {a.userId.toStdString()}}}}});
        search.setPageSize(5);
        search.setSort(Json::array({{{"field", "created_at"}, {"direction", -1}}}));
        search.setMessageFilter(Json{{"$or", Json::array({{{"text", {{"$autocomplete", needle.toStdString()}}}},
                                                          {{"text", {{"$q", needle.toStdString()}}}}})}});
        syncWait(search.doInitialLoad());
        QCOMPARE(search.count(), 5);
        QVERIFY(search.hasMore());
        QVERIFY(search.resultAt(0)->message.text().endsWith(QLatin1String("number 7")));
        QCOMPARE(search.data(search.index(0), MessageSearchController::ChannelIdRole).toString(), channel->id());
        syncWait(search.loadMore());
        QCOMPARE(search.count(), 8);
        QVERIFY(!search.hasMore());
        QVERIFY(search.resultAt(7)->message.text().endsWith(QLatin1String("number 0")));
    }

    void userListPages() {
        Json ids = Json::array();
        for (const DemoUser &u : server.fixture().demoUsers())
            ids.push_back(server.login(u.username).userId.toStdString());
        UserListController users(alice.get(), Json{{"id", {{"$in", ids}}}},
                                 Json::array({{{"field", "id"}, {"direction", 1}}}));
        // The first page holds 3 users and each later page 2; the loop keeps loading until hasMore
        // is false.
        users.setPageSizes(3, 2);
        syncWait(users.doInitialLoad());
        QCOMPARE(users.count(), 3);
        while (users.hasMore())
            syncWait(users.loadMore());
        QCOMPARE(users.count(), static_cast<int>(ids.size()));
        QStringList seen;
        for (int i = 0; i < users.count(); ++i)
            seen << users.userAt(i)->id;
        QStringList sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        // Across all pages the ids stay in ascending order with no duplicates.
        QCOMPARE(seen, sorted);
        QCOMPARE(seen.removeDuplicates(), 0);
    }

    void storedListShowsBeforeTheNetwork() {
        QTemporaryDir dir;
        const QString suite = uniqueId("suite");
        for (int i = 0; i < 3; ++i)
            make(*alice, suite, {a.userId});
        // The same filter is used in both runs, so the second run reads the channels the first one
        // stored.
        const Json filter = {{"suite", suite.toStdString()}};
        {
            SqlitePersistenceClient store(dir.path());
            auto first = server.connected(QStringLiteral("alice"), &store);
            ChannelListController list(first.get(), filter);
            syncWait(list.doInitialLoad());
            QCOMPARE(list.count(), 3);
            // After disconnectUser the store must report itself closed before it is opened again.
            syncWait(first->disconnectUser());  // hands the last writes over and closes the store
            QVERIFY(!store.isConnected());
        }
        SqlitePersistenceClient store(dir.path());
        auto next = server.connected(QStringLiteral("alice"), &store);
        // The first /channels request fails: doInitialLoad throws, yet the list shows the three
        // stored channels, counts as loaded and sets errorText.
        server.failRest(1, QStringLiteral("/channels"));  // the service does not answer the list
        ChannelListController list(next.get(), filter);
        QVERIFY_THROWS_EXCEPTION(ChatError, syncWait(list.doInitialLoad()));
        QCOMPARE(list.count(), 3);
        QVERIFY(list.isLoaded());
        QVERIFY(!list.errorText().isEmpty());
        // Stored channels keep their extra data, including the suite tag.
        QCOMPARE(list.channelAt(0)->state()->extraData().text("suite"), std::optional<QString>(suite));
        // The single failure is used up, so this load succeeds and clears errorText.
        syncWait(list.doInitialLoad());  // the service answers now
        QCOMPARE(list.count(), 3);
        QVERIFY(list.errorText().isEmpty());
    }

    void outboxSurvivesARestart() {
        QTemporaryDir dir;
        Channel *channel = make(*alice, uniqueId("suite"), {a.userId, b.userId});
        QString pendingId;
        {
            SqlitePersistenceClient store(dir.path());
            auto first = server.connected(QStringLiteral("alice"), &store);
            Channel *mine = watchedHandle(*first, channel->id());
            // A 503 fails the first send, which leaves the message waiting in the store's outbox.
            server.failRest(1, QStringLiteral("/channels/messaging/%1/message").arg(channel->id()), 503);
            QVERIFY_THROWS_EXCEPTION(ChatError, syncWait(mine->sendMessage(textMessage(QStringLiteral("later")))));
            // The local id of the waiting message, which bob must later see.
            pendingId = mine->state()->lastMessage()->id;
            syncWait(first->disconnectUser());
        }
        SqlitePersistenceClient store(dir.path());
        auto next = server.connected(QStringLiteral("alice"), &store);  // sends what waited
        auto bob = server.connected(QStringLiteral("bob"));
        Channel *theirs = bob->channel(QStringLiteral("messaging"), channel->id());
        // The comma expression queries bob's channel again on each retry, then checks for the
        // pending id, waiting up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT((syncWait(theirs->query(ChannelQueryOptions{})), theirs->state()->messages().contains(pendingId)), 10000);
        // Exactly one message arrives, so the waiting message was not sent twice.
        QCOMPARE(theirs->state()->messages().size(), 1);
        // The outbox empties only after the send is confirmed, so it is polled too.
        QTRY_VERIFY(syncWait(store.outbox()).isEmpty());  // the store learns it a moment later
    }
};

QTEST_GUILESS_MAIN(ListsTest)
#include "lists_test.moc"
