// The add-member dialog against the devserver, on a group of 150: it leaves out every
// member (not only the first page the channel came with) and the viewer, searches by
// name after the pause, and after an add clears the field and leaves the new member out.

#include "group_info_fixture.h"

#include "chatkit/client/chat_client.h"

#include <QSet>
#include <QTest>

class AddMemberTest : public GroupInfoTest {
    Q_OBJECT

    QString m_groupId;
    QStringList m_seeded;
    QStringList m_strangers;  // users in no group of alice's

    // Every user the dialog offers, page after page.
    static QStringList offered(AddMemberState &add) {
        chatkit::UserListController *users = add.users();
        if (!users || !QTest::qWaitFor([&] { return users->isLoaded(); }, 10000))
            return {QStringLiteral("<not loaded>")};
        while (users->hasMore()) {
            const int before = users->rowCount();
            testing::syncWait(users->loadMore());
            if (users->rowCount() == before)
                break;
        }
        QStringList ids;
        for (const chatkit::UserPtr &u : users->users())
            ids << u->id;
        return ids;
    }
    QSet<QString> memberIds(const InfoView &v) const {
        QSet<QString> ids;
        for (const chatkit::Member &m : v.channelState()->members())
            ids << m.id();
        return ids;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(connectMembers({"alice", "bob", "admin"}, &error), qPrintable(error));
        m_seeded = seedGroup(QStringLiteral("alice"), 149, &m_groupId);
        QCOMPARE(m_seeded.size(), 149);
        // Users who are no members, named like the members.
        QString otherId;
        m_strangers = seedGroup(QStringLiteral("bob"), 12, &otherId);
        QCOMPARE(m_strangers.size(), 12);
    }
    void cleanupTestCase() { disconnectMembers(); }

    void filterShape() {
        const chatkit::Json without = AddMemberState::filter(QString(), {QStringLiteral("me"), QStringLiteral("m1")});
        QCOMPARE(QString::fromStdString(without.dump()), QStringLiteral(R"({"$and":[{"id":{"$nin":["me","m1"]}}]})"));
        const chatkit::Json with = AddMemberState::filter(QStringLiteral("an"), {QStringLiteral("me")});
        QCOMPARE(QString::fromStdString(with.dump()),
                 QStringLiteral(R"({"$and":[{"$or":[{"username":{"$autocomplete":"an"}},{"name":{"$autocomplete":"an"}}]},)"
                                R"({"id":{"$nin":["me"]}}]})"));
    }

    void neverOffersAMember() {
        InfoView v(&client(QStringLiteral("alice")));
        GroupInfoScreenState *info = v.open(QStringLiteral("messaging"), m_groupId);
        QVERIFY(info);
        // The channel came with its first 100 members only.
        QCOMPARE(v.channelState()->members().size(), 100);
        AddMemberState *add = info->addMember();
        add->open();
        QTRY_VERIFY_WITH_TIMEOUT(!add->preparing() && add->users() && add->users()->isLoaded(), 20000);
        QCOMPARE(v.channelState()->members().size(), 150);
        const QSet<QString> members = memberIds(v);
        QStringList shown = offered(*add);
        QVERIFY(!shown.isEmpty());
        for (const QString &userId : std::as_const(shown))
            QVERIFY2(!members.contains(userId), qPrintable(userId));
        QVERIFY(shown.contains(id(QStringLiteral("bob"))));

        // A search, after the pause: same names as members, none of them offered.
        QSignalSpy reloaded(add->users(), &QAbstractItemModel::modelReset);
        add->setFieldText(QStringLiteral("Hana"));
        QCOMPARE(add->query(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(add->query(), QStringLiteral("Hana"), 5000);
        QTRY_VERIFY(reloaded.count() == 1 && add->users()->isLoaded());
        shown = offered(*add);
        QVERIFY(!shown.isEmpty());
        for (const QString &userId : std::as_const(shown)) {
            QVERIFY2(!members.contains(userId), qPrintable(userId));
            QVERIFY(add->users()->users().at(shown.indexOf(userId))->name.contains(QStringLiteral("Hana")));
        }

        // Adding clears the field, closes, and the added user is never offered again.
        const QString picked = shown.first();
        QSignalSpy closed(add, &AddMemberState::closeRequested);
        add->pick(0);
        QCOMPARE(add->fieldText(), QString());
        QVERIFY(closed.wait(10000));
        QVERIFY(v.channelState()->member(picked));
        QTRY_VERIFY(add->query().isEmpty() && reloaded.count() == 2);
        shown = offered(*add);
        QVERIFY(!shown.contains(picked));
        QVERIFY(!shown.contains(id(QStringLiteral("alice"))));
    }

    // Somebody added by another member while the dialog is open leaves the list.
    void memberAddedElsewhereLeavesTheList() {
        InfoView v(&client(QStringLiteral("alice")));
        GroupInfoScreenState *info = v.open(QStringLiteral("messaging"), m_groupId);
        QVERIFY(info);
        AddMemberState *add = info->addMember();
        add->open();
        QTRY_VERIFY_WITH_TIMEOUT(!add->preparing() && add->users() && add->users()->isLoaded(), 20000);
        const QString stranger = m_strangers.at(0);
        QVERIFY(offered(*add).contains(stranger));
        QSignalSpy reloaded(add->users(), &QAbstractItemModel::modelReset);
        testing::syncWait(as(QStringLiteral("admin"), m_groupId)->addMembers({stranger}));
        QTRY_VERIFY(v.channelState()->member(stranger));
        QTRY_VERIFY(reloaded.count() > 0 && add->users()->isLoaded());
        QVERIFY(!offered(*add).contains(stranger));
    }

    // A refused add keeps the dialog open and says why.
    void refusedAddKeepsTheDialog() {
        InfoView v(&client(QStringLiteral("alice")));
        GroupInfoScreenState *info = v.open(QStringLiteral("messaging"), m_groupId);
        QVERIFY(info);
        AddMemberState *add = info->addMember();
        add->open();
        QTRY_VERIFY_WITH_TIMEOUT(!add->preparing() && add->users() && add->users()->isLoaded(), 20000);
        QVERIFY(add->users()->rowCount() > 0);
        m_server.failRest(1, QStringLiteral("/channels/messaging/") + m_groupId);
        QSignalSpy closed(add, &AddMemberState::closeRequested);
        QVERIFY(!testing::syncWait(add->add(add->users()->userAt(0)->id)));
        QCOMPARE(closed.count(), 0);
        QCOMPARE(v.dialogs->snackBars.size(), 1);
        m_server.clearFaults();
    }
};

QTEST_MAIN(AddMemberTest)
#include "tst_group_info_add_member.moc"
