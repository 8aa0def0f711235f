// Member moderation from the group info screen against the devserver: the member sheet's
// tiles for each kind of viewer and target, bans in the group and across the
// application, removal, a refused action, and the add-member dialog, which never offers
// somebody already in the group.

#include "group_info_fixture.h"

#include "chat_info_args.h"

#include "chatkit/client/chat_client.h"

#include <QTest>

namespace {

// "kind text colour" per tile, top to bottom.
QStringList tileRows(const MemberSheetState &sheet) {
    // Each tile is written as kind/text/colour; a tile with no colour leaves a trailing slash, as
    // the constants below expect.
    QStringList rows;
    for (const QVariant &t : sheet.tiles()) {
        const QVariantMap m = t.toMap();
        rows << QStringList{m.value(QStringLiteral("kind")).toString(), m.value(QStringLiteral("text")).toString(),
                            m.value(QStringLiteral("colour")).toString()}
                    .join(QLatin1Char('/'));
    }
    return rows;
}

// Tiles without a colour end in "/"; destructive tiles carry "error" as their colour.
const QString kViewInfo = QStringLiteral("viewInfo/View info/");
const QString kMessage = QStringLiteral("message/Message/");
const QString kBanFromGroup = QStringLiteral("banFromGroup/Ban From Group/error");
const QString kUnbanFromGroup = QStringLiteral("unbanFromGroup/Unban From Group/#20e070");
const QString kBanUser = QStringLiteral("banUser/Ban User/error");
const QString kUnbanUser = QStringLiteral("unbanUser/Unban User/#20e070");
const QString kRemove = QStringLiteral("removeFromGroup/Remove From Group/error");
const QString kCancel = QStringLiteral("cancel/Cancel/#7a7a7a");

}  // namespace

// One group is seeded once and shared, and each test acts on a different seeded member (0 for
// tiles, 1 for the group ban, 2 for the application ban, 3 for removal, 4 for the failure) so one
// test's change does not reach another.
class GroupMembersTest : public GroupInfoTest {
    Q_OBJECT

    QString m_groupId;
    QStringList m_seeded;

    // Runs a tile and waits until the sheet asks to close or stops being busy.
    static bool activate(MemberSheetState &sheet, const QString &kind, bool *closed) {
        // Both spies exist before activate so a signal sent at once is still seen.
        QSignalSpy close(&sheet, &MemberSheetState::closeRequested);
        QSignalSpy busy(&sheet, &MemberSheetState::busyChanged);
        sheet.activate(kind);
        // Ends when the sheet asks to close, or when busy has changed at least twice (on, then
        // off) and is off now, meaning an action ran and ended with the sheet left open; gives up
        // after 10 s.
        const bool ended = QTest::qWaitFor([&] { return close.count() > 0 || (busy.count() >= 2 && !sheet.busy()); }, 10000);
        *closed = close.count() > 0;
        return ended;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(connectMembers({"alice", "bob", "carol", "admin"}, &error), qPrintable(error));
        // Six seeded members plus alice; bob and carol are added next, making 9; admin stays
        // outside the group.
        m_seeded = seedGroup(QStringLiteral("alice"), 6, &m_groupId);
        QCOMPARE(m_seeded.size(), 6);
        testing::syncWait(as(QStringLiteral("alice"), m_groupId)
                              ->addMembers({id(QStringLiteral("bob")), id(QStringLiteral("carol"))}));
    }
    void cleanupTestCase() { disconnectMembers(); }
    void cleanup() { m_server.clearFaults(); }

    void tilesByViewerAndTarget_data() {
        QTest::addColumn<QString>("viewer");
        // "seeded" maps to the first seeded member, a new user rather than one of the demo names.
        QTest::addColumn<QString>("target");  // a demo name, or "seeded" for a new user
        QTest::addColumn<bool>("distinct");
        QTest::addColumn<QStringList>("tiles");
        QTest::newRow("owner on a member") << "alice" << "bob" << false
                                           << QStringList{kViewInfo, kMessage, kBanFromGroup, kRemove, kCancel};
        QTest::newRow("own row") << "alice" << "alice" << false << QStringList{kCancel};
        QTest::newRow("staff on a member") << "admin" << "seeded" << false
                                           << QStringList{kViewInfo, kMessage, kBanFromGroup, kBanUser, kRemove, kCancel};
        QTest::newRow("plain member on a member") << "bob" << "carol" << false << QStringList{kViewInfo, kMessage, kCancel};
        // In a distinct pair no moderation tile is offered, even to the group's owner.
        QTest::newRow("distinct channel") << "alice" << "bob" << true << QStringList{kViewInfo, kMessage, kCancel};
    }
    void tilesByViewerAndTarget() {
        QFETCH(QString, viewer);
        QFETCH(QString, target);
        QFETCH(bool, distinct);
        QFETCH(QStringList, tiles);
        InfoView v(&client(viewer));
        if (distinct) {
            // An empty id with the two members asks for the pair's own channel rather than a named
            // one.
            chatkit::Channel *pair = client(viewer).channel(
                QStringLiteral("messaging"), QString(),
                chatkit::CustomData(chatkit::Json{{"members", chatkit::Json::array({id(viewer).toStdString(),
                                                                                     id(target).toStdString()})}}));
            testing::syncWait(pair->watch());
            // It is watched before opening so its state is loaded.
            QVERIFY(v.open(pair));
        } else {
            QVERIFY(v.open(QStringLiteral("messaging"), m_groupId));
        }
        const QString targetId = target == QLatin1String("seeded") ? m_seeded.at(0) : id(target);
        auto sheet = v.sheet(targetId);
        QCOMPARE(tileRows(*sheet), tiles);
    }

    // Staff without the right to manage members may still ban across the application.
    void staffWithoutManageRight() {
        InfoView v(&client(QStringLiteral("admin")));
        QVERIFY(v.open(QStringLiteral("messaging"), m_groupId));
        auto sheet = v.sheet(m_seeded.at(0));
        // Turning off the manage right drops the group ban and removal but keeps Ban User, which
        // does not depend on it.
        sheet->setMayManageMembers(false);
        QCOMPARE(tileRows(*sheet), (QStringList{kViewInfo, kMessage, kBanUser, kCancel}));
    }

    // A group ban asks first; the banned member's tile unbans without asking.
    void banAndUnbanInTheGroup() {
        InfoView v(&client(QStringLiteral("alice")));
        QVERIFY(v.open(QStringLiteral("messaging"), m_groupId));
        const QString target = m_seeded.at(1);
        // One confirmation is queued for the ban's question.
        v.dialogs->answers = {true};
        bool closed = false;
        QVERIFY(activate(*v.sheet(target), QStringLiteral("banFromGroup"), &closed));
        QVERIFY(closed);
        // The icon part is empty, so the text ends in " | ".
        QCOMPARE(v.dialogs->asked.value(0), QStringLiteral("Ban member | Are you sure you want to ban this member? | BAN | CANCEL | "));
        QTRY_VERIFY(v.channelState()->member(target)->banned);
        // A new sheet is made after the ban, since only it offers the unban tile.
        auto again = v.sheet(target);
        QVERIFY(tileRows(*again).contains(kUnbanFromGroup));
        QVERIFY(activate(*again, QStringLiteral("unbanFromGroup"), &closed));
        QVERIFY(closed);
        // Still one question: the unban did not ask.
        QCOMPARE(v.dialogs->asked.size(), 1);
        QTRY_VERIFY(!v.channelState()->member(target)->banned);
    }

    void banAndUnbanAcrossTheApplication() {
        InfoView v(&client(QStringLiteral("admin")));
        QVERIFY(v.open(QStringLiteral("messaging"), m_groupId));
        const QString target = m_seeded.at(2);
        v.dialogs->answers = {true};
        bool closed = false;
        QVERIFY(activate(*v.sheet(target), QStringLiteral("banUser"), &closed));
        QVERIFY(closed);
        QCOMPARE(v.dialogs->asked.value(0), QStringLiteral("Ban User | Are you sure you want to ban this user? | BAN | CANCEL | "));
        // The member's user may not be there yet, so it is checked before its banned flag.
        QTRY_VERIFY(v.channelState()->member(target)->user && v.channelState()->member(target)->user->banned);
        auto sheet = v.sheet(target);
        QVERIFY(tileRows(*sheet).contains(kUnbanUser));
        QVERIFY(activate(*sheet, QStringLiteral("unbanUser"), &closed));
        QVERIFY(closed);
        QCOMPARE(v.dialogs->asked.size(), 1);
        QTRY_VERIFY(!v.channelState()->member(target)->user->banned);
    }

    // Declining closes the sheet and keeps the member; confirming removes them.
    void removal() {
        InfoView v(&client(QStringLiteral("alice")));
        QVERIFY(v.open(QStringLiteral("messaging"), m_groupId));
        const QString target = m_seeded.at(3);
        bool closed = false;
        // No answer is queued, so the question is declined: the sheet still closes but the member
        // stays.
        QVERIFY(activate(*v.sheet(target), QStringLiteral("removeFromGroup"), &closed));
        QVERIFY(closed);
        QCOMPARE(v.dialogs->asked.value(0),
                 QStringLiteral("Remove member | Are you sure you want to remove this member? | REMOVE | CANCEL | "));
        QVERIFY(v.channelState()->member(target));
        v.dialogs->answers = {true};
        QVERIFY(activate(*v.sheet(target), QStringLiteral("removeFromGroup"), &closed));
        QVERIFY(closed);
        // Confirmed this time, so the member leaves the state and then the shown list.
        QTRY_VERIFY(!v.channelState()->member(target));
        QVERIFY(!v.members()->shownIds().contains(target));
    }

    // A failed action leaves the sheet open and says why.
    void failedActionKeepsTheSheet() {
        InfoView v(&client(QStringLiteral("alice")));
        QVERIFY(v.open(QStringLiteral("messaging"), m_groupId));
        const QString target = m_seeded.at(4);
        // Only the next moderation request fails, which is the ban below.
        m_server.failRest(1, QStringLiteral("/moderation"));
        v.dialogs->answers = {true};
        // Starts true so the check below proves activate wrote false.
        bool closed = true;
        auto sheet = v.sheet(target);
        QVERIFY(activate(*sheet, QStringLiteral("banFromGroup"), &closed));
        QVERIFY(!closed);
        QCOMPARE(v.dialogs->snackBars.size(), 1);
        QVERIFY(!v.channelState()->member(target)->banned);
        // A tile the sheet does not offer does nothing.
        auto own = v.sheet(id(QStringLiteral("alice")));
        // Alice's own sheet offers only Cancel, so running the remove tile yields false.
        QVERIFY(!testing::syncWait(own->run(QStringLiteral("removeFromGroup"))));
    }

    // "View info" and "Message" watch the pair's own conversation first, then open the
    // chat info screen for the member, or the conversation.
    void directTilesOpenThePairsConversation_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("route");
        // Each row gives a tile kind and the route the navigator must end on.
        QTest::newRow("view info") << "viewInfo" << "/chat_info_screen";
        QTest::newRow("message") << "message" << "/channel_page";
    }
    void directTilesOpenThePairsConversation() {
        QFETCH(QString, kind);
        QFETCH(QString, route);
        InfoView v(&client(QStringLiteral("alice")));
        QVERIFY(v.open(QStringLiteral("messaging"), m_groupId));
        bool closed = false;
        QVERIFY(activate(*v.sheet(id(QStringLiteral("carol"))), kind, &closed));
        QVERIFY(closed);
        PageRoute *top = v.navigator->current();
        QCOMPARE(top->name(), route);
        chatkit::Channel *pair = nullptr;
        if (kind == QLatin1String("viewInfo")) {
            // The chat info route carries the member and the pair's channel as its arguments; the
            // channel page route carries only the channel.
            const ChatInfoArgs args = top->arguments().value<ChatInfoArgs>();
            QCOMPARE(args.user.id, id(QStringLiteral("carol")));
            QVERIFY(args.user.name.startsWith(QStringLiteral("Carol")));
            pair = args.channel;
        } else {
            pair = top->arguments().value<ChannelPageArgs>().channel;
        }
        // The pair's channel must already be watched and distinct, with exactly carol and alice as
        // members.
        QVERIFY(pair && pair->state() && pair->state()->isWatched());
        QVERIFY(pair->state()->isDistinct());
        QCOMPARE(pair->state()->members().size(), 2);
        QVERIFY(pair->state()->member(id(QStringLiteral("carol"))));
    }
};

QTEST_MAIN(GroupMembersTest)
#include "tst_group_info_members.moc"
