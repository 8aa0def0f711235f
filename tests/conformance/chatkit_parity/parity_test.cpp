// Request parity: the operations of operations.json, done by the official SDK (under
// Node) and by the chat kit against the same devserver, send the same method, path,
// query keys and body keys.

#include "chat_server.h"
#include "request_signature.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <map>

using namespace chatkit;
using testing::syncWait;
using Json = nlohmann::ordered_json;

// Runs every operation up front in initTestCase, once through the Node SDK and once through the
// kit, and stores one list of request signatures per operation for each; each data row then
// compares the two lists for its operation.
class ParityTest : public QObject {
    Q_OBJECT

    ChatServer server;
    // Holds the PNG and the SDK's config file for the length of the test run.
    QTemporaryDir dir;
    // Operation names in operations.json order; both runs and the data rows use this order.
    QStringList operations;
    QHash<QString, QStringList> sdkRequests;
    QHash<QString, QStringList> kitRequests;
    // Operations the kit has no code for, or whose task threw, with the reason; a row with an
    // entry here fails before any comparison.
    QHash<QString, QString> kitFailures;

    QString imagePath() const { return dir.filePath(QStringLiteral("pic.png")); }

    void writeImage() {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        QVERIFY(image.save(imagePath(), "PNG"));
    }

    // The id and token of each of the four users, given to the SDK run in its config.
    Json logins() {
        Json users = Json::object();
        for (const char *name : {"alice", "bob", "carol", "admin"}) {
            const ChatLogin l = server.login(QString::fromLatin1(name));
            users[name] = {{"id", l.userId.toStdString()}, {"token", l.token.toStdString()}};
        }
        return users;
    }

    QStringList logged(const QHash<QString, QString> &names) {
        QStringList lines;
        // The server keeps a log of the requests it received; the kit run clears it before each
        // operation, so this reads only that operation's requests.
        const Json log = server.call("GET", QStringLiteral("/_test/requests"));
        for (const Json &r : log["requests"])
            lines << parity::signature(r, names);
        return lines;
    }

    void runSdk() {
        const Json users = logins();
        // The config is the user map plus the server address, key, the ids the SDK run must use
        // and the PNG path.
        Json config = users;
        config["baseUrl"] = server.fixture().baseUrl().toStdString();
        config["apiKey"] = server.fixture().apiKey().toStdString();
        config["channelId"] = "parity-sdk";
        config["messageIds"] = {"parity-sdk-m1", "parity-sdk-m2"};
        config["imagePath"] = imagePath().toStdString();
        const QString file = dir.filePath(QStringLiteral("sdk.json"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(config.dump()));
        out.close();

        QProcess node;
        node.setProgram(QStringLiteral(NODE_EXECUTABLE));
        node.setArguments({QStringLiteral(PARITY_DIR "/sdk_requests.js"), file});
        node.start();
        // Three minutes for the whole SDK run.
        QVERIFY(node.waitForFinished(180000));
        QVERIFY2(node.exitCode() == 0, node.readAllStandardError().constData());
        // With exceptions off, bad output parses to a discarded value, which fails the array check
        // rather than throwing.
        const Json result = Json::parse(node.readAllStandardOutput().toStdString(), nullptr, false);
        QVERIFY(result.is_array());
        // Maps this run's ids to the shared names; signature replaces longer ids first, so
        // "parity-sdk-m1" becomes ":m1" and not ":channel-m1".
        const QHash<QString, QString> names{{QStringLiteral("parity-sdk-m1"), QStringLiteral(":m1")},
                                            {QStringLiteral("parity-sdk-m2"), QStringLiteral(":m2")},
                                            {QStringLiteral("parity-sdk"), QStringLiteral(":channel")}};
        for (const Json &op : result) {
            QStringList lines;
            for (const Json &r : op["requests"])
                lines << parity::signature(r, names);
            // Each element carries the operation's name and the requests that operation sent.
            sdkRequests.insert(QString::fromStdString(op["name"].get<std::string>()), lines);
        }
    }

    // Builds one coroutine per operation name and runs them in operations.json order, clearing the
    // request log before each and reading it after.
    void runKit() {
        auto alice = server.connected(QStringLiteral("alice"));
        auto admin = server.connected(QStringLiteral("admin"));
        const ChatLogin a = server.login(QStringLiteral("alice"));
        const ChatLogin b = server.login(QStringLiteral("bob"));
        const ChatLogin c = server.login(QStringLiteral("carol"));
        const QString m1 = QStringLiteral("parity-kit-m1");
        const QString m2 = QStringLiteral("parity-kit-m2");
        const Json pair = Json::array({a.userId.toStdString(), b.userId.toStdString()});
        // Stays null until "create and watch" runs, so every operation that uses `channel` must
        // come after it in operations.json.
        Channel *channel = nullptr;
        const auto message = [](const QString &id, const QString &text) {
            Message m;
            m.id = id;
            m.setText(text);
            return m;
        };
        // Reads back the PNG that writeImage wrote, for "upload image".
        QFile png(imagePath());
        png.open(QIODevice::ReadOnly);
        const QByteArray image = png.readAll();

        // The lambdas capture the locals above by reference; each is awaited to completion inside
        // the loop below, while those locals still exist.
        std::map<QString, std::function<QCoro::Task<>()>> ops;
        ops["query channels"] = [&]() -> QCoro::Task<> {
            QueryChannelsOptions o;
            o.presence = true;
            const Json filter = {{"members", {{"$in", {a.userId.toStdString()}}}}};
            const Json sort = Json::array({{{"field", "last_message_at"}, {"direction", -1}}});
            co_await alice->queryChannels(filter, sort, o);
        };
        ops["create and watch"] = [&]() -> QCoro::Task<> {
            const Json data = {{"name", "Parity"}, {"members", pair}};
            channel = alice->channel(QStringLiteral("messaging"), QStringLiteral("parity-kit"), CustomData(data));
            co_await channel->watch();
        };
        ops["watch distinct"] = [&]() -> QCoro::Task<> {
            const Json data = {{"members", pair}};
            // No id: the channel is given only by its type and members.
            Channel *distinct = alice->channel(QStringLiteral("messaging"), {}, CustomData(data));
            co_await distinct->watch();
        };
        ops["query members page"] = [&]() -> QCoro::Task<> {
            ChannelQueryOptions o;
            o.members = PageOptions{1, 1};
            co_await channel->query(o);
        };
        ops["send message"] = [&]() -> QCoro::Task<> {
            const Message m = message(m1, "hello parity");
            co_await channel->sendMessage(m);
        };
        ops["send reply"] = [&]() -> QCoro::Task<> {
            Message reply = message(m2, "a reply");
            reply.parentId = m1;
            co_await channel->sendMessage(reply);
        };
        ops["load older"] = [&]() -> QCoro::Task<> {
            ChannelQueryOptions o;
            o.messages.limit = 30;
            o.messages.idLt = m1;
            co_await channel->query(o);
        };
        ops["replies"] = [&]() -> QCoro::Task<> { co_await channel->getReplies(m1, 20); };
        ops["get message"] = [&]() -> QCoro::Task<> { co_await alice->getMessage(m1); };
        ops["update message"] = [&]() -> QCoro::Task<> {
            const Message m = message(m1, "hello, edited");
            co_await channel->updateMessage(m);
        };
        ops["partial update message"] = [&]() -> QCoro::Task<> {
            const Json set = {{"fe_shadowed", true}};
            const QStringList unset{QStringLiteral("rawText")};
            // Only the key names of `set` and `unset` reach the comparison, not their values.
            co_await channel->partialUpdateMessage(m1, set, unset);
        };
        ops["pin"] = [&]() -> QCoro::Task<> { co_await channel->pinMessage(m1); };
        ops["unpin"] = [&]() -> QCoro::Task<> { co_await channel->unpinMessage(m1); };
        ops["react"] = [&]() -> QCoro::Task<> { co_await channel->sendReaction(m1, QStringLiteral("like"), true); };
        ops["unreact"] = [&]() -> QCoro::Task<> { co_await channel->deleteReaction(m1, QStringLiteral("like")); };
        ops["mark read"] = [&]() -> QCoro::Task<> { co_await channel->markRead(); };
        ops["typing"] = [&]() -> QCoro::Task<> { co_await channel->keystroke(); };
        ops["stop typing"] = [&]() -> QCoro::Task<> { co_await channel->stopTyping(); };
        ops["add members"] = [&]() -> QCoro::Task<> {
            const QStringList ids{c.userId};
            co_await channel->addMembers(ids);
        };
        ops["remove members"] = [&]() -> QCoro::Task<> {
            const QStringList ids{c.userId};
            co_await channel->removeMembers(ids);
        };
        ops["partial update channel"] = [&]() -> QCoro::Task<> {
            const Json set = {{"public", true}};
            const QStringList unset{QStringLiteral("session_permission")};
            co_await channel->updatePartial(set, unset);
        };
        ops["full update channel"] = [&]() -> QCoro::Task<> {
            const Json data = {{"name", "Parity 2"}, {"image", "http://img.example/p.png"}};
            co_await channel->update(data);
        };
        ops["mute channel"] = [&]() -> QCoro::Task<> { co_await channel->mute(); };
        ops["unmute channel"] = [&]() -> QCoro::Task<> { co_await channel->unmute(); };
        ops["ban member"] = [&]() -> QCoro::Task<> { co_await channel->banMember(b.userId); };
        ops["unban member"] = [&]() -> QCoro::Task<> { co_await channel->unbanMember(b.userId); };
        ops["shadow ban member"] = [&]() -> QCoro::Task<> { co_await channel->shadowBanMember(b.userId); };
        ops["remove shadow ban member"] = [&]() -> QCoro::Task<> { co_await channel->removeShadowBan(b.userId); };
        ops["search text"] = [&]() -> QCoro::Task<> {
            SearchOptions o;
            o.limit = 5;
            o.sort = Json::array({{{"field", "created_at"}, {"direction", -1}}});
            const Json filter = {{"members", {{"$in", {a.userId.toStdString()}}}}};
            co_await alice->search(filter, QStringLiteral("parity"), Json(), o);
        };
        ops["search filter"] = [&]() -> QCoro::Task<> {
            SearchOptions o;
            o.limit = 5;
            const Json filter = {{"cid", {{"$in", {channel->cid().toStdString()}}}}};
            const Json messageFilter = {{"text", {{"$autocomplete", "hel"}}}};
            co_await alice->search(filter, QString(), messageFilter, o);
        };
        ops["query users"] = [&]() -> QCoro::Task<> {
            const Json filter = {{"id", {{"$in", pair}}}};
            const Json sort = Json::array({{{"field", "name"}, {"direction", 1}}});
            const QueryUsersOptions o{30, 0, true};
            co_await alice->queryUsers(filter, sort, o);
        };
        ops["partial update user"] = [&]() -> QCoro::Task<> {
            const Json set = {{"image", "http://img.example/a.png"}};
            co_await alice->partialUpdateUser(a.userId, set);
        };
        ops["add device"] = [&]() -> QCoro::Task<> { co_await alice->addDevice(QStringLiteral("parity-device"), QStringLiteral("firebase")); };
        ops["remove device"] = [&]() -> QCoro::Task<> { co_await alice->removeDevice(QStringLiteral("parity-device")); };
        ops["ban user"] = [&]() -> QCoro::Task<> {
            const BanOptions o{QStringLiteral("spam"), 60};
            co_await admin->banUser(b.userId, o);
        };
        ops["unban user"] = [&]() -> QCoro::Task<> { co_await admin->unbanUser(b.userId); };
        ops["shadow ban user"] = [&]() -> QCoro::Task<> { co_await admin->shadowBan(b.userId); };
        ops["remove shadow ban user"] = [&]() -> QCoro::Task<> { co_await admin->removeShadowBan(b.userId); };
        ops["upload image"] = [&]() -> QCoro::Task<> {
            const AttachmentFile file{{}, QStringLiteral("pic.png"), image, image.size(), QStringLiteral("image/png")};
            co_await channel->uploadFile(file, QStringLiteral("image"));
        };
        ops["delete message"] = [&]() -> QCoro::Task<> { co_await channel->deleteMessage(m2); };
        // m2 is deleted twice, first softly and then for good, as two separate operations.
        ops["hard delete message"] = [&]() -> QCoro::Task<> { co_await channel->deleteMessage(m2, true); };
        ops["stop watching"] = [&]() -> QCoro::Task<> { co_await channel->stopWatching(); };
        ops["hide"] = [&]() -> QCoro::Task<> { co_await channel->hide(); };
        ops["show"] = [&]() -> QCoro::Task<> { co_await channel->show(); };
        ops["truncate"] = [&]() -> QCoro::Task<> { co_await channel->truncate(); };
        ops["delete channel"] = [&]() -> QCoro::Task<> { co_await channel->deleteChannel(); };

        // The kit's ids get the same names as the SDK's, so both runs produce the same paths.
        const QHash<QString, QString> names{{m1, QStringLiteral(":m1")},
                                            {m2, QStringLiteral(":m2")},
                                            {QStringLiteral("parity-kit"), QStringLiteral(":channel")}};
        for (const QString &name : std::as_const(operations)) {
            const auto op = ops.find(name);
            // A listed name with no kit lambda is recorded as a failure and has no log read.
            if (op == ops.end()) {
                kitFailures.insert(name, QStringLiteral("the kit has no such operation"));
                continue;
            }
            server.call("DELETE", QStringLiteral("/_test/requests"));
            try {
                // syncWait blocks until the task ends; a thrown exception is recorded, and the
                // requests sent before it are still logged.
                syncWait(op->second());
            } catch (const std::exception &e) {
                kitFailures.insert(name, QString::fromUtf8(e.what()));
            }
            // qWait processes events for 50 ms, so anything the kit still sends in that time lands
            // in this operation's log and not in the next one's, which is cleared first.
            QTest::qWait(50);
            kitRequests.insert(name, logged(names));
        }
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QFile list(QStringLiteral(PARITY_DIR "/operations.json"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        // operations.json must be a JSON array of strings; any other content makes parse or get
        // throw.
        for (const Json &name : Json::parse(list.readAll().toStdString()))
            operations << QString::fromStdString(name.get<std::string>());
        // The image must exist before runSdk, whose config points at it, and before runKit reads
        // it.
        writeImage();
        runSdk();
        runKit();
    }

    // One row per operation, named after it.
    void sameRequests_data() {
        QTest::addColumn<QString>("operation");
        for (const QString &name : std::as_const(operations))
            QTest::newRow(qPrintable(name)) << name;
    }
    void sameRequests() {
        QFETCH(QString, operation);
        QVERIFY2(!kitFailures.contains(operation), qPrintable(kitFailures.value(operation)));
        const QStringList sdk = sdkRequests.value(operation);
        const QStringList kit = kitRequests.value(operation);
        // An operation missing from the SDK output gives an empty list here, which fails this
        // check.
        QVERIFY2(!sdk.isEmpty(), "the SDK sent nothing");
        // Joining the lines compares the whole sequence, so the count and order of requests must
        // match as well as each signature.
        QCOMPARE(kit.join(QLatin1Char('\n')), sdk.join(QLatin1Char('\n')));
    }
};

// A QCoreApplication is enough: QProcess, syncWait and qWait need only an event loop.
QTEST_GUILESS_MAIN(ParityTest)
#include "parity_test.moc"
