// The pinned messages of a channel against the devserver: oldest first, in pages of 20,
// the empty case, and a tap that opens the conversation at the pinned message.

#include "page_fixture.h"

#include "conversation_routes.h"
#include "pinned_messages_state.h"

#include "chatkit/client/chat_client.h"

#include <QTest>

class PinnedMessagesTest : public ChatMembersTest {
    Q_OBJECT

    chatkit::Channel *group() {
        return watchedChannel(client(QStringLiteral("carol")), QStringLiteral("pins"), {id("carol"), id("bob")});
    }
    // Opens the channel page as bob, then its pinned messages from it.
    std::unique_ptr<PinnedMessagesState> openPinned(MemberView &v, chatkit::Channel *channel) {
        ChannelPageState *page = v.open(channel->id());
        if (!page)
            return nullptr;
        page->openPinnedMessages();
        auto state = std::make_unique<PinnedMessagesState>();
        state->setRoute(v.navigator->current());
        if (!state->results() || !QTest::qWaitFor([&] { return state->results()->isLoaded(); }, 10000))
            return nullptr;
        return state;
    }
    static QStringList ids(const chatkit::MessageSearchController *results) {
        QStringList out;
        for (const chatkit::SearchResult &r : results->results())
            out << r.message.id;
        return out;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(connectMembers({"bob", "carol"}, &error), qPrintable(error));
    }
    void cleanupTestCase() { disconnectMembers(); }

    // Pinned in another order than written: the list still runs by creation, oldest
    // first, 20 at a time, and ends when the service has no more.
    void oldestFirstInPagesOf20() {
        chatkit::Channel *channel = group();
        QStringList written;
        for (int i = 0; i < 23; ++i)
            written << send("carol", channel, QStringLiteral("message %1").arg(i));
        send("carol", channel, QStringLiteral("not pinned"));
        for (int i = written.size() - 1; i >= 0; --i)
            testing::syncWait(channel->pinMessage(written.at(i)));

        MemberView v(&client("bob"));
        auto pinned = openPinned(v, channel);
        QVERIFY(pinned);
        chatkit::MessageSearchController *results = pinned->results();
        QCOMPARE(ids(results), written.mid(0, 20));
        QVERIFY(results->hasMore());
        testing::syncWait(results->loadMore());
        QCOMPARE(ids(results), written);
        QVERIFY(!results->hasMore());
    }

    void emptyWithoutPins() {
        chatkit::Channel *channel = group();
        send("carol", channel, QStringLiteral("nothing pinned here"));
        MemberView v(&client("bob"));
        auto pinned = openPinned(v, channel);
        QVERIFY(pinned);
        QCOMPARE(pinned->results()->rowCount(), 0);
        QCOMPARE(pinned->results()->status(), chatkit::PagedListModel::Status::Loaded);
    }

    // A pin of a message sent in shadowed mode stays hidden from other readers, as in the
    // conversation; its author still sees it. A tap opens the row as shown.
    void shadowedPinsStayHidden() {
        chatkit::Channel *channel = group();
        chatkit::Message shadowed = textMessage(QStringLiteral("only I see this"));
        shadowed.extraData = chatkit::CustomData(chatkit::Json{{"fe_shadowed", true}});
        const QString hidden = testing::syncWait(as(QStringLiteral("carol"), channel)->sendMessage(shadowed)).id;
        const QString visible = send("carol", channel, QStringLiteral("everyone sees this"));
        testing::syncWait(channel->pinMessage(hidden));
        testing::syncWait(channel->pinMessage(visible));

        MemberView reader(&client("bob"));
        auto pinned = openPinned(reader, channel);
        QVERIFY(pinned);
        QCOMPARE(ids(pinned->results()), (QStringList{hidden, visible}));
        QCOMPARE(pinned->shown()->rowCount(), 1);
        pinned->openResult(0);
        QTRY_COMPARE(reader.navigator->current()->name(), QStringLiteral("/channel_page"));
        QCOMPARE(reader.navigator->current()->arguments().value<ChannelPageArgs>().message->id, visible);

        MemberView author(&client("carol"));
        auto own = openPinned(author, channel);
        QVERIFY(own);
        QCOMPARE(own->shown()->rowCount(), 2);
    }

    void tapOpensTheConversationAtTheMessage() {
        chatkit::Channel *channel = group();
        send("carol", channel, QStringLiteral("before"));
        const QString pin = send("carol", channel, QStringLiteral("pin me"));
        send("carol", channel, QStringLiteral("after"));
        testing::syncWait(channel->pinMessage(pin));
        MemberView v(&client("bob"));
        auto pinned = openPinned(v, channel);
        QVERIFY(pinned);
        QCOMPARE(ids(pinned->results()), QStringList{pin});
        PageRoute *screen = v.navigator->current();
        pinned->openResult(0);
        QTRY_VERIFY(v.navigator->current() != screen);
        PageRoute *top = v.navigator->current();
        QCOMPARE(top->name(), QStringLiteral("/channel_page"));
        QCOMPARE(v.navigator->routeAt(v.navigator->depth() - 2), screen);
        const ChannelPageArgs args = top->arguments().value<ChannelPageArgs>();
        QCOMPARE(args.channel->cid(), channel->cid());
        QVERIFY(args.message);
        QCOMPARE(args.message->id, pin);
        QVERIFY(!args.highlightText);
        // The page opened there shows the conversation at that message.
        ChannelPageState *page = v.attachTop();
        QVERIFY(page);
        QCOMPARE(page->initialMessageId(), pin);
    }
};

QTEST_MAIN(PinnedMessagesTest)
#include "tst_pinned_messages.moc"
