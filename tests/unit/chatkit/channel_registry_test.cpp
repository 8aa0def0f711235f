// The channels a client holds: one handle and one state per channel id, a distinct
// channel found again by its exact members, and everything dropped when forgotten.

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"

#include <QPointer>
#include <QTest>

#include <memory>

using namespace chatkit;

namespace {

// A channel answer with these members (user ids), as the service sends it.
ChannelStateData channelWith(ClientContext &parts, const QString &id, const QStringList &members) {
    // Each member carries both user_id and a nested user id, as real answers do. The answer goes
    // through the client's own decoder, so the state data is shaped exactly as it would be from
    // the service.
    Json list = Json::array();
    for (const QString &m : members)
        list.push_back({{"user_id", m.toStdString()}, {"user", {{"id", m.toStdString()}}}});
    const Json answer = {{"channel", {{"id", id.toStdString()},
                                      {"type", "messaging"},
                                      {"cid", "messaging:" + id.toStdString()},
                                      {"member_count", members.size()}}},
                         {"messages", Json::array()},
                         {"members", list}};
    return parts.decoder.channelState(QByteArray::fromStdString(answer.dump()));
}

}  // namespace

class ChannelRegistryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;
    ChannelRegistry *registry = nullptr;
    ClientContext *parts = nullptr;

private slots:
    // Each test starts from a fresh client holding two channels with the same two members:
    // "!members-ab" and the plain "general". Passing false leaves them unwatched; the later apply
    // with true is what makes isWatched hold.
    void init() {
        client = std::make_unique<ChatClient>(QStringLiteral("key"));
        // parts and registry point into the client, so they are valid only until cleanup resets
        // it.
        parts = &clientContext(*client);
        registry = &parts->channels;
        registry->applyChannelState(channelWith(*parts, QStringLiteral("!members-ab"), {"alice", "bob"}), false);
        registry->applyChannelState(channelWith(*parts, QStringLiteral("general"), {"alice", "bob"}), false);
    }
    void cleanup() { client.reset(); }

    void oneHandleAndOneStatePerChannel() {
        // Asking twice with the same type and id returns the same handle. knownChannel finds it by
        // the cid "type:id", and the handle shares the registry's state.
        Channel *first = client->channel(QStringLiteral("messaging"), QStringLiteral("general"));
        QCOMPARE(client->channel(QStringLiteral("messaging"), QStringLiteral("general")), first);
        QCOMPARE(client->knownChannel(QStringLiteral("messaging:general")), first);
        QCOMPARE(first->state(), registry->state(QStringLiteral("messaging:general")));
        QVERIFY(registry->state(QStringLiteral("messaging:general")) != registry->state(QStringLiteral("messaging:!members-ab")));
        // A later answer of the same channel goes into the same state.
        ChannelState *again =
            registry->applyChannelState(channelWith(*parts, QStringLiteral("general"), {"alice", "bob", "carol"}), true);
        QCOMPARE(again, first->state());
        QCOMPARE(again->members().size(), 3);
        QVERIFY(again->isWatched());
        QCOMPARE(client->channelStates().size(), 2);
    }

    void distinctChannelByExactMembers_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("members");  // the "members" of the new handle's data
        QTest::addColumn<bool>("held");
        // Matching ignores member order and repeats and accepts member objects by user_id. It
        // needs the exact member set and the same type, and one member without an id makes the
        // lookup fail.
        QTest::newRow("same members") << "messaging" << QByteArray(R"(["alice","bob"])") << true;
        QTest::newRow("other order, repeated") << "messaging" << QByteArray(R"(["bob","alice","bob"])") << true;
        QTest::newRow("member objects") << "messaging" << QByteArray(R"([{"user_id":"bob"},"alice"])") << true;
        QTest::newRow("fewer members") << "messaging" << QByteArray(R"(["alice"])") << false;
        QTest::newRow("more members") << "messaging" << QByteArray(R"(["alice","bob","carol"])") << false;
        QTest::newRow("other type") << "team" << QByteArray(R"(["alice","bob"])") << false;
        QTest::newRow("a member without id") << "messaging" << QByteArray(R"([{"name":"x"},"alice"])") << false;
    }
    void distinctChannelByExactMembers() {
        QFETCH(QString, type);
        QFETCH(QByteArray, members);
        QFETCH(bool, held);
        // No id is given, only the members in the handle's data, so the client has to search its
        // held channels by members.
        const CustomData data(Json{{"members", Json::parse(members.toStdString())}});
        Channel *handle = client->channel(type, {}, data);
        if (held) {
            QCOMPARE(handle->cid(), QStringLiteral("messaging:!members-ab"));
            QCOMPARE(handle, client->knownChannel(QStringLiteral("messaging:!members-ab")));
        } else {
            // Not held: a new handle whose id the service picks when it is watched
            // (never the non-distinct "general" of the same members).
            QVERIFY(handle->cid().isEmpty());
            QVERIFY(!handle->state());
        }
    }

    void forgetDropsHandlesAndStates() {
        // QPointer is used because the objects are deleted by the registry. QTRY_VERIFY lets that
        // deletion complete after forget returns.
        QPointer<Channel> handle = client->channel(QStringLiteral("messaging"), QStringLiteral("general"));
        QPointer<ChannelState> state = handle->state();
        QVERIFY(state);
        registry->forget();
        QVERIFY(!registry->state(QStringLiteral("messaging:general")));
        QVERIFY(!client->knownChannel(QStringLiteral("messaging:general")));
        QVERIFY(client->channelStates().isEmpty());
        QTRY_VERIFY(!handle && !state);
        // The same channel afterwards is a new handle without a state.
        Channel *fresh = client->channel(QStringLiteral("messaging"), QStringLiteral("general"));
        QVERIFY(!fresh->state());
    }
};

QTEST_GUILESS_MAIN(ChannelRegistryTest)
#include "channel_registry_test.moc"
