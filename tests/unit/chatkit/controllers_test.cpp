// The list controllers and the composer without a service: a channel list following
// events, the filtered message model following its channel row by row, the composer's
// limits and send-time hook.

#include "frames.h"
#include "sync_wait.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/controllers/channel_list_controller.h"
#include "chatkit/controllers/message_input_controller.h"
#include "chatkit/controllers/message_list_model.h"
#include "chatkit/wire/decoder.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace chatkit;

namespace {
// A channel list that keeps channels the user was removed from.
class KeepOnRemoval : public ChannelListEventHandler {
public:
    // An empty override of the removal case keeps the channel in the list.
    void onRemovedFromChannel(ChannelListController &, const Event &) override {}
};
}  // namespace

class ControllersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;

    // The canned answer is rewritten so each channel has its own cid, id and message ids: "g" with
    // 4 messages gives g-m1 to g-m4. Without this, channels would share message ids. The answer is
    // applied as watched before the handle is looked up.
    Channel *loadChannel(const QString &id, int messages = 2) {
        QByteArray answer = frames::channelState(messages);
        // (No raw strings here: moc misreads the one that ends in a quote and drops the slots.)
        answer.replace("messaging:general", "messaging:" + id.toUtf8()).replace("\"id\":\"general\"", "\"id\":\"" + id.toUtf8() + "\"");
        for (int i = 1; i <= messages; ++i)
            answer.replace(QStringLiteral(R"("id":"m%1")").arg(i).toUtf8(), QStringLiteral(R"("id":"%1-m%2")").arg(id).arg(i).toUtf8());
        ClientContext &parts = clientContext(*client);
        parts.channels.applyChannelState(parts.decoder.channelState(answer), true);
        return client->channel(QStringLiteral("messaging"), id);
    }
    QStringList order(const ChannelListController &list) {
        QStringList ids;
        for (Channel *c : list.channels())
            ids << c->id();
        return ids;
    }

private slots:
    void init() {
        ChatClientOptions options;
        // No service answers there, so any request the code makes fails instead of reaching a
        // network, and the receive timeout bounds the wait.
        options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));  // nothing listens there
        options.receiveTimeout = std::chrono::milliseconds(2000);
        client = std::make_unique<ChatClient>(QStringLiteral("key"), options);
        clientContext(*client).events.handleFrame(frames::healthCheck(QStringLiteral("alice")));
    }
    void cleanup() { client.reset(); }

    void channelListFollowsEvents() {
        // The filter is only stored; setChannels fills the list directly without a query.
        ChannelListController list(client.get(), Json{{"members", {{"$in", {"alice"}}}}});
        list.setChannels({loadChannel("a"), loadChannel("b"), loadChannel("c")});
        QSignalSpy changed(&list, &ChannelListController::channelsChanged);

        // Replacing "general" with "c" moves the new message into channel c, which then jumps to
        // the top.
        clientContext(*client).events.handleFrame(QByteArray(frames::messageNew("c-new", "bob")).replace("general", "c"));
        QCOMPARE(order(list), QStringList({"c", "a", "b"}));
        // A thread reply that stays in its thread does not reorder.
        clientContext(*client).events.handleFrame(QByteArray(frames::messageNew("b-r", "bob", R"("parent_id":"b-m1")")).replace("general", "b"));
        QCOMPARE(order(list), QStringList({"c", "a", "b"}));
        // Rows redraw when their channel changes.
        QSignalSpy rows(&list, &QAbstractItemModel::dataChanged);
        // A renamed channel updates its row in place (row 1 is "a" after the reorder) and emits
        // dataChanged.
        clientContext(*client).events.handleFrame(R"({"type":"channel.updated","cid":"messaging:a","channel":{"id":"a","type":"messaging","cid":"messaging:a","name":"A"}})");
        QVERIFY(rows.count() >= 1);
        QCOMPARE(list.data(list.index(1), ChannelListController::NameRole).toString(), QStringLiteral("A"));

        // A deleted channel leaves the list. Under the default handler, removing alice from b
        // drops b too.
        clientContext(*client).events.handleFrame(R"({"type":"channel.deleted","cid":"messaging:a","channel":{"id":"a","type":"messaging","cid":"messaging:a"}})");
        QCOMPARE(order(list), QStringList({"c", "b"}));
        clientContext(*client).events.handleFrame(R"({"type":"notification.removed_from_channel","cid":"messaging:b","member":{"user_id":"alice"}})");
        QCOMPARE(order(list), QStringList({"c"}));
        QVERIFY(changed.count() >= 3);
    }

    void eventHandlerCasesCanBeReplaced() {
        // With the replaced handler the same removal event leaves both channels listed.
        ChannelListController list(client.get(), Json{{"public", {{"$eq", true}}}});
        list.setEventHandler(std::make_unique<KeepOnRemoval>());
        list.setChannels({loadChannel("a"), loadChannel("b")});
        clientContext(*client).events.handleFrame(R"({"type":"notification.removed_from_channel","cid":"messaging:b","member":{"user_id":"alice"}})");
        QCOMPARE(order(list), QStringList({"a", "b"}));
    }

    void messageModelFollowsItsFilter() {
        ChannelState *state = loadChannel("g", 4)->state();
        // Two models share one state, and all four loaded messages are bob's, so the filtered
        // model starts empty.
        MessageListModel all(state);
        MessageListModel noBob(state);
        noBob.setFilter([](const Message &m) { return m.userId() != QLatin1String("bob"); });
        QCOMPARE(all.rowCount(), 4);
        QCOMPARE(noBob.rowCount(), 0);

        const auto feed = [&](const QByteArray &frame) { clientContext(*client).events.handleFrame(QByteArray(frame).replace("general", "g")); };
        // The loaded messages are a second apart, so x1 sorts between g-m2 and g-m3 and x2 before
        // everything. x3 has no time given and lands last, making 7 rows, of which only x1 and x3
        // pass the filter.
        feed(frames::messageNew("x1", "carol", {}, "2024-05-01T10:00:02.500Z"));  // between g-m2 and g-m3
        feed(frames::messageNew("x2", "bob", {}, "2024-05-01T10:00:00.500Z"));    // first
        feed(frames::messageNew("x3", "carol"));                                   // last
        QCOMPARE(all.rowCount(), 7);
        QCOMPARE(noBob.rowCount(), 2);
        QCOMPARE(noBob.messageAt(0)->id, QStringLiteral("x1"));
        QCOMPARE(noBob.messageAt(1)->id, QStringLiteral("x3"));
        QCOMPARE(all.messageAt(0)->id, QStringLiteral("x2"));

        // An update that makes a message fail the filter removes just that row.
        feed(R"({"type":"message.updated","cid":"messaging:general","message":{"id":"x1","text":"now bob’s","user":{"id":"bob"},"created_at":"2024-05-01T10:00:02.500Z"}})");
        QCOMPARE(noBob.rowCount(), 1);
        QCOMPARE(noBob.rowOf(QStringLiteral("x3")), 0);
        feed(R"({"type":"message.deleted","cid":"messaging:general","hard_delete":true,"message":{"id":"x2"}})");
        QCOMPARE(all.rowCount(), 6);
        // The mapped rows still point at the right messages.
        for (int row = 0; row < all.rowCount(); ++row)
            QCOMPARE(all.data(all.index(row), MessageListModel::IdRole).toString(), state->messages().at(row).id);
        QCOMPARE(noBob.data(noBob.index(0), MessageListModel::IdRole).toString(), QStringLiteral("x3"));
    }

    // Both row orders, filtered or not, stay consistent (the model tester of Qt watches every
    // signal) through a page that lands between loaded messages, events and removals;
    // grouping follows the neighbours.
    void modelsFollowPagesInBothOrders() {
        // There are four models: oldest or newest first, each unfiltered (even index) or filtered
        // (odd index). expectRows rebuilds each one's expected ids from the state's order, keeps
        // only non-carol messages for odd indexes, and reverses for newest first.
        ChannelState *state = loadChannel("w", 4)->state();  // m1..m4 of bob, a second apart
        const auto notCarol = [](const Message &m) { return m.userId() != QLatin1String("carol"); };
        std::vector<std::unique_ptr<MessageListModel>> models;
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        for (const bool newestFirst : {false, true}) {
            for (const bool filtered : {false, true}) {
                auto model = std::make_unique<MessageListModel>(state);
                model->setNewestFirst(newestFirst);
                if (filtered)
                    model->setFilter(notCarol);
                testers.push_back(std::make_unique<QAbstractItemModelTester>(
                    model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest));
                models.push_back(std::move(model));
            }
        }
        const auto expectRows = [&] {
            for (size_t i = 0; i < models.size(); ++i) {
                const MessageListModel &model = *models[i];
                QStringList expected;
                for (int row = 0; row < state->messages().size(); ++row)
                    if (i % 2 == 0 || notCarol(state->messages().at(row)))
                        expected << state->messages().at(row).id;
                if (model.newestFirst())
                    std::reverse(expected.begin(), expected.end());
                QStringList shown;
                for (int row = 0; row < model.rowCount(); ++row)
                    shown << model.data(model.index(row), MessageListModel::IdRole).toString();
                QCOMPARE(shown, expected);
            }
        };
        const auto message = [](const QString &id, const QString &user, const char *at) {
            Message m;
            m.id = id;
            m.cid = QStringLiteral("messaging:w");
            auto author = std::make_shared<User>();
            author->id = user;
            m.user = author;
            m.createdAt = m.updatedAt = *parseTimestamp(at);
            return m;
        };
        ChannelStateData page;
        page.channel = state->data();
        // p0 sorts before everything, p1 and p2 sit between w-m1 and w-m2, p3 between w-m3 and
        // w-m4, w-m4 repeats a loaded message, and p5 is last. The merge must insert rows, not
        // reset the newest-first filtered model.
        page.messages = {message("p0", "carol", "2024-05-01T09:59:00Z"), message("p1", "bob", "2024-05-01T10:00:01.500Z"),
                         message("p2", "carol", "2024-05-01T10:00:01.700Z"), message("p3", "bob", "2024-05-01T10:00:03.500Z"),
                         message("w-m4", "bob", "2024-05-01T10:00:04Z"), message("p5", "bob", "2024-05-01T10:00:05Z")};
        QSignalSpy resets(models[3].get(), &QAbstractItemModel::modelReset);
        state->applyQuery(page, {MessagePage::Kind::Merge, 0, {}});
        expectRows();
        QCOMPARE(resets.count(), 0);

        // p2 (carol) splits the run of bob: m1/p1 group, p1/p2 do not.
        MessageListModel &oldestFirst = *models[0];
        // GroupedWithNext holds between consecutive rows by the same author. w-m1 and p1 are both
        // bob's; p1 and p2 are not. Removing p2 makes p1 group with w-m2, and the row for p1 must
        // signal that role.
        const auto groupedWithNext = [&](const QString &id) {
            return oldestFirst.data(oldestFirst.index(oldestFirst.rowOf(id)), MessageListModel::GroupedWithNextRole).toBool();
        };
        QVERIFY(groupedWithNext(QStringLiteral("w-m1")));
        QVERIFY(!groupedWithNext(QStringLiteral("p1")));
        QSignalSpy changed(&oldestFirst, &QAbstractItemModel::dataChanged);
        state->removeMessage(QStringLiteral("p2"));
        expectRows();
        QVERIFY(groupedWithNext(QStringLiteral("p1")));
        QVERIFY(std::any_of(changed.cbegin(), changed.cend(), [&](const QList<QVariant> &args) {
            return args.at(0).toModelIndex().row() == oldestFirst.rowOf(QStringLiteral("p1")) &&
                   args.at(2).value<QList<int>>().contains(MessageListModel::GroupedWithNextRole);
        }));

        // Giving p3 carol as author makes the filtered models drop just that row.
        Message renamed = *state->findMessage(QStringLiteral("p3"));
        renamed.user = message("x", "carol", "2024-05-01T10:00:00Z").user;  // now filtered out
        state->upsertMessage(renamed);
        expectRows();
        state->applyQuery(page, {MessagePage::Kind::Older, 6, {}});  // the same page again changes nothing
        expectRows();
    }

    void composerLimits() {
        MessageInputController input;
        // With a limit of 100, a 101-byte file throws and adds nothing while 100 bytes is
        // accepted. Ten attachments is the count limit, and the eleventh throws.
        input.setMaxAttachmentSize(100);
        Attachment big;
        big.file = std::make_shared<AttachmentFile>(AttachmentFile{QStringLiteral("/tmp/a"), QStringLiteral("a"), {}, 101, {}});
        QVERIFY_THROWS_EXCEPTION(chatkit::ChatError, input.addAttachment(big));
        QVERIFY(input.attachments().isEmpty());
        Attachment ok = big;
        ok.file = std::make_shared<AttachmentFile>(AttachmentFile{QStringLiteral("/tmp/a"), QStringLiteral("a"), {}, 100, {}});
        for (int i = 0; i < 10; ++i)
            input.addAttachment(ok);
        QVERIFY_THROWS_EXCEPTION(chatkit::ChatError, input.addAttachment(ok));
        QCOMPARE(input.attachments().size(), 10);
        QVERIFY(input.canSend());
        input.removeAttachment(input.attachments().first().id);
        QCOMPARE(input.attachments().size(), 9);
        input.setParentId(QStringLiteral("p1"));
        // clear empties the attachments but keeps the parent id, and with no text or attachments
        // canSend is false.
        input.clear();
        QVERIFY(input.attachments().isEmpty());
        QCOMPARE(input.parentId(), QStringLiteral("p1"));  // a thread's composer stays in its thread
        QVERIFY(!input.canSend());
    }

    void sendHookRewritesAndFailuresStayVisible() {
        Channel *channel = loadChannel("h", 1);
        MessageInputController input;
        // The hook gets the outgoing message and replaces its whole extra data with the trimmed
        // text and a flag. The send itself fails against the dead address and throws ChatError.
        input.setText(QStringLiteral("hello  \n"));
        Message quoted;
        quoted.id = QStringLiteral("h-m1");
        input.setQuotedMessage(quoted);
        input.setSendHook([](Message m) -> QCoro::Task<Message> {
            const QString trimmed = m.text().trimmed();
            m.extraData = CustomData(Json{{"rawText", trimmed.toStdString()}, {"fe_shadowed", true}});
            co_return m;
        });
        QVERIFY_THROWS_EXCEPTION(chatkit::ChatError, testing::syncWait(input.send(channel)));
        // The input is cleared right away, but the message stays in the channel after the loaded
        // one: marked Failed, keeping its quote and the hook's data, with an id starting with the
        // current user's id.
        QVERIFY(input.text().isEmpty());  // the input starts over at once
        const MessageList &messages = channel->state()->messages();
        QCOMPARE(messages.size(), 2);
        const Message &sent = messages.at(1);
        QCOMPARE(sent.status, Message::Status::Failed);
        QCOMPARE(sent.quotedMessageId(), QStringLiteral("h-m1"));
        QCOMPARE(sent.extraData.boolean("fe_shadowed"), std::optional<bool>(true));
        QCOMPARE(sent.extraData.text("rawText"), std::optional<QString>(QStringLiteral("hello")));
        QVERIFY(sent.id.startsWith(QLatin1String("alice-")));
    }
};

QTEST_GUILESS_MAIN(ControllersTest)
#include "controllers_test.moc"
