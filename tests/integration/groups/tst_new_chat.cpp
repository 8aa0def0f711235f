// The new chat screen's state against the devserver: the user list, choosing people,
// finding an existing distinct conversation (its history shown) or preparing a new one
// that only the first message creates, the member order of the raw list, and lookups that
// end late: only the current choice's lookup counts, and a send waits for it.

#include "new_chat_fixture.h"

#include "channel_page_args.h"
#include "new_chat_screen_state.h"

#include "chatkit/controllers/message_list_model.h"

#include <QCoroSignal>
#include <QSignalSpy>

using namespace chatkit;

// Holds the first lookup back until opened; the rest go straight to the service.
class LookupGate : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    bool closed = true;
    void open() {
        closed = false;
        emit opened();
    }
    NewChatScreenState::ChannelLookup lookup(ChatClient *client) {
        return [this, chat = QPointer<ChatClient>(client)](Json filter) {
            return ++calls == 1 ? held(this, chat, std::move(filter))
                                : NewChatScreenState::queryDistinct(chat, std::move(filter));
        };
    }
signals:
    void opened();

private:
    static QCoro::Task<QList<Channel *>> held(QPointer<LookupGate> gate, QPointer<ChatClient> chat, Json filter) {
        if (gate && gate->closed)
            co_await qCoro(gate.data(), &LookupGate::opened);
        co_return co_await NewChatScreenState::queryDistinct(chat, std::move(filter));
    }
};

class NewChatTest : public QObject {
    Q_OBJECT
    NewChatFixture f;

    // The new chat screen of `viewer`, opened from the chat list.
    std::unique_ptr<NewChatScreenState> openNewChat(SignedIn &viewer) {
        auto state = std::make_unique<NewChatScreenState>();
        state->setRoute(viewer.navigator->pushNamed(QStringLiteral("/new_chat")));
        return state;
    }

    // A distinct conversation of `owner` with `others`, holding one message.
    Channel *distinctConversation(SignedIn &owner, const QStringList &others, const QString &text) {
        Json members = Json::array();
        for (const QString &id : others)
            members.push_back(id.toStdString());
        members.push_back(owner.id().toStdString());
        Channel *channel = owner.client->channel(QStringLiteral("messaging"), QString(), CustomData(Json{{"members", members}}));
        QCoro::waitFor(channel->watch());
        f.send(channel, text);
        return channel;
    }

    static QStringList texts(ChannelMessagesModel *messages) {
        QStringList out;
        for (int row = 0; messages && row < messages->rowCount(); ++row)
            out << messages->messageAt(row)->text();
        return out;
    }

private slots:
    void init() {
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
    }
    void cleanup() { f.stop(); }

    void userListLeavesTheViewerOutAndSearches() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        auto state = openNewChat(alice);
        UserListController *users = state->search()->users();
        QVERIFY(users);
        QTRY_VERIFY_WITH_TIMEOUT(users->isLoaded(), NewChatFixture::kListLoadMs);
        QVERIFY(users->count() > 2);
        for (const UserPtr &user : users->users())
            QVERIFY(user->id != alice.id());
        // Asked for: everybody but the viewer, by name, a first page of 30 with presence.
        const auto asked = f.h->server.loggedRequests(QStringLiteral("/users"));
        QVERIFY(!asked.empty());
        const Json payload = Json::parse(asked.back()["query"].value("payload", std::string("{}")), nullptr, false);
        QVERIFY(payload["filter_conditions"] == Json::parse(R"({"$and":[{"id":{"$ne":")" + alice.id().toStdString() + R"("}}]})"));
        QVERIFY(payload["sort"] == Json::parse(R"([{"field":"name","direction":1}])"));
        QVERIFY(payload["limit"] == Json(30));
        QVERIFY(payload["presence"] == Json(true));
        QCOMPARE(state->search()->bandText(), QStringLiteral("On the platform"));
        QVERIFY(state->showCreateGroup());

        // The text applies after the pause: then only names that begin with it.
        QSignalSpy applied(state->search(), &NewChatUserSearch::queryChanged);
        state->search()->setText(QStringLiteral("bo"));
        QVERIFY(!state->search()->searching());  // not before the pause
        QVERIFY(applied.wait(5000));
        QVERIFY(state->search()->searching());
        QVERIFY(!state->showCreateGroup());
        QCOMPARE(state->search()->bandText(), QStringLiteral("Matches for \"bo\""));
        const Json searched = Json::parse(f.h->server.loggedRequests(QStringLiteral("/users")).back()["query"].value("payload", std::string("{}")), nullptr, false);
        QVERIFY(searched["filter_conditions"] == Json::parse(R"({"$and":[{"$or":[{"username":{"$autocomplete":"bo"}},{"name":{"$autocomplete":"bo"}}]},{"id":{"$ne":")" + alice.id().toStdString() + R"("}}]})"));
        QTRY_VERIFY_WITH_TIMEOUT(users->isLoaded() && users->count() >= 1 &&
                                     std::all_of(users->users().begin(), users->users().end(), [](const UserPtr &u) {
                                         return u->name.startsWith(QLatin1String("bo"), Qt::CaseInsensitive) ||
                                                u->name.contains(QLatin1String(" bo"), Qt::CaseInsensitive);
                                     }),
                                 NewChatFixture::kListLoadMs);
    }

    void choosingTogglesChipsAndPausesInput() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        auto state = openNewChat(alice);
        const QVariant bob = f.userVariant(alice, QStringLiteral("bob"));
        QSignalSpy focus(state->chips(), &ChipInputTextFieldState::inputFocusRequested);
        state->search()->setText(QStringLiteral("b"));
        state->chooseUser(bob);
        QCOMPARE(state->search()->text(), QString());  // the search text is cleared
        QCOMPARE(state->selectedIds(), QStringList{f.userId(QStringLiteral("bob"))});
        QVERIFY(state->chips()->paused());
        QCOMPARE(focus.last().first().toBool(), false);
        QVERIFY(!state->showCreateGroup());
        // Choosing the same user again removes the chip; the input comes back with the focus.
        state->chooseUser(bob);
        QVERIFY(state->selectedIds().isEmpty());
        QVERIFY(!state->chips()->paused());
        QCOMPARE(focus.last().first().toBool(), true);
        // Focusing the composer with nobody chosen asks nothing.
        f.h->server.clearRequestLog();
        QCoro::waitFor(state->prepare());
        QVERIFY(f.bodies(QStringLiteral("POST"), QStringLiteral("/channels")).isEmpty());
        QVERIFY(state->showUserList());
        QVERIFY(!state->pendingChannel());
    }

    void existingConversationShowsItsHistory() {
        SignedIn &bob = f.signIn(QStringLiteral("bob"));
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *existing = distinctConversation(bob, {alice.id()}, QStringLiteral("See you at eight"));
        auto state = openNewChat(alice);
        state->chooseUser(f.userVariant(alice, QStringLiteral("bob")));
        f.h->server.clearRequestLog();
        QCoro::waitFor(state->prepare());
        QVERIFY(state->pendingChannel());
        QCOMPARE(state->pendingChannel()->cid(), existing->cid());
        QVERIFY(!state->showUserList());
        QVERIFY(texts(state->messages()).contains(QStringLiteral("See you at eight")));
        // The lookup: exactly these members, one result, no state or watching, no messages.
        const auto lookups = f.bodies(QStringLiteral("POST"), QStringLiteral("/channels"));
        QCOMPARE(lookups.size(), 1);
        const Json &lookup = lookups.first();
        QCOMPARE(NewChatFixture::idsIn(lookup["filter_conditions"]["members"]), QStringList({f.userId("bob"), alice.id()}));
        QVERIFY(lookup["filter_conditions"]["distinct"] == Json(true));
        QVERIFY(lookup["limit"] == Json(1));
        QVERIFY(lookup["state"] == Json(false));
        QVERIFY(lookup["watch"] == Json(false));
        QVERIFY(lookup["message_limit"] == Json(0));
        // The chips input taking the focus brings the list back.
        state->chipsFocused();
        QVERIFY(state->showUserList());
    }

    void firstMessageCreatesTheConversation_data() {
        QTest::addColumn<int>("people");
        QTest::newRow("one person") << 1;
        QTest::newRow("two people, in the order chosen") << 2;
    }
    void firstMessageCreatesTheConversation() {
        QFETCH(int, people);
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        QStringList expected = f.freshUsers(f.userId(QStringLiteral("bob")), people, QStringLiteral("fresh"));
        std::reverse(expected.begin(), expected.end());  // not the order the service lists them in
        auto state = openNewChat(alice);
        for (const QString &id : expected)
            state->chooseUser(QVariant::fromValue(f.userById(alice, id)));
        expected << alice.id();
        QCOMPARE(state->memberIds(), expected);

        f.h->server.clearRequestLog();
        QCoro::waitFor(state->prepare());
        Channel *pending = state->pendingChannel();
        QVERIFY(pending);
        QVERIFY(pending->id().isEmpty());
        QVERIFY(!pending->isInitialized());  // "No chats here yet..."
        QVERIFY(!state->messages());
        QCOMPARE(NewChatFixture::idsIn(pending->extraData().value("members")), expected);
        // Nothing was created: the lookup was the only request.
        QCOMPARE(f.h->server.loggedRequests().size(), 1);
        QCOMPARE(f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/channels/messaging/query")), 0);

        state->input()->setText(QStringLiteral("Hello there"));
        QVERIFY(QCoro::waitFor(state->sendNow()));
        // Created with exactly this member list, in this order, then the message.
        const auto creations = f.bodies(QStringLiteral("POST"), QStringLiteral("/channels/messaging/query"));
        QCOMPARE(creations.size(), 1);
        QCOMPARE(NewChatFixture::idsIn(creations.first()["data"]["members"]), expected);
        // The conversation replaced the screens down to the chat list.
        QCOMPARE(alice.navigator->routeNames(), QStringList({"/channel_list_page", "/channel_page"}));
        Channel *opened = alice.navigator->current()->arguments().value<ChannelPageArgs>().channel;
        QVERIFY(opened && !opened->id().isEmpty());
        // The service holds it with its members and the message.
        const auto found = QCoro::waitFor(alice.client->queryChannels(Json{{"cid", opened->cid().toStdString()}}));
        QCOMPARE(found.size(), 1);
        QStringList members;
        for (const Member &m : found.first()->state()->members())
            members << m.userId;
        QCOMPARE(sorted(members), sorted(expected));
        QCOMPARE(found.first()->state()->messages().last()->text(), QStringLiteral("Hello there"));
    }

    // The first lookup (bob) ends after the choice became a newcomer: its channel is not taken.
    void lateLookupOfAnOlderChoiceIsDropped() {
        SignedIn &bob = f.signIn(QStringLiteral("bob"));
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        distinctConversation(bob, {alice.id()}, QStringLiteral("Old talk"));
        auto state = openNewChat(alice);
        LookupGate gate;
        state->setChannelLookup(gate.lookup(alice.client));

        const QVariant bobUser = f.userVariant(alice, QStringLiteral("bob"));
        state->chooseUser(bobUser);
        QCoro::Task<> first = state->prepare();  // held back
        QCOMPARE(gate.calls, 1);
        state->chooseUser(bobUser);  // bob out
        const QString newcomer = f.freshUsers(f.userId(QStringLiteral("bob")), 1, QStringLiteral("late")).value(0);
        state->chooseUser(QVariant::fromValue(f.userById(alice, newcomer)));
        QCoro::waitFor(state->prepare());
        const QStringList newcomerAndAlice{newcomer, alice.id()};
        QVERIFY(state->pendingChannel());
        QVERIFY(state->pendingChannel()->id().isEmpty());

        f.h->server.clearRequestLog();
        gate.open();
        QCoro::waitFor(std::move(first));
        QCOMPARE(f.bodies(QStringLiteral("POST"), QStringLiteral("/channels")).size(), 1);  // it did reach the service
        // ... and changed nothing.
        QVERIFY(state->pendingChannel()->id().isEmpty());
        QCOMPARE(NewChatFixture::idsIn(state->pendingChannel()->extraData().value("members")), newcomerAndAlice);
        QVERIFY(!state->messages());
    }

    // A send while the lookup runs goes to the channel that lookup finds.
    void sendWaitsForTheCurrentLookup() {
        SignedIn &bob = f.signIn(QStringLiteral("bob"));
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *existing = distinctConversation(bob, {alice.id()}, QStringLiteral("Earlier"));
        auto state = openNewChat(alice);
        LookupGate gate;
        state->setChannelLookup(gate.lookup(alice.client));
        state->chooseUser(f.userVariant(alice, QStringLiteral("bob")));
        state->composerFocused();
        QCOMPARE(gate.calls, 1);
        state->input()->setText(QStringLiteral("Are we still on?"));
        f.h->server.clearRequestLog();
        QCoro::Task<bool> sending = state->sendNow();
        QVERIFY(state->sending());
        QCoreApplication::processEvents();
        QCOMPARE(f.h->server.loggedRequests().size(), 0);  // nothing goes out before the lookup
        QCOMPARE(alice.navigator->current()->name(), QStringLiteral("/new_chat"));

        gate.open();
        QVERIFY(QCoro::waitFor(std::move(sending)));
        QCOMPARE(gate.calls, 1);  // the running lookup was awaited, not repeated
        Channel *opened = alice.navigator->current()->arguments().value<ChannelPageArgs>().channel;
        QVERIFY(opened);
        QCOMPARE(opened->cid(), existing->cid());
        QTRY_COMPARE_WITH_TIMEOUT(existing->state()->messages().last()->text(), QStringLiteral("Are we still on?"), 10000);
        QVERIFY(f.bodies(QStringLiteral("POST"), QStringLiteral("/channels/messaging/query")).isEmpty());
    }
};

QTEST_MAIN(NewChatTest)
#include "tst_new_chat.moc"
