// The thread page against the devserver, each member on a client of their own: which
// replies each reader sees, the composer under each "session_permission" (the same cases
// as the channel page), replies sent with the parent's id, a deleted parent, and which
// page "/channel_page" shows for a message that is a thread reply.

#include "page_fixture.h"

#include "conversation_routes.h"

#include "chatkit/client/chat_client.h"

#include <QTest>

using Case = ChannelPageState::ComposerCase;

class ThreadPageTest : public ChatMembersTest {
    Q_OBJECT

    MemberView view(const QString &name) { return MemberView(&client(name)); }

    // A group that carol (an ordinary user who owns it) shares with alice, bob and the administrator.
    chatkit::Channel *group(chatkit::Json data = chatkit::Json::object()) {
        return watchedChannel(client(QStringLiteral("carol")), QStringLiteral("thread"),
                              {id("carol"), id("alice"), id("bob"), id("admin")}, std::move(data));
    }
    chatkit::Message replyMessage(const QString &name, chatkit::Channel *channel, const QString &parentId,
                                  const QString &text, chatkit::Json extra = {}) {
        chatkit::Message m = textMessage(text);
        m.parentId = parentId;
        if (extra.is_object())
            m.extraData = chatkit::CustomData(extra);
        return testing::syncWait(as(name, channel)->sendMessage(m));
    }
    QString reply(const QString &name, chatkit::Channel *channel, const QString &parentId, const QString &text,
                  chatkit::Json extra = {}) {
        return replyMessage(name, channel, parentId, text, std::move(extra)).id;
    }
    // Opens the channel page, then the thread of `parentId` from it.
    ThreadPageState *openThread(MemberView &v, chatkit::Channel *channel, const QString &parentId) {
        ChannelPageState *page = v.open(channel->id());
        if (!page)
            return nullptr;
        const int depth = v.navigator->depth();
        page->openThread(parentId);
        if (v.navigator->depth() != depth + 1)
            return nullptr;
        return v.attachThread();
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(connectMembers({"admin", "alice", "bob", "carol"}, &error), qPrintable(error));
    }
    void cleanupTestCase() { disconnectMembers(); }

    // Others' deleted and shadowed replies are hidden as on the channel page; their
    // authors and whoever may delete any message still see them.
    void repliesFollowTheChannelFilter_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("ordinary author of the deleted one") << "bob" << QStringList{"plain", "deleted"};
        QTest::newRow("author of the shadowed one") << "alice" << QStringList{"plain", "shadowed"};
        QTest::newRow("owner may delete any") << "carol" << QStringList{"plain", "shadowed", "deleted"};
        QTest::newRow("site administrator") << "admin" << QStringList{"plain", "shadowed", "deleted"};
    }
    void repliesFollowTheChannelFilter() {
        QFETCH(QString, reader);
        QFETCH(QStringList, shown);
        chatkit::Channel *channel = group();
        const QString parent = send("carol", channel, "what do you think?");
        QMap<QString, QString> ids;
        ids["plain"] = reply("bob", channel, parent, "plain");
        ids["shadowed"] = reply("alice", channel, parent, "shadowed", {{"fe_shadowed", true}, {"rawText", "shadowed"}});
        ids["deleted"] = reply("bob", channel, parent, "to be deleted");
        testing::syncWait(as("bob", channel)->deleteMessage(ids["deleted"]));

        MemberView v = view(reader);
        ThreadPageState *thread = openThread(v, channel, parent);
        QVERIFY(thread);
        QCOMPARE(thread->parentId(), parent);
        QStringList expected;
        for (const QString &name : shown)
            expected << ids[name];
        QTRY_COMPARE(v.threadIds(), expected);
        // Replies stay out of the channel's own list.
        QTRY_VERIFY(!v.shownIds().contains(ids["plain"]));
    }

    // The thread composer takes the channel page's cases; what it sends is a reply in the
    // thread, shadowed where the channel shadows ordinary members.
    void composerAndSentReplies_data() {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<Case>("composer");
        QTest::addColumn<bool>("shadowed");
        QTest::newRow("none, member") << "" << "bob" << Case::Composer << false;
        QTest::newRow("ban, member") << "ban" << "bob" << Case::NoPermission << false;
        QTest::newRow("ban, site administrator") << "ban" << "admin" << Case::Composer << false;
        QTest::newRow("shadowed, member") << "shadowed" << "bob" << Case::Composer << true;
        QTest::newRow("shadowed, site administrator") << "shadowed" << "admin" << Case::Composer << false;
    }
    void composerAndSentReplies() {
        QFETCH(QString, permission);
        QFETCH(QString, writer);
        QFETCH(Case, composer);
        QFETCH(bool, shadowed);
        chatkit::Json data = chatkit::Json::object();
        if (!permission.isEmpty())
            data["session_permission"] = permission.toStdString();
        chatkit::Channel *channel = group(data);
        const QString parent = send("carol", channel, "the question");
        MemberView v = view(writer);
        ThreadPageState *thread = openThread(v, channel, parent);
        QVERIFY(thread);
        QVERIFY(thread->showsComposer());
        QCOMPARE(thread->composerCase(), composer);
        QCOMPARE(thread->input()->parentId(), parent);
        if (composer != Case::Composer)
            return;
        MemberView reader = view("alice");
        ThreadPageState *readerThread = openThread(reader, channel, parent);
        QVERIFY(readerThread);

        thread->input()->setText(QStringLiteral("my answer  \n"));
        thread->send();
        QTRY_COMPARE(v.threadIds().size(), 1);
        const QString sent = v.threadIds().first();
        // What the service stored, as the writer's channel holds it once sent.
        QTRY_COMPARE(v.state()->findMessage(sent)->status, chatkit::Message::Status::Sent);
        const chatkit::Message stored = *v.state()->findMessage(sent);
        QCOMPARE(stored.parentId, parent);
        QCOMPARE(stored.extraData.contains("fe_shadowed"), shadowed);
        // The next message still answers the thread.
        QCOMPARE(thread->input()->parentId(), parent);
        // Another ordinary member sees the reply only when it is not shadowed.
        chatkit::ChannelState *readerState = reader.threadScope->channel()->state();
        QTRY_VERIFY(readerState->findMessage(sent));
        QCOMPARE(reader.threadIds().contains(sent), !shadowed);
    }

    void deletedParentHasNoComposer() {
        chatkit::Channel *channel = group();
        const QString parent = send("carol", channel, "soon gone");
        const QString answer = reply("alice", channel, parent, "an answer");
        MemberView v = view("bob");
        ThreadPageState *thread = openThread(v, channel, parent);
        QVERIFY(thread);
        QVERIFY(thread->showsComposer());
        QSignalSpy composerChanged(thread, &ThreadPageState::composerChanged);
        testing::syncWait(as("carol", channel)->deleteMessage(parent));
        QTRY_VERIFY(thread->parentDeleted());
        QVERIFY(!thread->showsComposer());
        QVERIFY(composerChanged.count() > 0);
        thread->input()->setText(QStringLiteral("too late"));
        thread->send();
        // The replies stay; nothing new is sent.
        QTRY_COMPARE(v.threadIds(), QStringList{answer});

        // Opened after the deletion: no composer from the start.
        MemberView w = view("alice");
        ThreadPageState *later = openThread(w, channel, parent);
        QVERIFY(later);
        QVERIFY(later->parentDeleted());
        QVERIFY(!later->showsComposer());
        QTRY_COMPARE(w.threadIds(), QStringList{answer});
    }

    // Opened straight at a reply (no channel page under it), a member banned from the
    // channel is told they may not write, until the ban is lifted.
    void banShowsInAThreadOpenedAlone() {
        chatkit::Channel *channel = group();
        const QString parent = send("carol", channel, "the parent");
        const chatkit::Message answer = replyMessage("alice", channel, parent, "the reply");
        testing::syncWait(channel->banMember(id("bob")));
        MemberView v = view("bob");
        v.navigator->pushNamed(QStringLiteral("/channel_page"),
                               QVariant::fromValue(ChannelPageArgs{v.client->channel(QStringLiteral("messaging"), channel->id()),
                                                                   answer, {}}));
        ThreadPageState *thread = v.attachThread();
        QVERIFY(thread);
        QCOMPARE(thread->composerCase(), Case::Composer);  // still a member
        QTRY_VERIFY(thread->sendPermissionMissing());
        testing::syncWait(channel->unbanMember(id("bob")));
        QTRY_VERIFY(!thread->sendPermissionMissing());
    }

    // Mentions come from the channel's members, not from every user of the service.
    void mentionsAmongMembers_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a member") << "ali" << QStringList{"alice"};
        QTest::newRow("a user outside the channel") << "dav" << QStringList{};
        QTest::newRow("not the writer") << "bo" << QStringList{};
    }
    void mentionsAmongMembers() {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        chatkit::Channel *channel = group();
        const QString parent = send("carol", channel, "who is in?");
        MemberView v = view("bob");
        ThreadPageState *thread = openThread(v, channel, parent);
        QVERIFY(thread);
        thread->requestMentions(query);
        QStringList ids;
        for (const QVariant &c : thread->mentionCandidates())
            ids << c.toMap().value(QStringLiteral("id")).toString();
        QStringList expected;
        for (const QString &name : names)
            expected << id(name);
        QCOMPARE(ids, expected);
        if (expected.isEmpty())
            return;
        // The chosen member's name takes the place of what was typed.
        const QString name = thread->mentionCandidates().first().toMap().value(QStringLiteral("name")).toString();
        thread->input()->setText(QStringLiteral("thanks @") + query);
        thread->chooseMention(expected.first(), query);
        QCOMPARE(thread->input()->text(), QStringLiteral("thanks @") + name + QLatin1Char(' '));
        QVERIFY(thread->mentionCandidates().isEmpty());
    }

    // A reply also sent to the channel opens the thread it answers, not one of its own.
    // "Thread Reply" in a message's menu starts its thread, before anyone replied.
    void threadStartsFromTheMenu() {
        chatkit::Channel *channel = group();
        const QString lonely = send("carol", channel, "nobody answered yet");
        MemberView v = view("bob");
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QTRY_VERIFY(page->messages()->rowOf(lonely) >= 0);
        QVERIFY(v.actionKeys(lonely).contains(QStringLiteral("thread")));
        const int depth = v.navigator->depth();
        QVERIFY(v.run(lonely, QStringLiteral("thread")));
        QCOMPARE(v.navigator->depth(), depth + 1);
        ThreadPageState *thread = v.attachThread();
        QVERIFY(thread);
        QCOMPARE(thread->parentId(), lonely);
    }

    void replyShownInChannelOpensItsThread() {
        chatkit::Channel *channel = group();
        const QString parent = send("carol", channel, "the parent");
        chatkit::Message m = textMessage("also in the channel");
        m.parentId = parent;
        m.showInChannel = true;
        const QString shown = testing::syncWait(as("alice", channel)->sendMessage(m)).id;
        MemberView v = view("bob");
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QTRY_VERIFY(page->messages()->rowOf(shown) >= 0);
        QVERIFY(!v.actionKeys(shown).contains(QStringLiteral("thread")));  // a reply starts no thread
        page->openThread(shown);
        ThreadPageState *thread = v.attachThread();
        QVERIFY(thread);
        QCOMPARE(thread->parentId(), parent);
        QTRY_COMPARE(v.threadIds(), QStringList{shown});
    }

    void replyQuotesThenFocuses() {
        chatkit::Channel *channel = group();
        const QString parent = send("carol", channel, "quote me");
        const QString answer = reply("alice", channel, parent, "an answer");
        MemberView v = view("bob");
        ThreadPageState *thread = openThread(v, channel, parent);
        QVERIFY(thread);
        QTRY_COMPARE(v.threadIds(), QStringList{answer});
        QSignalSpy focus(thread, &ThreadPageState::focusComposer);
        thread->reply(answer);
        QCOMPARE(focus.count(), 1);
        QCOMPARE(thread->input()->quotedMessage()->id, answer);
        QCOMPARE(thread->input()->parentId(), parent);
    }

    // "/channel_page" at a thread reply shows the thread when the reply's parent is among
    // the loaded messages, and the channel page otherwise.
    void routeShowsThreadForReplyWithLoadedParent_data() {
        QTest::addColumn<int>("between");  // channel messages between the parent and the reply
        QTest::addColumn<bool>("atReply");
        QTest::addColumn<bool>("thread");
        QTest::newRow("reply, parent loaded") << 0 << true << true;
        QTest::newRow("reply, parent far back") << 60 << true << false;
        QTest::newRow("the parent itself") << 0 << false << false;
    }
    void routeShowsThreadForReplyWithLoadedParent() {
        QFETCH(int, between);
        QFETCH(bool, atReply);
        QFETCH(bool, thread);
        chatkit::Channel *channel = group();
        const QString parent = send("carol", channel, "the parent");
        const chatkit::Message parentMessage = *channel->state()->findMessage(parent);
        for (int i = 0; i < between; ++i)
            send("carol", channel, QStringLiteral("filler %1").arg(i));
        const chatkit::Message answer = replyMessage("alice", channel, parent, "the reply");
        const chatkit::Message opened = atReply ? answer : parentMessage;

        // Bob has not opened the channel yet: the scope loads it around the message.
        MemberView v = view("bob");
        chatkit::Channel *handle = v.client->channel(QStringLiteral("messaging"), channel->id());
        v.navigator->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{handle, opened, {}}));
        ChannelScopeState scope;
        scope.setRoute(v.navigator->current());
        QTRY_COMPARE(scope.status(), ChannelScopeState::Status::Ready);
        QCOMPARE(scope.showsThread(), thread);
        if (thread) {
            QCOMPARE(scope.threadParent()->id, parent);
            ThreadPageState page;
            page.setChannelScope(&scope);
            QCOMPARE(page.parentId(), parent);
            QTRY_COMPARE(page.messages()->rowCount(), 1);
        }
    }
};

QTEST_MAIN(ThreadPageTest)
#include "tst_thread_page.moc"
