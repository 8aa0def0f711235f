// The moderation actions of a message's menu against the devserver: which actions each
// reader is offered on whose message, with which label and colour; the confirmation
// (yes, no, closed without an answer) and the calls made; removals without confirmation;
// failures shown in a snack bar; "Message" opening the one-to-one conversation.

#include "page_fixture.h"

#include "chatkit/client/chat_client.h"

#include <QTest>

// Each test runs against the devserver with admin, alice, bob and carol connected; most tests
// reuse the one "actions" group built in initTestCase, and each opens a MemberView for a single
// reader.
class MessageActionsTest : public ChatMembersTest {
    Q_OBJECT
    chatkit::Channel *m_channel = nullptr;
    // Filled once in initTestCase, so every author in offeredActions has exactly one message to
    // open the menu on.
    QMap<QString, QString> m_messages;  // author -> a message of theirs

    // Reads the stored flag from the service rather than from a page: it queries the channel as
    // carol, waits for the answer, then looks the member up; shadow picks shadowBanned, otherwise
    // banned.
    bool memberFlag(const QString &channelId, const QString &name, bool shadow) {
        chatkit::Channel *c = as("carol", channelId);
        testing::syncWait(c->query({}));
        const chatkit::Member *m = c->state()->member(id(name));
        // A member missing from the state counts as not flagged.
        return m && (shadow ? m->shadowBanned : m->banned);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(connectMembers({"admin", "alice", "bob", "carol"}, &error), qPrintable(error));
        // carol (an ordinary user) owns the group: she manages it without being staff.
        m_channel = watchedChannel(client("carol"), QStringLiteral("actions"), {id("carol"), id("alice"), id("bob"), id("admin")});
        // One message per member, keyed by name, so offeredActions can target any author.
        for (const char *name : {"admin", "alice", "bob", "carol"})
            m_messages[QLatin1String(name)] = send(QLatin1String(name), m_channel->id(), QStringLiteral("hello from %1").arg(name));
    }
    void cleanupTestCase() { disconnectMembers(); }

    // The moderation column lists only the entries that follow the kit's own ones; for carol on
    // admin's message the whole menu is reply, thread, copy, pin, delete, message, shadowBan,
    // banFromGroup.
    void offeredActions_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QStringList>("moderation");
        QTest::newRow("member on staff's message") << "bob" << "admin" << QStringList{"message"};
        QTest::newRow("member on the manager's message") << "bob" << "carol" << QStringList{"message"};
        QTest::newRow("member on a member's message") << "bob" << "alice" << QStringList{};
        QTest::newRow("member on own message") << "bob" << "bob" << QStringList{};
        QTest::newRow("manager on a member's message") << "carol" << "alice" << QStringList{"shadowBan", "banFromGroup"};
        QTest::newRow("manager on staff's message") << "carol" << "admin" << QStringList{"message", "shadowBan", "banFromGroup"};
        QTest::newRow("manager on own message") << "carol" << "carol" << QStringList{"shadowBan", "banFromGroup"};
        QTest::newRow("site admin on a member's message") << "admin" << "alice" << QStringList{"message", "shadowBan", "banFromGroup", "banUser"};
        QTest::newRow("site admin on own message") << "admin" << "admin" << QStringList{"shadowBan", "banFromGroup", "banUser"};
    }
    void offeredActions() {
        QFETCH(QString, reader);
        QFETCH(QString, author);
        QFETCH(QStringList, moderation);
        MemberView v(&client(reader));
        QVERIFY(v.open(m_channel->id()));
        // The message event may reach the page after it opened, so wait for its row before reading
        // the menu.
        QTRY_VERIFY(v.page->messages()->rowOf(m_messages[author]) >= 0);
        // Only the author gets "edit", placed between copy and pin; bob on his own message expects
        // exactly reply, thread, copy, edit, pin, delete.
        const QStringList kitEntries = author == reader ? QStringList{"reply", "thread", "copy", "edit", "pin", "delete"}
                                                        : QStringList{"reply", "thread", "copy", "pin", "delete"};
        // Compared as ordered lists, so the order of entries is checked as well as their presence.
        QCOMPARE(v.actionKeys(m_messages[author]), kitEntries + moderation);
    }

    void labelsAndColours() {
        MemberView v(&client("admin"));
        QVERIFY(v.open(m_channel->id()));
        const QString message = m_messages["alice"];
        // actionLabel returns the label and colour joined as "label / colour".
        QCOMPARE(v.actionLabel(message, "message"), QStringLiteral("Message / grey"));
        QCOMPARE(v.actionLabel(message, "shadowBan"), QStringLiteral("Shadow ban member / red"));
        QCOMPARE(v.actionLabel(message, "banFromGroup"), QStringLiteral("Ban From Group / red"));
        QCOMPARE(v.actionLabel(message, "banUser"), QStringLiteral("Ban User / red"));
    }

    void confirmationDecides_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("done");
        using A = ScriptedConfirmations::Answer;
        // Each expected string holds the dialog's title, question, confirm button and cancel
        // button, joined by " | ".
        const QString ban = "Ban member | Are you sure you want to ban this member? | BAN | CANCEL";
        const QString shadow = "Shadow ban member | Are you sure you want to shadow ban this member? | SHADOW BAN | CANCEL";
        QTest::newRow("ban, yes") << "banFromGroup" << ban << int(A::Yes) << true;
        QTest::newRow("ban, no") << "banFromGroup" << ban << int(A::No) << false;
        // Closing the dialog without an answer must act like "no": nothing is called.
        QTest::newRow("ban, nothing") << "banFromGroup" << ban << int(A::Nothing) << false;
        QTest::newRow("shadow ban, yes") << "shadowBan" << shadow << int(A::Yes) << true;
        QTest::newRow("shadow ban, no") << "shadowBan" << shadow << int(A::No) << false;
    }
    void confirmationDecides() {
        QFETCH(QString, action);
        QFETCH(QString, asked);
        QFETCH(int, answer);
        QFETCH(bool, done);
        const bool shadow = action == QLatin1String("shadowBan");
        // A group holding only carol, the owner, and alice, the target of the ban.
        const QString channelId = watchedChannel(client("carol"), "confirm", {id("carol"), id("alice")})->id();
        const QString message = send("alice", channelId, "hi");
        MemberView v(&client("carol"));
        QVERIFY(v.open(channelId));
        QTRY_VERIFY(v.page->messages()->rowOf(message) >= 0);  // the event may come after the page opened
        // The answer is queued before run so the confirmation dialog consumes it when it appears.
        v.dialogs->answers.push_back(ScriptedConfirmations::Answer(answer));
        QVERIFY(v.run(message, action));
        // Exactly one confirmation was asked, with the expected wording.
        QCOMPARE(v.dialogs->asked, QStringList{asked});
        QCOMPARE(memberFlag(channelId, "alice", shadow), done);
        if (!done)
            return;
        // The next drawing offers the removal, which needs no confirmation.
        const QString removal = shadow ? "removeShadowBan" : "unbanFromGroup";
        QTRY_VERIFY(v.actionKeys(message).contains(removal));
        QCOMPARE(v.actionLabel(message, removal),
                 shadow ? QStringLiteral("Remove Shadow Ban From Group / green") : QStringLiteral("Unban From Group / green"));
        QVERIFY(v.run(message, removal));
        // Still one entry: the removal added no confirmation of its own.
        QCOMPARE(v.dialogs->asked.size(), 1);
        // The removal clears the same flag the ban set.
        QCOMPARE(memberFlag(channelId, "alice", shadow), false);
    }

    void serviceWideBanAndUnban() {
        MemberView v(&client("admin"));
        QVERIFY(v.open(m_channel->id()));
        const QString message = send("bob", m_channel->id(), "soon banned");
        QTRY_VERIFY(v.page->messages()->rowOf(message) >= 0);
        // banUser asks once; the queued Yes answers it.
        v.dialogs->answers.push_back(ScriptedConfirmations::Answer::Yes);
        QVERIFY(v.run(message, "banUser"));
        QCOMPARE(v.dialogs->asked.value(0), QStringLiteral("Ban User | Are you sure you want to ban this user? | BAN | CANCEL"));
        // Looks bob up in the service's user list by id, so the check does not depend on the
        // page's cached members.
        const auto banned = [&] {
            return testing::syncWait(client("admin").queryUsers({{"id", {{"$eq", id("bob").toStdString()}}}})).value(0)->banned;
        };
        QVERIFY(banned());
        QVERIFY(v.run(message, "unbanUser"));
        // unbanUser runs without a second confirmation.
        QCOMPARE(v.dialogs->asked.size(), 1);
        QVERIFY(!banned());
    }

    void failureShowsTheServiceMessage() {
        MemberView v(&client("bob"));
        QVERIFY(v.open(m_channel->id()));
        // A member may not delete what others wrote: the service refuses, and the page says why.
        QVERIFY(v.run(m_messages["alice"], "delete"));
        // The refusal produces exactly one snack bar, whose text must not be empty.
        QCOMPARE(v.dialogs->snackBars.size(), 1);
        QVERIFY2(!v.dialogs->snackBars.first().isEmpty(), "the service's message is shown");
        // The message is still present in bob's state and not marked deleted.
        QVERIFY(v.state()->findMessage(m_messages["alice"]));
        QVERIFY(!v.state()->findMessage(m_messages["alice"])->isDeleted());
    }

    void messageOpensTheOneToOneConversation() {
        MemberView v(&client("bob"));
        QVERIFY(v.open(m_channel->id()));
        // The depth before the action, so the test can check that exactly one page was pushed.
        const int depth = v.navigator->depth();
        QVERIFY(v.run(m_messages["admin"], "message"));
        QTRY_COMPARE(v.navigator->depth(), depth + 1);
        const auto args = v.navigator->current()->arguments().value<ChannelPageArgs>();
        QVERIFY(args.channel);
        // The route carries a channel and no message to jump to.
        QVERIFY(!args.message);
        QVERIFY(args.channel->state());
        QStringList members;
        // Ids are sorted on both sides, so the order in which the service lists members does not
        // matter.
        for (const chatkit::Member &m : args.channel->state()->members())
            members << m.id();
        members.sort();
        QStringList expected{id("admin"), id("bob")};
        expected.sort();
        QCOMPARE(members, expected);
        // The conversation is a "messaging" channel whose only members are bob and admin.
        QCOMPARE(args.channel->type(), QStringLiteral("messaging"));
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because a Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(MessageActionsTest)
#include "tst_message_actions.moc"
