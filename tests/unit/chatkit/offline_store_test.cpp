// The SQLite offline store: what is written reads back (per user, per query), the outbox
// survives a restart, flushing deletes everything; and a client shows stored channels
// without the network.

#include "frames.h"
#include "sync_wait.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/offline/offline_writer.h"
#include "chatkit/offline/sqlite_persistence_client.h"
#include "chatkit/wire/decoder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>
#include <QTemporaryDir>
#include <QTest>

using namespace chatkit;

class OfflineStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    Decoder decoder;

    // Decodes a fresh copy of the shared fixture on each call, with messages m1 to mN, so a test
    // can change its copy freely.
    ChannelStateData general(int messages = 3) { return decoder.channelState(frames::channelState(messages)); }

private slots:
    // Two channels are written under one query that lists random before general. Reading q1 must
    // return them in the query's order, not in the order they were written.
    void channelsReadBackInQueryOrder() {
        SqlitePersistenceClient store(dir.path());
        testing::syncWait(store.connect(QStringLiteral("alice")));
        ChannelStateData a = general();
        ChannelStateData b = general(1);
        // b is a second copy of the same fixture, so its ids, cid and message ids are changed to
        // keep its rows apart from a's.
        b.channel.id = QStringLiteral("random");
        b.channel.cid = QStringLiteral("messaging:random");
        for (Message &m : b.messages) {
            m.id += QStringLiteral("-r");
            m.cid = b.channel.cid;
        }
        PersistenceBatch batch;
        batch.channelStates = {a, b};
        batch.queries.append({QStringLiteral("q1"), {b.channel.cid, a.channel.cid}, true});
        store.write(batch);
        testing::syncWait(store.flushWrites());

        // With 2 as the last argument, general returns only its newest two messages, so of m1 to
        // m3 it gives m2 and m3.
        const QList<ChannelStateData> read = testing::syncWait(store.channelStates(QStringLiteral("q1"), 30, 0, 2));
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].channel.cid, QStringLiteral("messaging:random"));
        QCOMPARE(read[1].channel.name(), QStringLiteral("General"));
        QCOMPARE(read[1].messages.size(), 2);  // the newest two, oldest first
        QCOMPARE(read[1].messages[0].id, QStringLiteral("m2"));
        QCOMPARE(read[1].messages[1].id, QStringLiteral("m3"));
        QCOMPARE(read[1].members.size(), 3);
        QCOMPARE(read[1].members[0].id(), QStringLiteral("alice"));  // the service's order
        QCOMPARE(read[1].reads.size(), 3);
        // A query key that was never written yields an empty list rather than an error.
        QVERIFY(testing::syncWait(store.channelStates(QStringLiteral("other"), 30, 0, 25)).isEmpty());

        // A later page appends to the query; a hard delete and a member removal stick.
        PersistenceBatch more;
        more.queries.append({QStringLiteral("q1"), {QStringLiteral("messaging:third")}, false});
        // After this write, general keeps m1 and m2 because m3 is hard deleted, and carol's
        // removal brings the members from 3 down to 2.
        more.deletedMessageIds = {QStringLiteral("m3")};
        more.removedMembers = {{a.channel.cid, QStringLiteral("carol")}};
        store.write(more);
        const auto again = testing::syncWait(store.channelState(a.channel.cid, 25));
        QVERIFY(again);
        QCOMPARE(again->messages.size(), 2);
        QCOMPARE(again->members.size(), 2);
    }

    void unsentMessagesStayOutOfTheChannelButInTheOutbox() {
        SqlitePersistenceClient store(dir.path());
        testing::syncWait(store.connect(QStringLiteral("bob")));
        // The pending message is written both as a message and into the outbox. disconnect(false)
        // closes the store and keeps its file, so a second store on the same dir must still find
        // the outbox entry.
        Message pending = general().messages.first();
        pending.id = QStringLiteral("bob-1");
        pending.status = Message::Status::Sending;
        PersistenceBatch batch;
        batch.messages = {pending};
        batch.outboxAdded = {pending};
        store.write(batch);
        testing::syncWait(store.disconnect(false));

        SqlitePersistenceClient restarted(dir.path());
        testing::syncWait(restarted.connect(QStringLiteral("bob")));
        const QList<Message> outbox = testing::syncWait(restarted.outbox());
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox.first().id, QStringLiteral("bob-1"));
        // Only the unsent message was ever written for general, and a sending message stays out of
        // the channel, so the channel reads back as absent.
        QVERIFY(!testing::syncWait(restarted.channelState(QStringLiteral("messaging:general"), 25)));
        PersistenceBatch sent;
        sent.outboxRemoved = {QStringLiteral("bob-1")};
        // Removing by id empties the outbox. The read straight after the write sees the removal
        // without any flushWrites.
        restarted.write(sent);
        QVERIFY(testing::syncWait(restarted.outbox()).isEmpty());
    }

    void usersAreKeptApartAndFlushDeletes() {
        SqlitePersistenceClient store(dir.path());
        // Each user has its own database file under the dir. Connecting as dave switches files and
        // shows none of carol's data, and connecting as carol again finds it. disconnect(true)
        // deletes the file and leaves the store closed.
        testing::syncWait(store.connect(QStringLiteral("carol")));
        PersistenceBatch batch;
        batch.channelStates = {general()};
        store.write(batch);
        testing::syncWait(store.flushWrites());
        QVERIFY(QFile::exists(store.databasePath(QStringLiteral("carol"))));
        testing::syncWait(store.connect(QStringLiteral("dave")));  // switches user
        QVERIFY(!testing::syncWait(store.channelState(QStringLiteral("messaging:general"), 25)));
        testing::syncWait(store.connect(QStringLiteral("carol")));
        QVERIFY(testing::syncWait(store.channelState(QStringLiteral("messaging:general"), 25)));
        testing::syncWait(store.disconnect(true));
        QVERIFY(!QFile::exists(store.databasePath(QStringLiteral("carol"))));
        QVERIFY(!store.isConnected());
        // The test ends here, so it checks only that a write on a closed store returns without
        // failing.
        store.write(batch);  // ignored while closed
    }

    // A store deleted while its database opens (the program ends during a sign-in): the
    // pending open ends without touching it.
    void storeDeletedWhileConnecting() {
        auto store = std::make_unique<SqlitePersistenceClient>(dir.path());
        bool ended = false;
        // Wraps connect's task so that its completion sets ended. QTRY_VERIFY runs the event loop
        // until then and fails on timeout if the pending open never ends after the store is gone.
        auto connecting = [&ended](QCoro::Task<> task) -> QCoro::Task<> {
            co_await std::move(task);
            ended = true;
        }(store->connect(QStringLiteral("erin")));
        store.reset();
        QTRY_VERIFY(ended);
    }

    // m2's stored data is overwritten with invalid JSON directly through sqlite. After reopening,
    // the query still returns the channel with its other two messages instead of failing as a
    // whole.
    void corruptRowsAreSkipped() {
        SqlitePersistenceClient store(dir.path());
        testing::syncWait(store.connect(QStringLiteral("erin")));
        ChannelStateData s = general();
        PersistenceBatch batch;
        batch.channelStates = {s};
        batch.queries.append({QStringLiteral("q"), {s.channel.cid}, true});
        store.write(batch);
        testing::syncWait(store.disconnect(false));
        {
            sqlite3 *db = nullptr;
            QVERIFY(sqlite3_open(store.databasePath(QStringLiteral("erin")).toUtf8().constData(), &db) == SQLITE_OK);
            sqlite3_exec(db, "UPDATE messages SET data = '{not json' WHERE id = 'm2'", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        testing::syncWait(store.connect(QStringLiteral("erin")));
        const auto read = testing::syncWait(store.channelStates(QStringLiteral("q"), 30, 0, 25));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().messages.size(), 2);
    }

    // A file that is no store of this layout is set aside with a log line and a new store
    // begun, keeping the unsent messages that still read.
    void unusableFilesAreSetAside_data() {
        QTest::addColumn<QString>("damage");
        // recovered is the number of outbox entries expected after reopening. A file of junk
        // yields none, while a raised layout version or a cut-off file still gives both unsent
        // messages back.
        QTest::addColumn<int>("recovered");
        QTest::newRow("not a database") << QStringLiteral("garbage") << 0;
        QTest::newRow("newer layout") << QStringLiteral("version") << 2;
        QTest::newRow("cut short") << QStringLiteral("truncate") << 2;
    }
    void unusableFilesAreSetAside() {
        QFETCH(QString, damage);
        QFETCH(int, recovered);
        QTemporaryDir here;
        const QString user = QStringLiteral("frank");
        SqlitePersistenceClient store(here.path());
        const QString path = store.databasePath(user);
        testing::syncWait(store.connect(user));
        PersistenceBatch unsent;
        for (const QString &id : {QStringLiteral("frank-1"), QStringLiteral("frank-2")}) {
            Message m = general().messages.first();
            m.id = id;
            m.status = Message::Status::Sending;
            unsent.outboxAdded.append(m);
        }
        store.write(unsent);
        testing::syncWait(store.flushWrites());
        PersistenceBatch bulk;  // pages after the outbox's, for the cut
        // A 1000-message channel makes the file grow far past the outbox's pages, so halving it
        // cuts channel data and can leave the earlier outbox rows intact.
        bulk.channelStates = {decoder.channelState(frames::channelState(1000))};
        store.write(bulk);
        testing::syncWait(store.disconnect(false));
        // No -wal file means the disconnect wrote everything into the main file, so damage done to
        // that file reaches all of the data.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));  // all in the main file

        if (damage == QLatin1String("garbage")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The whole file is replaced by 8192 'Z' bytes, so it no longer has a SQLite header.
            file.write(QByteArray(8192, 'Z'));
        } else if (damage == QLatin1String("version")) {
            sqlite3 *db = nullptr;
            QVERIFY(sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            QFile file(path);
            QVERIFY(file.resize(file.size() / 2));
        }

        // The warning is expected here. QTest also fails the test if no matching message is
        // emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("offline store .* set aside")));
        SqlitePersistenceClient reopened(here.path());
        testing::syncWait(reopened.connect(user));
        QVERIFY(reopened.isConnected());
        const QStringList aside = QDir(here.path()).entryList({QStringLiteral("*.unusable-*")});
        // Only names ending in .unusable- followed by digits and dashes are counted, so exactly
        // one set-aside main file is required, while other listed matches such as its journal are
        // not counted.
        QCOMPARE(aside.filter(QRegularExpression(QStringLiteral("\\.unusable-[-0-9]+$"))).size(), 1);  // with its journal
        const QList<Message> outbox = testing::syncWait(reopened.outbox());
        QCOMPARE(outbox.size(), recovered);
        // The new store works as any.
        PersistenceBatch again;
        again.channelStates = {general()};
        reopened.write(again);
        QVERIFY(testing::syncWait(reopened.channelState(QStringLiteral("messaging:general"), 25)));
    }

    void clientShowsStoredChannelsBeforeTheNetwork() {
        SqlitePersistenceClient store(dir.path());
        testing::syncWait(store.connect(QStringLiteral("alice")));
        const Json filter = {{"members", {{"$in", {"alice"}}}}};
        PersistenceBatch batch;
        batch.channelStates = {general()};
        // The query key is built from the same filter and an empty sort that the offline query is
        // given, so the stored channel list is found under it.
        batch.queries.append({queryKey(filter, Json::array()), {QStringLiteral("messaging:general")}, true});
        store.write(batch);

        // A client pointed at nothing: only the store can answer.
        ChatClientOptions options;
        // An unreachable local address, so no answer can come from the network.
        options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        ChatClient client(QStringLiteral("key"), options);
        client.setPersistenceClient(&store);
        // The health.check for alice matches the user the store is connected as, before the
        // offline query runs.
        clientContext(client).events.handleFrame(frames::healthCheck(QStringLiteral("alice")));
        const QList<Channel *> channels = testing::syncWait(client.queryChannelsOffline(filter));
        QCOMPARE(channels.size(), 1);
        QVERIFY(channels.first()->state());
        QCOMPARE(channels.first()->state()->name(), QStringLiteral("General"));
        // All 3 stored messages come back here, unlike the read limited to 2 in the first test.
        QCOMPARE(channels.first()->state()->messages().size(), 3);
    }

    // general(1) holds only m1. message.new adds m5 and the hard delete removes m1, so after flush
    // the store holds m5 alone, which shows that the writer follows both events.
    void writerFollowsEvents() {
        SqlitePersistenceClient store(dir.path());
        testing::syncWait(store.connect(QStringLiteral("writer")));
        ChatClient client(QStringLiteral("key"));
        client.setPersistenceClient(&store);
        ClientContext &parts = clientContext(client);
        parts.events.handleFrame(frames::healthCheck(QStringLiteral("writer")));
        parts.channels.applyChannelState(general(1), true);
        // Writes the starting state directly, so m1 is stored before the delete event arrives.
        parts.offline.writer()->channelStates({general(1)});
        parts.events.handleFrame(frames::messageNew("m5", "bob"));
        parts.events.handleFrame(R"({"type":"message.deleted","cid":"messaging:general","hard_delete":true,"message":{"id":"m1"}})");
        parts.offline.writer()->flush();
        const auto stored = testing::syncWait(store.channelState(QStringLiteral("messaging:general"), 25));
        QVERIFY(stored);
        QStringList ids;
        for (const Message &m : stored->messages)
            ids << m.id;
        QCOMPARE(ids, QStringList({"m5"}));
    }
};

QTEST_GUILESS_MAIN(OfflineStoreTest)
#include "offline_store_test.moc"
