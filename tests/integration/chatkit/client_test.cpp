// The kit against the devserver, one client at a time: connecting (and the service's
// refusals), channels, members, moderation, messages, threads, reactions, uploads, users,
// search.

#include "chat_server.h"
#include "test_images.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"

#include <QSignalSpy>

using namespace chatkit;
using testing::syncWait;

namespace {
// Builds an image attachment from bytes held in memory. The size is the byte count, and the MIME
// type is always image/png whatever the bytes are.
Attachment imageFile(const QByteArray &bytes, const QString &name = QStringLiteral("pic.png")) {
    Attachment a;
    a.type = QStringLiteral("image");
    a.file = std::make_shared<AttachmentFile>(AttachmentFile{{}, name, bytes, bytes.size(), QStringLiteral("image/png")});
    return a;
}
}  // namespace

// Every test runs against one server started once in initTestCase, with alice's client shared
// between them. Channel ids come from uniqueId so tests do not meet each other's channels.
class ClientTest : public ChatServerTest {
    Q_OBJECT


    Channel *newChannel(const QStringList &otherMembers) {
        // Alice is always the first member, and the channel is named "Test".
        return watchedChannel(*alice, QStringLiteral("it"), QStringList{a.userId} + otherMembers, Json{{"name", "Test"}});
    }

private slots:
    void initTestCase() {
        QString error;
        // Runs once for the class, not before each test.
        QVERIFY2(startWithAlice(&error), qPrintable(error));
    }

    void connectSetsTheUserAtOnce() {
        auto client = server.client();
        User user;
        user.id = b.userId;
        QSignalSpy changed(client.get(), &ChatClient::currentUserChanged);
        // Not awaited yet, so the client can be inspected while the connection is still under way.
        auto connecting = client->connectUser(user, b.token);
        QCOMPARE(client->currentUserId(), b.userId);  // before the network answered
        QCOMPARE(client->connectionState(), ChatClient::ConnectionState::Connecting);
        const OwnUser me = syncWait(std::move(connecting));
        QCOMPARE(me.id, b.userId);
        QCOMPARE(me.role, QStringLiteral("user"));
        // The given user had no name, so a non-empty name must come from the service's record.
        QVERIFY(!me.name.isEmpty());  // the service's record replaced the one given (no name)
        QVERIFY(client->isConnected());
        QVERIFY(!client->connectionId().isEmpty());
        // At least twice: once when the user is set locally and once when the service's record
        // replaces it.
        QVERIFY(changed.count() >= 2);

        syncWait(client->disconnectUser());
        QVERIFY(!client->currentUser());
        QCOMPARE(client->connectionState(), ChatClient::ConnectionState::Disconnected);
        const Json live = server.call("GET", QStringLiteral("/_test/chat/connections?user_id=") + b.userId);
        // The server drops the connection asynchronously, so the count is polled until it reaches
        // zero.
        QTRY_COMPARE(server.call("GET", QStringLiteral("/_test/chat/connections?user_id=") + b.userId)["connections"].size(),
                     size_t(0));
        Q_UNUSED(live);
    }

    void refusedConnections_data() {
        QTest::addColumn<QString>("userId");
        // The claims are parsed and user_id is then overwritten, so a row's JSON never decides the
        // user.
        QTest::addColumn<QString>("claims");  // minted token; empty: another user's token
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::newRow("user does not exist") << "ghost-1" << R"({"user_id":"ghost-1"})" << 16 << 401;
        // An empty userId becomes carol's, so the token is for a real user and only the claim in
        // the row is wrong.
        QTest::newRow("token expired") << "" << R"({"exp_in":-60})" << 40 << 401;
        QTest::newRow("signature invalid") << "" << R"({"bad_signature":true})" << 43 << 401;
    }
    void refusedConnections() {
        QFETCH(QString, userId);
        QFETCH(QString, claims);
        QFETCH(int, code);
        QFETCH(int, status);
        if (userId.isEmpty())
            userId = c.userId;
        Json body = Json::parse(claims.toStdString());
        body["user_id"] = userId.toStdString();
        const QString token = server.mintToken(body);
        auto client = server.client();
        User user;
        user.id = userId;
        try {
            syncWait(client->connectUser(user, token));
            QFAIL("the service should refuse");
        } catch (const ChatError &e) {
            // The numeric code and HTTP status are compared as given, along with a WebSocket
            // failure.
            QVERIFY(e.isWebSocketFailure());
            QCOMPARE(e.code(), std::optional<int>(code));
            QCOMPARE(e.httpStatus(), status);
        }
        // A refusal is final: no reconnecting.
        QCOMPARE(client->connectionState(), ChatClient::ConnectionState::Disconnected);
        // Waits one and a half seconds: any reconnect attempt in that time would leave the
        // Disconnected state.
        QTest::qWait(1500);
        QCOMPARE(client->connectionState(), ChatClient::ConnectionState::Disconnected);
    }

    void silentServiceTimesOutThenTheClientKeepsTrying() {
        // The first frame (the health check) never comes: the connect time-out ends the
        // call; the client goes on connecting and gets through once the service answers.
        server.call("POST", QStringLiteral("/_test/chat/frames"),
                    {{"user_id", c.userId.toStdString()}, {"count", 1}, {"mode", "drop"}});
        ChatClientOptions options = server.options();
        // Well under the ten seconds options() gives, so the time-out comes quickly.
        options.connectTimeout = std::chrono::milliseconds(800);
        ChatClient client(server.fixture().apiKey(), options);
        User user;
        user.id = c.userId;
        try {
            syncWait(client.connectUser(user, c.token));
            QFAIL("the connect should time out");
        } catch (const ChatError &e) {
            QCOMPARE(e.kind(), ChatError::Kind::Timeout);
            // Unlike the refusals above, a time-out is retryable, and the client keeps connecting.
            QVERIFY(e.isRetryable());
        }
        QCOMPARE(client.currentUserId(), c.userId);  // still the user, while reconnecting
        // Up to fifteen seconds for the reconnect that follows the time-out.
        QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 15000);
        syncWait(client.disconnectUser());
    }

    void tokenOfAnotherUserIsRefusedHere() {
        auto client = server.client();
        User user;
        user.id = c.userId;
        try {
            syncWait(client->connectUser(user, b.token));
            QFAIL("the client should refuse the token");
        } catch (const ChatError &e) {
            // The kind is Client, not Api or a WebSocket failure like the service's refusals.
            QCOMPARE(e.kind(), ChatError::Kind::Client);
        }
    }

    // A group of 250: pages gathered without touching the state, then handed over at once;
    // lookups by id follow additions, the whole list and removals.
    void largeGroupMembers() {
        const auto seeded = server.call("POST", QStringLiteral("/_test/chat/seed_group"),
                                        Json{{"owner_id", a.userId.toStdString()}, {"count", 250}, {"prefix", "paged"}});
        QCOMPARE(seeded["user_ids"].size(), size_t(250));
        Channel *channel = alice->channel(QStringLiteral("messaging"), QStringLiteral("paged"));
        syncWait(channel->watch());
        ChannelState *s = channel->state();
        QVERIFY(s);
        const qsizetype watched = s->members().size();
        // Watching loaded only part of the 251 members.
        QVERIFY(watched < 251);

        QList<Member> all;
        for (int page = 0; page < 3; ++page) {
            const QList<Member> members = syncWait(channel->queryMembers(
                Json::object(), Json::array(), PageOptions{100, int(all.size())}, Channel::MergeMembers::No));
            // At offsets 0, 100 and 200 with a limit of 100, the 251 members come back as 100, 100
            // and 51.
            QCOMPARE(members.size(), page < 2 ? 100 : 51);
            all += members;
        }
        QCOMPARE(s->members().size(), watched);  // nothing merged yet
        QSignalSpy changed(s, &ChannelState::membersChanged);
        // The whole list is handed over at once, with one membersChanged signal.
        s->replaceMembers(all);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(s->members().size(), 251);
        // Alice, the owner, is among the replaced members.
        QVERIFY(s->isMember());
        const Member *last = s->member(QStringLiteral("paged-249"));
        QVERIFY(last);
        QCOMPARE(last->id(), QStringLiteral("paged-249"));

        s->removeMembers({QStringLiteral("paged-0"), QStringLiteral("paged-100")});
        // 251 minus the two removed leaves 249.
        QCOMPARE(s->members().size(), 249);
        QVERIFY(!s->member(QStringLiteral("paged-100")));
        QCOMPARE(s->member(QStringLiteral("paged-249"))->id(), QStringLiteral("paged-249"));
        // Upserting a member who is already there leaves the count at 249, and lookups keep
        // working.
        s->upsertMembers({*s->member(QStringLiteral("paged-5"))});
        QCOMPARE(s->members().size(), 249);
        QCOMPARE(s->member(QStringLiteral("paged-248"))->id(), QStringLiteral("paged-248"));
    }

    void channelDataMembersAndMutes() {
        Channel *channel = newChannel({b.userId});
        ChannelState *s = channel->state();
        QVERIFY(s);
        QCOMPARE(s->name(), QStringLiteral("Test"));
        // Alice and bob.
        QCOMPARE(s->memberCount(), 2);
        QVERIFY(s->isMember());
        QVERIFY(s->hasCapability(QStringLiteral("update-channel")));
        QVERIFY(s->isWatched());

        syncWait(channel->addMembers({c.userId}));
        QCOMPARE(s->memberCount(), 3);
        QVERIFY(s->member(c.userId));
        ChannelQueryOptions page;
        // One member from offset 2; the query merges it into the known members instead of
        // replacing them.
        page.members = PageOptions{1, 2};
        syncWait(channel->query(page));
        QCOMPARE(s->members().size(), 3);  // a page merges into what is known
        syncWait(channel->removeMembers({c.userId}));
        // The removal shows up through an event, so it is polled.
        QTRY_VERIFY(!s->member(c.userId));
        QTRY_COMPARE(s->memberCount(), 2);

        QSignalSpy name(s, &ChannelState::nameChanged);
        QSignalSpy image(s, &ChannelState::imageChanged);
        QSignalSpy custom(s, &ChannelState::extraDataChanged);
        syncWait(channel->updateName(QStringLiteral("Renamed")));
        QCOMPARE(s->name(), QStringLiteral("Renamed"));
        syncWait(channel->updateImage(QStringLiteral("http://img.example/x.png")));
        QCOMPARE(s->image(), QStringLiteral("http://img.example/x.png"));
        syncWait(channel->updatePartial(Json{{"public", true}, {"session_permission", "shadowed"}}));
        QCOMPARE(s->extraData().text("session_permission"), std::optional<QString>(QStringLiteral("shadowed")));
        // The second argument lists keys to unset; the other keys stay.
        syncWait(channel->updatePartial(Json::object(), {QStringLiteral("session_permission")}));
        QVERIFY(!s->extraData().contains("session_permission"));
        QCOMPARE(s->extraData().boolean("public"), std::optional<bool>(true));
        // At least, not exactly, since a change may be announced more than once.
        QVERIFY(name.count() >= 1 && image.count() >= 1 && custom.count() >= 2);

        QSignalSpy muted(s, &ChannelState::mutedChanged);
        syncWait(channel->mute());
        QVERIFY(s->isMuted());
        // isChannelMuted takes a time to check the mute against.
        QVERIFY(alice->currentUser()->isChannelMuted(s->cid(), nowTimestamp()));
        syncWait(channel->unmute());
        QVERIFY(!s->isMuted());
        // Exactly two: the mute, then the unmute.
        QCOMPARE(muted.count(), 2);

        syncWait(channel->banMember(b.userId));
        // Ban state reaches the member through events, so it is polled.
        QTRY_VERIFY(s->member(b.userId)->banned);
        syncWait(channel->unbanMember(b.userId));
        QTRY_VERIFY(!s->member(b.userId)->banned);
        syncWait(channel->shadowBanMember(b.userId));
        QTRY_VERIFY(s->member(b.userId)->shadowBanned);
        syncWait(channel->removeShadowBan(b.userId));
        QTRY_VERIFY(!s->member(b.userId)->shadowBanned);

        QSignalSpy deleted(s, &ChannelState::deleted);
        syncWait(channel->deleteChannel());
        QVERIFY(deleted.count() >= 1);
    }

    void distinctChannelsByMembers() {
        const Json data = {{"members", {a.userId.toStdString(), c.userId.toStdString()}}};
        // Without an id, the channel is known by its members, and the cid stays empty until the
        // watch.
        Channel *first = alice->channel(QStringLiteral("messaging"), {}, CustomData(data));
        QVERIFY(first->cid().isEmpty());
        syncWait(first->watch());
        // The service gives it an id starting with "!members".
        QVERIFY(first->id().startsWith(QLatin1String("!members")));
        QVERIFY(first->state()->isDistinct());
        Channel *again = alice->channel(QStringLiteral("messaging"), {}, CustomData(data));
        syncWait(again->watch());
        QCOMPARE(again->cid(), first->cid());
        // Same members, same channel: the client keeps one state per channel, and a lookup by id
        // returns the first handle.
        QCOMPARE(again->state(), first->state());  // one state per channel
        QCOMPARE(alice->channel(QStringLiteral("messaging"), first->id()), first);
    }

    void messagesThreadsPinsAndReactions() {
        Channel *channel = newChannel({b.userId});
        ChannelState *s = channel->state();
        const Message sent = syncWait(channel->sendMessage(textMessage(QStringLiteral("hello"))));
        // The service's message id starts with the sender's id and a dash.
        QVERIFY(sent.id.startsWith(a.userId + QLatin1Char('-')));
        QCOMPARE(s->messages().size(), 1);
        QCOMPARE(s->lastMessage()->status, Message::Status::Sent);

        Message edit = sent;
        edit.setText(QStringLiteral("hello, edited"));
        syncWait(channel->updateMessage(edit));
        QCOMPARE(s->messages().find(sent.id)->text(), QStringLiteral("hello, edited"));
        syncWait(channel->partialUpdateMessage(sent.id, Json{{"fe_shadowed", true}}));
        QCOMPARE(s->messages().find(sent.id)->extraData.boolean("fe_shadowed"), std::optional<bool>(true));

        syncWait(channel->pinMessage(sent.id));
        QVERIFY(s->messages().find(sent.id)->pinned);
        syncWait(channel->unpinMessage(sent.id));
        QVERIFY(!s->messages().find(sent.id)->pinned);

        syncWait(channel->sendReaction(sent.id, QStringLiteral("like")));
        // Reaction counts arrive through events, so they are polled.
        QTRY_COMPARE(s->messages().find(sent.id)->details().reactionCounts.value(QStringLiteral("like")), 1);
        QCOMPARE(s->messages().find(sent.id)->details().ownReactions.size(), 1);
        syncWait(channel->deleteReaction(sent.id, QStringLiteral("like")));
        QTRY_COMPARE(s->messages().find(sent.id)->details().reactionCounts.value(QStringLiteral("like")), 0);

        Message reply = textMessage(QStringLiteral("in the thread"));
        reply.parentId = sent.id;
        syncWait(channel->sendMessage(reply));
        // A reply goes to its thread and stays out of the channel's message list.
        QCOMPARE(s->messages().size(), 1);  // the reply stays in its thread
        const QList<Message> replies = syncWait(channel->getReplies(sent.id));
        QCOMPARE(replies.size(), 1);
        QCOMPARE(s->thread(sent.id)->size(), 1);
        // The parent's reply count is updated through an event.
        QTRY_COMPARE(s->messages().find(sent.id)->replyCount, 1);

        syncWait(channel->deleteMessage(sent.id));
        // A plain delete keeps the message, flagged as deleted; passing true removes it from the
        // list.
        QVERIFY(s->messages().find(sent.id)->isDeleted());
        const Message other = syncWait(channel->sendMessage(textMessage(QStringLiteral("to go"))));
        syncWait(channel->deleteMessage(other.id, true));
        QVERIFY(!s->messages().contains(other.id));
    }

    void retriedSendNeverDuplicates() {
        Channel *channel = newChannel({});
        Message m = textMessage(QStringLiteral("once"));
        // A fixed id makes the second send the same message.
        m.id = a.userId + QStringLiteral("-fixed-") + uniqueId("m");
        syncWait(channel->sendMessage(m));
        // The service already has this id and returns it, without a second copy.
        const Message again = syncWait(channel->sendMessage(m));  // the service already has it
        QCOMPARE(again.id, m.id);
        ChannelQueryOptions fresh;
        fresh.messages.limit = 50;
        syncWait(channel->query(fresh));
        // A fresh query of up to 50 messages still finds only one.
        QCOMPARE(channel->state()->messages().size(), 1);
    }

    void uploadsWithProgressRetryAndCancel() {
        Channel *channel = newChannel({});
        ChannelState *s = channel->state();
        const QByteArray picture = testing::pngImage(400, 400, true);
        qint64 maxSeen = 0;
        // The lambda captures locals by reference; giving it this object as context ends the
        // connection when the test returns.
        QObject watching;  // ends the connection with this test
        connect(s, &ChannelState::messageUpdated, &watching, [&](int row) {
            for (const Attachment &x : s->messages().at(row).attachments)
                maxSeen = std::max(maxSeen, x.bytesSent);
        });
        Message m = textMessage(QStringLiteral("a picture"));
        m.attachments = {imageFile(picture)};
        const Message sent = syncWait(channel->sendMessage(m));
        QCOMPARE(sent.attachments.size(), 1);
        QVERIFY(!sent.attachments.first().imageUrl.isEmpty());
        // A byte count above zero shows that upload progress was reported while sending.
        QVERIFY(maxSeen > 0);

        // A failing upload leaves the message failed; retrying the attachment sends it.
        server.failRest(1, QStringLiteral("/channels/messaging/%1/image").arg(channel->id()));
        Message second = textMessage(QStringLiteral("second picture"));
        second.attachments = {imageFile(picture, QStringLiteral("two.png"))};
        QVERIFY_THROWS_EXCEPTION(ChatError, syncWait(channel->sendMessage(second)));
        // The failed message stays in the list as the last row.
        const Message failed = s->messages().at(s->messages().size() - 1);
        QCOMPARE(failed.status, Message::Status::Failed);
        QCOMPARE(failed.attachments.first().uploadState, Attachment::UploadState::Failed);
        // Retrying re-uploads the attachment and sends the same message, keeping its id.
        const Message retried = syncWait(channel->retryAttachmentUpload(failed.id, failed.attachments.first().id));
        QCOMPARE(retried.id, failed.id);
        QCOMPARE(s->messages().find(failed.id)->status, Message::Status::Sent);

        // A cancelled upload fails the same way.
        Message third = textMessage(QStringLiteral("never mind"));
        // A 1200 by 1200 picture, so the upload is still running when it is cancelled.
        third.attachments = {imageFile(testing::pngImage(1200, 1200, true), QStringLiteral("big.png"))};
        auto sending = channel->sendMessage(third);
        // The pending row is already there before the send is awaited.
        const Message pending = s->messages().at(s->messages().size() - 1);
        QCOMPARE(pending.status, Message::Status::Sending);
        channel->cancelAttachmentUpload(pending.attachments.first().id);
        QVERIFY_THROWS_EXCEPTION(ChatError, syncWait(std::move(sending)));
        QCOMPARE(s->messages().find(pending.id)->attachments.first().uploadState, Attachment::UploadState::Failed);
    }

    void usersAndModeration() {
        const QList<UserPtr> users = syncWait(alice->queryUsers(
            Json{{"id", {{"$in", {a.userId.toStdString(), b.userId.toStdString()}}}}}, Json::array({{{"field", "id"}, {"direction", 1}}})));
        QCOMPARE(users.size(), 2);
        // Users from the query are cached on the client.
        QVERIFY(alice->user(b.userId));

        const UserPtr updated = syncWait(alice->partialUpdateUser(a.userId, Json{{"image", "http://img.example/a.png"}}));
        QCOMPARE(updated->image, QStringLiteral("http://img.example/a.png"));
        // Updating her own user also updates currentUser.
        QCOMPARE(alice->currentUser()->image, QStringLiteral("http://img.example/a.png"));

        try {
            syncWait(alice->banUser(c.userId));
            QFAIL("a member may not ban");
        } catch (const ChatError &e) {
            QCOMPARE(e.kind(), ChatError::Kind::Api);
            QCOMPARE(e.code(), std::optional<int>(17));
            QCOMPARE(e.httpStatus(), 403);
        }
        auto admin = server.connected(QStringLiteral("admin"));
        // Banned through an admin's client, with a reason.
        syncWait(admin->banUser(c.userId, BanOptions{QStringLiteral("spam"), 60}));
        QVERIFY(syncWait(admin->queryUsers(Json{{"id", {{"$eq", c.userId.toStdString()}}}})).first()->banned);
        syncWait(admin->unbanUser(c.userId));
        QVERIFY(!syncWait(admin->queryUsers(Json{{"id", {{"$eq", c.userId.toStdString()}}}})).first()->banned);

        // Adds a device, then removes it again.
        syncWait(alice->addDevice(QStringLiteral("device-a"), QStringLiteral("firebase")));
        syncWait(alice->removeDevice(QStringLiteral("device-a")));
    }

    void searchAcrossChannels() {
        Channel *channel = newChannel({b.userId});
        // A unique needle, so only this test's message can match.
        const QString needle = uniqueId("needle");
        syncWait(channel->sendMessage(textMessage(QStringLiteral("the %1 is here").arg(needle))));
        const SearchPage page =
            syncWait(alice->search(Json{{"members", {{"$in", {a.userId.toStdString()}}}}}, needle, {}, SearchOptions{5, {}, Json::array(), {}}));
        QCOMPARE(page.results.size(), 1);
        QVERIFY(page.results.first().message.text().contains(needle));
        QCOMPARE(page.results.first().channel->cid, channel->cid());
        // No query text this time; a message filter with $autocomplete finds the same message.
        const SearchPage byFilter = syncWait(alice->search(Json{{"cid", {{"$in", {channel->cid().toStdString()}}}}}, {},
                                                           Json{{"text", {{"$autocomplete", needle.toStdString()}}}}));
        QCOMPARE(byFilter.results.size(), 1);
    }

    void errorsCarryTheServiceCode() {
        auto bob = server.connected(QStringLiteral("bob"));
        const Json data = {{"members", {b.userId.toStdString(), c.userId.toStdString()}}};
        // Bob's channel with carol, which alice is not part of.
        Channel *theirs = bob->channel(QStringLiteral("messaging"), uniqueId("private"), CustomData(data));
        syncWait(theirs->watch());
        try {
            syncWait(alice->channel(QStringLiteral("messaging"), theirs->id())->watch());
            QFAIL("alice may not read it");
        } catch (const ChatError &e) {
            QCOMPARE(e.code(), std::optional<int>(17));
            QCOMPARE(e.httpStatus(), 403);
            // The error also carries the service's message text.
            QVERIFY(!e.message().isEmpty());
        }
        try {
            syncWait(alice->getMessage(QStringLiteral("no-such-message")));
            QFAIL("no such message");
        } catch (const ChatError &e) {
            QCOMPARE(e.code(), std::optional<int>(16));
            QCOMPARE(e.httpStatus(), 404);
        }
    }
};

QTEST_GUILESS_MAIN(ClientTest)
#include "client_test.moc"
