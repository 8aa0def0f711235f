// Decoding of the service's answers and socket frames into the kit's models.

#include "frames.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/core/error.h"
#include "chatkit/core/timestamp.h"
#include "chatkit/wire/decoder.h"
#include "chatkit/wire/encoder.h"

#include <QTest>

using namespace chatkit;

class DecodingTest : public QObject {
    Q_OBJECT

private slots:
    // Decodes a two-message query answer. Named keys map to model fields, while an unmodelled key
    // such as "public" lands in extraData. "blocked" and "config" are present in the frame but
    // must not appear as custom data; config is parsed into its own struct instead.
    void channelStateKeepsKnownFieldsAndCustomData() {
        Decoder decoder;
        const ChannelStateData s = decoder.channelState(frames::channelState(2));
        QCOMPARE(s.channel.cid, QStringLiteral("messaging:general"));
        QCOMPARE(s.channel.name(), QStringLiteral("General"));
        QCOMPARE(s.channel.image(), QStringLiteral("https://x/g.png"));
        QCOMPARE(s.channel.extraData.boolean("public"), std::optional<bool>(true));
        // Reserved keys the kit does not use are not custom data.
        QVERIFY(!s.channel.extraData.contains("blocked"));
        QVERIFY(!s.channel.extraData.contains("config"));
        QVERIFY(s.channel.config);
        QVERIFY(s.channel.config->readEvents);
        QCOMPARE(s.channel.memberCount, std::optional<int>(3));
        QCOMPARE(s.channel.ownCapabilities->size(), 3);
        // The frame's created_at has a half-second fraction, so this checks that fractional
        // seconds survive decoding and equal parseTimestamp's result for the same text.
        QCOMPARE(s.channel.createdAt, *parseTimestamp("2024-05-01T08:00:00.5Z"));

        QCOMPARE(s.messages.size(), 2);
        const Message &m = s.messages.first();
        QCOMPARE(m.text(), QStringLiteral("hello 1"));
        QVERIFY(m.extraData.isEmpty());  // html, restricted_visibility... are not custom
        QCOMPARE(m.user->name, QStringLiteral("Bob"));

        QCOMPARE(s.members.size(), 3);
        QCOMPARE(s.members.first().channelRole, QStringLiteral("owner"));
        // The member's user carries an email key, which is kept as custom data instead of being
        // dropped.
        QCOMPARE(s.members.first().user->extraData.text("email"), std::optional<QString>(QStringLiteral("a@x.example")));
        QVERIFY(s.membership);
        QCOMPARE(s.reads.size(), 3);
        // Reads keep the frame's order: index 2 is carol's entry, whose unread_messages is 5.
        QCOMPARE(s.reads.at(2).unreadMessages, 5);
        QCOMPARE(s.watcherCount, std::optional<int>(2));
    }

    void equalUsersAreShared() {
        Decoder decoder;
        const ChannelStateData s = decoder.channelState(frames::channelState(3));
        // Messages 0 and 2 both come from bob with identical fields, so equal pointers show that
        // the decoder reuses one user object within an answer.
        QCOMPARE(s.messages.at(0).user.get(), s.messages.at(2).user.get());
        // A user that changed is a new object; the old one is not altered.
        const SocketFrame f = decoder.frame(frames::messageNew("m9", "bob", R"("x":1)"));
        QVERIFY(f.event->message->user.get() != s.messages.at(0).user.get());
        QCOMPARE(s.messages.at(0).user->name, QStringLiteral("Bob"));
    }

    void eventsCarryCustomFieldsAndToleratesNulls() {
        Decoder decoder;
        // The extra keys are spliced into the message object. fe_shadowed and rawText must become
        // custom data, while pinned_at and quoted_message are null and must decode to their empty
        // defaults without failing.
        const SocketFrame f = decoder.frame(frames::messageNew(
            "m3", "bob", R"("fe_shadowed":true,"rawText":"secret","pinned_at":null,"quoted_message":null,"i18n":{"language":"en","fr_text":"salut"})"));
        QVERIFY(f.event);
        const Event &e = *f.event;
        QCOMPARE(e.type, QStringLiteral("message.new"));
        QCOMPARE(e.cid, QStringLiteral("messaging:general"));
        QCOMPARE(e.watcherCount, std::optional<int>(2));
        QCOMPARE(e.message->extraData.boolean("fe_shadowed"), std::optional<bool>(true));
        QCOMPARE(e.message->extraData.text("rawText"), std::optional<QString>(QStringLiteral("secret")));
        QCOMPARE(e.message->details().pinnedAt, 0);
        QVERIFY(!e.message->details().quotedMessage);
        QCOMPARE(e.message->details().i18n.text("fr_text"), std::optional<QString>(QStringLiteral("salut")));
        // Custom fields keep their order on the way back out.
        const Json out = encode::messageRequest(*e.message);
        QCOMPARE(QByteArray::fromStdString(out["fe_shadowed"].dump()), QByteArray("true"));
    }

    void unknownEventTypesPassThrough() {
        Decoder decoder;
        // Neither the poll.vote_casted type nor its "poll" key is modelled. Decoding still yields
        // an event that keeps the raw type string and has no message.
        const SocketFrame f = decoder.frame(R"({"type":"poll.vote_casted","cid":"messaging:general","poll":{"id":"p"},"created_at":"2024-05-01T10:00:00Z"})");
        QVERIFY(f.event);
        QCOMPARE(f.event->type, QStringLiteral("poll.vote_casted"));
        QVERIFY(!f.event->message);
    }

    void socketRefusal() {
        Decoder decoder;
        // A top-level error object gives a frame with error set and no event. The frame's key is
        // spelled StatusCode with a capital S, yet it must still reach statusCode.
        const SocketFrame f = decoder.frame(
            R"({"error":{"code":16,"message":"user does not exist","StatusCode":401,"duration":"","more_info":"x"}})");
        QVERIFY(!f.event);
        QVERIFY(f.error);
        QCOMPARE(f.error->code, std::optional<int>(16));
        QCOMPARE(f.error->statusCode, 401);
        QCOMPARE(f.error->message, QStringLiteral("user does not exist"));
    }

    void malformedFrames_data() {
        // Five inputs, none of them a JSON object: no bytes, a cut-off object, a top-level array,
        // JSON null and bytes that are not UTF-8.
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut") << QByteArray(R"({"type":"message.new","message":{"id":)");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
    }
    void malformedFrames() {
        QFETCH(QByteArray, frame);
        Decoder decoder;
        QVERIFY_THROWS_EXCEPTION(chatkit::ChatError, decoder.frame(frame));
        // The client drops such a frame and carries on.
        ChatClient client(QStringLiteral("key"));
        int events = 0;
        auto sub = client.on({}, [&](const Event &) { ++events; });
        // The bad frame goes in first. If handling it threw or stopped the handler, the
        // health.check after it would never reach the subscriber. A count of exactly 1 shows that
        // the bad frame made no event and the good one did.
        clientContext(client).events.handleFrame(frame);
        clientContext(client).events.handleFrame(frames::healthCheck(QStringLiteral("alice")));
        QCOMPARE(events, 1);
    }

    void wrongTypesAreIgnoredNotFatal() {
        Decoder decoder;
        const SocketFrame f = decoder.frame(
            R"({"type":"message.new","cid":7,"watcher_count":"two","message":{"id":"m1","text":5,"user":"bob","reply_count":"x","attachments":{}}})");
        QVERIFY(f.event);
        QVERIFY(f.event->cid.isEmpty());
        QVERIFY(!f.event->watcherCount);
        QCOMPARE(f.event->message->id, QStringLiteral("m1"));
        QVERIFY(f.event->message->text().isEmpty());
        QVERIFY(!f.event->message->user);
        QCOMPARE(f.event->message->replyCount, 0);
    }

    void usersAnswerAsListOrById() {
        Decoder decoder;
        // The users answer comes either as an array or as an object keyed by id. In the array case
        // the entry without an id is skipped, so 3 entries give 2 users. An answer with no users
        // key at all throws.
        QCOMPARE(decoder.users(R"({"users":[{"id":"a"},{"id":"b"},{"name":"no id"}]})").size(), 2);
        QCOMPARE(decoder.users(R"({"users":{"a":{"id":"a","name":"A"}},"membership_deletion_task_id":""})").size(), 1);
        QVERIFY_THROWS_EXCEPTION(chatkit::ChatError, decoder.users(R"({"duration":"1ms"})"));
    }

    void searchResultsTakeTheEmbeddedChannel() {
        Decoder decoder;
        // The first result embeds its channel and gets a ChannelData from it. The second has only
        // a cid, so its channel stays empty rather than being built from the cid. The embedded
        // "channel" key must not leak into the message's extraData.
        const SearchPage page = decoder.search(R"({"results":[{"message":{"id":"m1","text":"budget","cid":"messaging:general","channel":{"id":"general","type":"messaging","cid":"messaging:general","name":"General"}}},{"message":{"id":"m2","text":"budget 2","cid":"team:x"}}],"next":"abc"})");
        QCOMPARE(page.results.size(), 2);
        QCOMPARE(page.results[0].channel->name(), QStringLiteral("General"));
        QVERIFY(page.results[0].message.extraData.isEmpty());
        QVERIFY(!page.results[1].channel);
        QCOMPARE(page.next, QStringLiteral("abc"));
    }

    void ownUserMutes() {
        Decoder decoder;
        // bob's mute has no expiry, so it is active. The general channel mute expires in 2000, so
        // it no longer counts. The team:x mute has neither user nor expires, yet it still counts
        // as active.
        const SocketFrame f = decoder.frame(R"({"type":"notification.channel_mutes_updated","me":{"id":"alice","mutes":[{"user":{"id":"alice"},"target":{"id":"bob"},"created_at":"2024-05-01T10:00:00Z"}],"channel_mutes":[{"user":{"id":"alice"},"channel":{"cid":"messaging:general","id":"general","type":"messaging"},"expires":"2000-01-01T00:00:00Z"},{"channel":{"cid":"team:x"}}]}})");
        const OwnUser &me = *f.event->me;
        QVERIFY(me.isUserMuted(QStringLiteral("bob"), nowTimestamp()));
        QVERIFY(!me.isChannelMuted(QStringLiteral("messaging:general"), nowTimestamp()));  // expired
        QVERIFY(me.isChannelMuted(QStringLiteral("team:x"), nowTimestamp()));
    }

    void storedRecordsReadBack() {
        Decoder decoder;
        const ChannelStateData s = decoder.channelState(frames::channelState(1));
        Message m = s.messages.first();
        m.extraData.set("fe_shadowed", true);
        m.attachments.append(Attachment());
        m.attachments.last().type = QStringLiteral("image");
        m.attachments.last().extraData.set("original_width", 640);
        // Round trip through encode::message and messageRecord: the id, the creation time, the
        // user, the message's custom data and an attachment's custom number all survive, and the
        // 640 stored as an int reads back as a qint64.
        const Message back = decoder.messageRecord(QByteArray::fromStdString(encode::message(m).dump()));
        QCOMPARE(back.id, m.id);
        QCOMPARE(back.createdAt, m.createdAt);
        QCOMPARE(back.user->id, QStringLiteral("bob"));
        QCOMPARE(back.extraData.boolean("fe_shadowed"), std::optional<bool>(true));
        QCOMPARE(back.attachments.first().extraData.integer("original_width"), std::optional<qint64>(640));
        // The same round trip for the channel, through encode::channel and channelRecord, must
        // keep its custom data and its capabilities list equal.
        const ChannelData c = decoder.channelRecord(QByteArray::fromStdString(encode::channel(s.channel).dump()));
        QCOMPARE(c.extraData, s.channel.extraData);
        QCOMPARE(c.ownCapabilities, s.channel.ownCapabilities);
    }
};

QTEST_GUILESS_MAIN(DecodingTest)
#include "decoding_test.moc"
