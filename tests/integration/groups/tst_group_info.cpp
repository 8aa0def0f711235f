// The group info screen's state against the devserver: the viewer's rights by role and
// kind of channel, the member list (collapsed at 7, staff only for plain members, the
// search), the full load of every member page (its requests, a failed page and the
// retry, a search typed during it), and leaving.

#include "group_info_fixture.h"

#include "channel_mute_state.h"

#include "chatkit/client/chat_client.h"

#include <QTest>

// Every test function gets a fresh InfoView but shares the users connected once in initTestCase,
// and cleanup clears any fault injected with failRest so one left unused cannot fail a request in
// the next test.
class GroupInfoScreenTest : public GroupInfoTest {
    Q_OBJECT

    // The offsets of the member pages asked for since the log was cleared.
    QList<int> pageOffsets() {
        QList<int> offsets;
        for (const auto &request : server().loggedRequests(QStringLiteral("/members"))) {
            // The third argument turns off exceptions, so a missing or malformed payload parses to
            // a discarded value; it is not an object and the row below records -1 for it.
            const auto payload = nlohmann::ordered_json::parse(request["query"].value("payload", std::string()), nullptr, false);
            // Every page asks for 100; the offset is left out for the first.
            const bool hundred = payload.is_object() && payload.value("limit", 0) == 100;
            // A missing offset reads as 0, so the first page shows as 0 in the expected lists; any
            // request not asking 100 records -1, which can never match an expected offset and so
            // fails the comparison instead of being skipped.
            offsets << (hundred ? payload.value("offset", 0) : -1);
        }
        return offsets;
    }

private slots:
    // Every viewer named in the data tables below must be in this list, since client(name) and
    // id(name) only know these users; on failure error carries the reason into the test log.
    void initTestCase() {
        QString error;
        QVERIFY2(connectMembers({"alice", "bob", "admin", "support"}, &error), qPrintable(error));
    }
    void cleanupTestCase() { disconnectMembers(); }
    // Runs after every test function, so a failRest that a test did not use up cannot fail an
    // unrelated request later.
    void cleanup() { m_server.clearFaults(); }

    // Columns: who opens the screen, whether the channel is a customer-service channel, and the
    // rights expected; for example a staff viewer in a help channel may manage and update and sees
    // the list, but not the group settings.
    void rightsByRoleAndKind_data() {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<bool>("customerService");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("memberList");
        QTest::addColumn<bool>("settings");
        QTest::newRow("group owner") << "alice" << false << true << true << true << true;
        QTest::newRow("plain group member") << "bob" << false << false << false << true << false;
        QTest::newRow("staff in a group") << "admin" << false << true << true << true << true;
        QTest::newRow("customer in own help channel") << "bob" << true << false << false << false << false;
        QTest::newRow("staff in a help channel") << "support" << true << true << true << true << false;
    }
    void rightsByRoleAndKind() {
        QFETCH(QString, viewer);
        QFETCH(bool, customerService);
        QFETCH(bool, manage);
        QFETCH(bool, update);
        QFETCH(bool, memberList);
        QFETCH(bool, settings);
        chatkit::Channel *channel = nullptr;
        // The help channel is created by bob with bob as its only member, under an id built from
        // the prefix and his id; the row expects no rights even though he created it.
        if (customerService) {
            // The customer's own channel: its creator, yet no staff.
            channel = client(QStringLiteral("bob")).channel(
                QStringLiteral("messaging"), QStringLiteral("customer_service-") + id(QStringLiteral("bob")),
                chatkit::CustomData(chatkit::Json{{"members", chatkit::Json::array({id(QStringLiteral("bob")).toStdString()})}}));
            testing::syncWait(channel->watch());
        } else {
            // A plain group created by alice with bob; admin is not among its members yet is
            // expected to get the owner's rights.
            channel = watchedChannel(client(QStringLiteral("alice")), QStringLiteral("rights"),
                                     {id(QStringLiteral("alice")), id(QStringLiteral("bob"))});
        }
        InfoView v(&client(viewer));
        GroupInfoScreenState *info = v.open(channel);
        // Stops the row before the null state is used.
        QVERIFY(info);
        QCOMPARE(info->mayManageMembers(), manage);
        QCOMPARE(info->mayUpdateChannel(), update);
        QCOMPARE(info->showsMemberList(), memberList);
        QCOMPARE(info->showsGroupSettings(), settings);
        // The add button follows the manage right exactly, so it shares the manage column.
        QCOMPARE(info->showsAddButton(), manage);
        // Losing the capability takes the right away at once.
        if (manage) {
            QSignalSpy changed(info, &GroupInfoScreenState::rightsChanged);
            // The list is edited in place first and the state told afterwards; the test expects
            // exactly one rightsChanged from that notification.
            v.channelState()->ownCapabilities().removeAll(QStringLiteral("update-channel-members"));
            v.channelState()->ownCapabilitiesEdited();
            QCOMPARE(changed.count(), 1);
            QVERIFY(!info->mayManageMembers());
            QVERIFY(!info->showsAddButton());
        }
    }

    // seeded excludes the owner, so the group has seeded + 1 members; at 7 or more only 6 rows
    // show and the more row counts the rest, e.g. 20 members give 20 - 6 = 14 more.
    void collapsesAtSevenAndCounts_data() {
        QTest::addColumn<int>("seeded");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("more");
        QTest::addColumn<QString>("moreText");
        QTest::newRow("6 members: all, no more row") << 5 << 6 << false << QString();
        QTest::newRow("7 members: 6 and one more") << 6 << 6 << true << QStringLiteral("1 more");
        QTest::newRow("20 members: 6 and 14 more") << 19 << 6 << true << QStringLiteral("14 more");
    }
    void collapsesAtSevenAndCounts() {
        QFETCH(int, seeded);
        QFETCH(int, rows);
        QFETCH(bool, more);
        QFETCH(QString, moreText);
        QString channelId;
        // The seeded ids do not include alice, the owner.
        const QStringList ids = seedGroup(QStringLiteral("alice"), seeded, &channelId);
        QCOMPARE(ids.size(), seeded);
        InfoView v(&client(QStringLiteral("alice")));
        QVERIFY(v.open(QStringLiteral("messaging"), channelId));
        MemberListModel *list = v.members();
        QCOMPARE(list->rowCount(), rows);
        // The owner leads.
        QCOMPARE(list->userIdAt(0), id(QStringLiteral("alice")));
        QCOMPARE(list->data(list->index(0), MemberListModel::RoleLabelRole).toString(), QStringLiteral("Owner"));
        QCOMPARE(list->moreVisible(), more);
        if (more) {
            QCOMPARE(list->moreText(), moreText);
            // The switch to the full list is waited for with QTRY rather than checked at once;
            // afterwards every member, owner included, has a row.
            v.state->showMore();
            QTRY_VERIFY(list->showAll());
            QCOMPARE(list->rowCount(), seeded + 1);
            QVERIFY(!list->moreVisible());
        }
    }

    // A plain member sees the staff only, no number on the more row, and no search.
    void plainMemberSeesStaffOnly() {
        QString channelId;
        // 8 seeded members plus alice; bob and admin are added next, making 11.
        seedGroup(QStringLiteral("alice"), 8, &channelId);
        chatkit::Channel *owned = as(QStringLiteral("alice"), channelId);
        testing::syncWait(owned->addMembers({id(QStringLiteral("bob")), id(QStringLiteral("admin"))}));
        InfoView v(&client(QStringLiteral("bob")));
        QVERIFY(v.open(QStringLiteral("messaging"), channelId));
        MemberListModel *list = v.members();
        // Of the 11 members only the owner and the staff user are shown, owner first.
        QCOMPARE(list->shownIds(), (QStringList{id(QStringLiteral("alice")), id(QStringLiteral("admin"))}));
        QCOMPARE(list->data(list->index(1), MemberListModel::RoleLabelRole).toString(), QStringLiteral("Admin"));
        QVERIFY(list->moreVisible());
        // The more row still shows, but with no count before the word.
        QCOMPARE(list->moreText(), QStringLiteral(" more"));
        // Plain members see names without emails.
        QVERIFY(!list->data(list->index(1), MemberListModel::TitleRole).toString().contains(QLatin1Char('<')));
    }

    // 250 members come in pages of 100, 100 and 50; exactly 200 take a third, empty, page.
    // The state gets them in one change.
    void loadsEveryPage_data() {
        // members counts the owner too, so seedGroup is given members - 1.
        QTest::addColumn<int>("members");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("250") << 250 << QList<int>{0, 100, 200};
        QTest::newRow("200") << 200 << QList<int>{0, 100, 200};
    }
    void loadsEveryPage() {
        QFETCH(int, members);
        QFETCH(QList<int>, offsets);
        QString channelId;
        seedGroup(QStringLiteral("alice"), members - 1, &channelId);
        InfoView v(&client(QStringLiteral("alice")));
        GroupInfoScreenState *info = v.open(QStringLiteral("messaging"), channelId);
        QVERIFY(info);
        // Opening holds only the first 100 members, whatever the group size.
        QCOMPARE(v.channelState()->members().size(), 100);
        // Cleared after opening so that pageOffsets and memberPageRequests count only what the
        // full load asks for.
        server().clearRequestLog();
        // Both spies are made before showMore so the first change and the loading flag turning on
        // are not missed.
        QSignalSpy changes(v.channelState(), &chatkit::ChannelState::membersChanged);
        QSignalSpy loading(info, &GroupInfoScreenState::membersLoadingChanged);
        info->showMore();
        // The loading flag and the more row's text change at once, before any page has come back.
        QVERIFY(info->membersLoading());
        QCOMPARE(v.members()->moreText(), QStringLiteral("Loading..."));
        // The long timeout covers up to three page requests in a row.
        QTRY_VERIFY_WITH_TIMEOUT(v.members()->showAll(), 20000);
        QCOMPARE(pageOffsets(), offsets);
        // One membersChanged for all pages, and two loading changes: on at the start and off at
        // the end.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(loading.count(), 2);
        QCOMPARE(v.channelState()->members().size(), members);
        QCOMPARE(v.members()->rowCount(), members);
        // Everything held: another load asks nothing.
        testing::syncWait(info->loadAllChannelMember());
        QCOMPARE(memberPageRequests(), offsets.size());
    }

    // A failed page ends the load with a report; the more row retries.
    void failedPageThenRetry() {
        QString channelId;
        // 150 members, of which the first 100 come with the channel.
        seedGroup(QStringLiteral("alice"), 149, &channelId);
        InfoView v(&client(QStringLiteral("alice")));
        GroupInfoScreenState *info = v.open(QStringLiteral("messaging"), channelId);
        QVERIFY(info);
        // Fails only the next /members request, so the load started below fails and the retry goes
        // through.
        m_server.failRest(1, QStringLiteral("/members"));
        QSignalSpy ended(info, &GroupInfoScreenState::membersLoaded);
        info->showMore();
        QVERIFY(ended.wait(10000));
        // The first argument of membersLoaded is false for a failed load.
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QVERIFY(!info->membersLoading());
        QCOMPARE(v.dialogs->snackBars.size(), 1);
        // Nothing from the failed load is kept: still the first 100.
        QCOMPARE(v.channelState()->members().size(), 100);
        QVERIFY(!v.members()->showAll());
        // The count is 150 - 6 = 144, from the group's size rather than the 100 members held.
        QCOMPARE(v.members()->moreText(), QStringLiteral("144 more"));
        info->showMore();
        QTRY_VERIFY_WITH_TIMEOUT(v.members()->showAll(), 10000);
        QCOMPARE(v.members()->rowCount(), 150);
    }

    // The search filters by name or email, at once, on what is loaded; the full load
    // then widens it.
    void searchByNameOrEmail() {
        QString channelId;
        // 121 members in all; only 100 are held when the search begins.
        const QStringList ids = seedGroup(QStringLiteral("alice"), 120, &channelId);
        InfoView v(&client(QStringLiteral("alice")));
        GroupInfoScreenState *info = v.open(QStringLiteral("messaging"), channelId);
        QVERIFY(info);
        QSignalSpy ended(info, &GroupInfoScreenState::membersLoaded);
        // Typing with only part of the members held starts the full load, whose end is awaited
        // below; the upper-case text still matches names written "Hana".
        info->searchFieldEdited(QStringLiteral("HANA"));
        QCOMPARE(info->searchText(), QStringLiteral("HANA"));
        QVERIFY(ended.wait(10000));
        // Seeded names cycle through ten first names: "Hana" is every tenth from the 8th.
        QStringList hanas;
        // n = 7, 17, ..., 117 gives 12 ids; the later ones only match once every page is in, which
        // is how the widening is checked.
        for (int n = 7; n < 120; n += 10)
            hanas << ids.at(n);
        QStringList shown = v.members()->shownIds();
        // Both lists are sorted, so only which members match is compared, not their order.
        shown.sort();
        hanas.sort();
        QCOMPARE(shown, hanas);
        QVERIFY(!v.members()->moreVisible());
        // An email part (member 112's only).
        info->searchFieldEdited(channelId + QStringLiteral(".112@"));
        QCOMPARE(v.members()->shownIds(), QStringList{ids.at(112)});
        info->searchFieldEdited(QString());
        // Clearing the search goes back to the collapsed 6 rows even though all members are now
        // held.
        QCOMPARE(v.members()->rowCount(), 6);
    }

    // Text typed while the load runs is applied when it ends.
    void searchDuringLoadAppliedAfter() {
        QString channelId;
        // 231 members, so the load takes pages at 0, 100 and 200.
        const QStringList ids = seedGroup(QStringLiteral("alice"), 230, &channelId);
        InfoView v(&client(QStringLiteral("alice")));
        GroupInfoScreenState *info = v.open(QStringLiteral("messaging"), channelId);
        QVERIFY(info);
        QSignalSpy ended(info, &GroupInfoScreenState::membersLoaded);
        // The first text starts the load and is the one applied while it runs.
        info->searchFieldEdited(QStringLiteral("a"));
        QVERIFY(info->membersLoading());
        info->searchFieldEdited(QStringLiteral("an"));
        info->searchFieldEdited(channelId + QStringLiteral(".215@"));
        // Texts typed during the load leave searchText as it was.
        QCOMPARE(info->searchText(), QStringLiteral("a"));
        QVERIFY(ended.wait(10000));
        // At the end the last text wins; the "an" typed in between is never applied.
        QCOMPARE(info->searchText(), channelId + QStringLiteral(".215@"));
        // Member 215 came with the last page.
        QCOMPARE(v.members()->shownIds(), QStringList{ids.at(215)});
    }

    void bannedMemberShowsBanned() {
        QString channelId;
        // Three seeded plus the owner: 4 members, so no row is collapsed away.
        const QStringList ids = seedGroup(QStringLiteral("alice"), 3, &channelId);
        InfoView v(&client(QStringLiteral("alice")));
        QVERIFY(v.open(QStringLiteral("messaging"), channelId));
        const int row = v.members()->shownIds().indexOf(ids.at(1));
        // Row 0 is the owner, so a seeded member sits after it.
        QVERIFY(row > 0);
        QVERIFY(!v.members()->data(v.members()->index(row), MemberListModel::BannedRole).toBool());
        testing::syncWait(v.state->channel()->banMember(ids.at(1)));
        // The same row index is read again after the ban, so the ban must not reorder the list;
        // QTRY waits for the change to reach the model.
        QTRY_VERIFY(v.members()->data(v.members()->index(row), MemberListModel::BannedRole).toBool());
    }

    // The switch shows a change at once; a failed change goes back to the service's value
    // and says why.
    void muteAndAFailedUnmute() {
        // Created by alice with bob; bob views it, so the mute belongs to him.
        chatkit::Channel *channel = watchedChannel(client(QStringLiteral("alice")), QStringLiteral("mute"),
                                                   {id(QStringLiteral("alice")), id(QStringLiteral("bob"))});
        InfoView v(&client(QStringLiteral("bob")));
        GroupInfoScreenState *info = v.open(channel);
        QVERIFY(info);
        ChannelMuteState *mute = info->mute();
        QVERIFY(mute);
        // The mute state is only known after the service answers.
        QTRY_VERIFY(mute->known());
        QVERIFY(!mute->muted());
        mute->setMuted(true);
        // The switch shows the new value straight away, before the service confirms.
        QVERIFY(mute->muted());
        QTRY_VERIFY(v.channelState()->isMuted());
        QTRY_VERIFY(!mute->busy());

        // Only the next unmute request fails.
        m_server.failRest(1, QStringLiteral("/moderation/unmute"));
        mute->setMuted(false);
        // Again the switch moves at once; it goes back to muted only once the failed request has
        // ended.
        QVERIFY(!mute->muted());
        QTRY_VERIFY(!mute->busy());
        QVERIFY(mute->muted());
        QVERIFY(v.channelState()->isMuted());
        QCOMPARE(v.dialogs->snackBars.size(), 1);
    }

    // Leaving asks first (with its icon), removes the viewer, then shows the list again;
    // a refusal keeps the screen and says why.
    void leave() {
        // A plain group, not a distinct one, as the next check requires.
        chatkit::Channel *channel = watchedChannel(client(QStringLiteral("alice")), QStringLiteral("leave"),
                                                   {id(QStringLiteral("alice")), id(QStringLiteral("bob"))});
        InfoView v(&client(QStringLiteral("bob")));
        GroupInfoScreenState *info = v.open(channel);
        QVERIFY(info);
        QVERIFY(info->distinctNot());
        // No answer is queued, so the confirmation is declined: leave yields false and the screen
        // stays.
        QVERIFY(!testing::syncWait(info->leave()));
        // The question is logged as title, text, confirm label, cancel label and icon joined by "
        // | ".
        QCOMPARE(v.dialogs->asked, QStringList{QStringLiteral(
                                       "Leave conversation | Are you sure you want to leave this conversation? | LEAVE | "
                                       "CANCEL | person_remove")});
        QCOMPARE(v.navigator->current(), v.screen);

        // A fresh answer is queued for each try; the failed request to the channel's own path
        // makes this leave yield false with one report.
        v.dialogs->answers = {true};
        m_server.failRest(1, QStringLiteral("/channels/messaging/") + channel->id());
        QVERIFY(!testing::syncWait(info->leave()));
        QCOMPARE(v.dialogs->snackBars.size(), 1);
        QCOMPARE(v.navigator->current(), v.screen);

        v.dialogs->answers = {true};
        // On success the navigator is on the channel list before the removal reaches the local
        // state, hence the QTRY below.
        QVERIFY(testing::syncWait(info->leave()));
        QCOMPARE(v.navigator->current()->name(), QStringLiteral("/channel_list_page"));
        QTRY_VERIFY(!channel->state()->member(id(QStringLiteral("bob"))));
    }
};

QTEST_MAIN(GroupInfoScreenTest)
#include "tst_group_info.moc"
