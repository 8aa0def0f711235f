// The "Chats" and "Channels" tabs' state classes against the devserver: the
// customer-service channel's place, the debounced message search and its back action,
// opening results and rows, deleting with and without the capability, the help channel
// made on this device, paging past it, and which events each list takes in.

#include "lists_fixture.h"

#include "channel_list_page_state.h"
#include "channel_page_args.h"
#include "chat_info_args.h"
#include "channel_list_state.h"
#include "home_page_args.h"
#include "home_page_state.h"
#include "join_group_page_args.h"
#include "public_channel_list_state.h"

#include "util/channel_kinds.h"

#include <QSignalSpy>
#include <QSet>

using namespace chatkit;

namespace {
// Timeout in milliseconds for waits on the devserver's replies; it equals
// ListsFixture::kListLoadMs, while the waits that only cover the search pause use 2000 instead.
constexpr int kLoad = 20000;

// QCoro::waitFor never returns from a task that throws: note the throw instead.
QCoro::Task<bool> noting(QCoro::Task<bool> task, bool *threw) {
    // Awaiting inside the try lets an exception from the wrapped task land in the catch below; on
    // success the task's own bool is passed through unchanged.
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *threw = true;
        // False here reads as "not deleted" to the caller, which checks the flag separately to
        // tell a failed call from a declined one.
        co_return false;
    }
}

// Counts the rows isCustomerService accepts. A member's list must keep exactly one such row, while
// staff may have several; each pointer is dereferenced, so the list may hold no null rows.
int customerServiceRows(const ChannelListController &list) {
    int n = 0;
    for (Channel *c : list.channels())
        n += isCustomerService(*c) ? 1 : 0;
    return n;
}
}  // namespace

class ChannelListsTest : public QObject {
    Q_OBJECT
    ListsFixture f;

    // Search requests the devserver received, each as its "payload" text.
    QStringList searchPayloads() {
        // A request without a "payload" field adds an empty string rather than being skipped, so
        // it still counts toward the number of searches.
        QStringList out;
        for (const auto &request : f.h->server.loggedRequests(QStringLiteral("/search")))
            out << QString::fromStdString(request["query"].value("payload", std::string()));
        return out;
    }

private slots:
    // Each test function starts a fresh frame; start fills the error text, which QVERIFY2 prints
    // if starting fails.
    void init() {
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
    }
    // Drops this test's signed-in members and then the frame, so the next test starts without any
    // client, scope or navigator from this one.
    void cleanup() { f.stop(); }

    // One plain member and one customer-service account; the staff flag picks which branch of the
    // test runs.
    void chatsKeepCustomerServiceOnTopForMembersOnly_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("staff");
        QTest::newRow("member") << "alice" << false;
        QTest::newRow("customer service staff") << "support" << true;
    }
    void chatsKeepCustomerServiceOnTopForMembersOnly() {
        QFETCH(QString, username);
        QFETCH(bool, staff);
        SignedIn &me = f.signIn(username);
        ChannelListState state;
        // Fails the test if the first page is not in within kListLoadMs.
        QVERIFY(f.showLoaded(state, me.mainPage));

        if (staff) {
            // Staff see the service's order, customer-service channels wherever they fall.
            QueryChannelsOptions options;
            // Same page size, the member filter and an empty sort, so the list must show the
            // service's first page exactly as the service orders it.
            options.limit = ChannelListState::kPageSize;
            const auto direct = QCoro::waitFor(me.client->queryChannels(state.memberFilter(), Json::array(), options));
            QCOMPARE(cidsOf(state.channels()->channels()), cidsOf(direct));
            // At least two help channels and a non-help row on top show that staff get no pinning
            // and no dropping.
            QVERIFY(customerServiceRows(*state.channels()) >= 2);
            QVERIFY(!isCustomerService(*state.channels()->channelAt(0)));
            return;
        }
        // The member's own help channel, e.g. for a member with id 42 it is
        // "messaging:customer_service-42"; it must be pinned at row 0.
        const QString ownCs = QStringLiteral("messaging:customer_service-") + me.id();
        QCOMPARE(state.channels()->channelAt(0)->cid(), ownCs);
        QCOMPARE(customerServiceRows(*state.channels()), 1);

        // A second customer-service channel with newer activity comes in and is dropped.
        SignedIn &support = f.signIn(QStringLiteral("support"));
        // The id shares the customer_service- prefix of the member's own help channel; support
        // makes it and the message gives it newer activity than the first one.
        Channel *second = f.makeChannel(support, QStringLiteral("customer_service-") + me.id() + QStringLiteral("-second"),
                                        {me.id(), support.id()});
        f.send(second, QStringLiteral("a newer message in a second help channel"));
        // Waits until the new channel reached this member's client, so the reload below cannot
        // pass just because the channel was not there yet.
        QTRY_VERIFY_WITH_TIMEOUT(me.client->channelState(second->cid()), kLoad);
        // A fresh first page puts the dropping to the test on a queried page, not only on event
        // handling.
        QCoro::waitFor(state.channels()->doInitialLoad());
        // The first of them in the service's order stays, on top; the other goes.
        QVERIFY(isCustomerService(*state.channels()->channelAt(0)));
        QCOMPARE(customerServiceRows(*state.channels()), 1);
        // Kept because which of the two survives follows the service's order, not a fixed cid.
        const QString topCs = state.channels()->channelAt(0)->cid();

        // A new message elsewhere moves that channel up, but not above the help channel.
        SignedIn &bob = f.signIn(QStringLiteral("bob"));
        Channel *chat = f.makeChannel(bob, QStringLiteral("alice-bob-news"), {bob.id(), me.id()});
        f.send(chat, QStringLiteral("news for you"));
        // The bob chat rises by event to row 1, directly under the pinned help channel; QTRY waits
        // for the event.
        QTRY_COMPARE_WITH_TIMEOUT(state.channels()->indexOf(chat->cid()), 1, kLoad);
        QCOMPARE(state.channels()->channelAt(0)->cid(), topCs);
    }

    void searchIsDebouncedAndBackEndsIt() {
        SignedIn &me = f.signIn(QStringLiteral("alice"));
        ChannelListState state;
        QVERIFY(f.showLoaded(state, me.mainPage));
        // Cleared after the first load so only searches typed below are counted.
        f.h->server.clearRequestLog();

        state.setSearchText(QStringLiteral("pic"));
        // Both texts fall within one pause, so only the last one, "pick", may reach the service;
        // the single logged payload checks that.
        state.setSearchText(QStringLiteral("pick"));
        QVERIFY(!state.isSearching());  // nothing before the pause
        // The 2000 ms window lets the search pause pass; searching starts only after it.
        QTRY_VERIFY_WITH_TIMEOUT(state.isSearching(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(state.results()->isLoaded(), kLoad);
        const QStringList payloads = searchPayloads();
        QCOMPARE(payloads.size(), 1);
        // The text must be sent under both the "$autocomplete" and the "$q" keys of the payload.
        QVERIFY2(payloads.first().contains(QStringLiteral("\"$autocomplete\":\"pick\"")) &&
                     payloads.first().contains(QStringLiteral("\"$q\":\"pick\"")),
                 qPrintable(payloads.first()));
        QVERIFY(state.results()->count() > 0);
        // Every result must contain the searched text in any case, so a hit list from another
        // query would fail here.
        for (const SearchResult &r : state.results()->results())
            QVERIFY2(r.message.text().contains(QStringLiteral("pick"), Qt::CaseInsensitive), qPrintable(r.message.text()));

        // Clearing the text shows the list again once the pause has passed.
        state.setSearchText(QString());
        // Clearing the text is debounced too: the search stays on until the pause has passed.
        QVERIFY(state.isSearching());
        QTRY_VERIFY_WITH_TIMEOUT(!state.isSearching(), 2000);

        // Back while searching ends the search and stays; then it goes nowhere.
        state.setSearchText(QStringLiteral("hike"));
        QTRY_VERIFY_WITH_TIMEOUT(state.isSearching(), 2000);
        // True means the back press was taken by the search; depth 1 shows no route was popped.
        QVERIFY(me.mainPage->handleBack());
        QVERIFY(!state.isSearching());
        QCOMPARE(state.searchText(), QString());
        QCOMPARE(me.navigator->depth(), 1);
        // With no search left, back on the root list page is not handled, leaving it to whatever
        // hosts the page.
        QVERIFY(!me.mainPage->handleBack());
    }

    void homeBackAsksTheSearchFirst() {
        SignedIn &me = f.signIn(QStringLiteral("alice"));
        // The home route gets the member's client through its arguments; HomePageState then keeps
        // its own navigator, whose current route hosts the chat list.
        f.frame->navigator->pushNamed(QStringLiteral("/home"), QVariant::fromValue(HomePageArgs{me.client, nullptr, {}}));
        HomePageState home;
        home.setRoute(f.frame->navigator->current());
        ChannelListState state;
        QVERIFY(f.showLoaded(state, home.navigator()->current()));
        state.setSearchText(QStringLiteral("trail"));
        // Home's back first asks the list's search, which takes the press by clearing its text.
        QVERIFY(home.back());  // the text goes, the page stays
        QCOMPARE(state.searchText(), QString());
        // The home navigator still holds only the list page, so nothing was popped.
        QCOMPARE(home.navigator()->routeNames(), QStringList{"/channel_list_page"});
        QVERIFY(!home.back());
    }

    void failedSearchShowsNoEarlierRows() {
        SignedIn &me = f.signIn(QStringLiteral("alice"));
        ChannelListState state;
        QVERIFY(f.showLoaded(state, me.mainPage));
        state.setSearchText(QStringLiteral("book"));
        // A successful "book" search first fills the results, so there are earlier rows a failure
        // could leave behind.
        QTRY_VERIFY_WITH_TIMEOUT(state.results()->count() > 0, kLoad);

        // The call reports whether the failure could be set up; from here each /search call fails.
        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/search")));
        state.setSearchText(QStringLiteral("trail"));
        QTRY_COMPARE_WITH_TIMEOUT(state.results()->status(), PagedListModel::Status::Failed, kLoad);
        // Failed with zero rows: the "book" results are cleared, not kept under the new text.
        QCOMPARE(state.results()->count(), 0);
    }

    void resultInAnUnwatchedChannelOpensAfterTheWatch() {
        SignedIn &me = f.signIn(QStringLiteral("alice"));
        // The list fails, so no channel of the member is loaded.
        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/channels")));
        ChannelListState state;
        state.setRoute(me.mainPage);
        QTRY_COMPARE_WITH_TIMEOUT(state.channels()->status(), PagedListModel::Status::Failed, kLoad);
        state.setSearchText(QStringLiteral("reading schedule"));
        QTRY_VERIFY_WITH_TIMEOUT(state.results()->count() > 0, kLoad);
        const SearchResult result = *state.results()->resultAt(0);
        // Precondition: the result's channel has no state in the client before it is opened.
        QVERIFY(!me.client->channelState(result.message.cid));

        // Awaited, so the route is checked only after opening finished, which by the check below
        // includes giving the channel state.
        QCoro::waitFor(state.doOpenResult(0));
        QCOMPARE(me.navigator->routeNames(), QStringList({"/channel_list_page", "/channel_page"}));
        const auto args = me.navigator->current()->arguments().value<ChannelPageArgs>();
        QVERIFY(args.channel && args.channel->state());
        QCOMPARE(args.channel->cid(), result.message.cid);
        QVERIFY(args.message);
        QCOMPARE(args.message->id, result.message.id);
        // value_or turns a missing highlight into an empty string, so the compare fails instead of
        // reading an empty optional.
        QCOMPARE(args.highlightText.value_or(QString()), QStringLiteral("reading schedule"));
    }

    void rowTapOpensAWatchedChannel() {
        SignedIn &me = f.signIn(QStringLiteral("alice"));
        ChannelListState state;
        QVERIFY(f.showLoaded(state, me.mainPage));
        // Row 1 skips the member's help channel, which the first test shows pinned at row 0; the
        // list needs at least two rows.
        Channel *row = state.channels()->channelAt(1);
        state.openChannel(row);
        QCOMPARE(me.navigator->current()->name(), QStringLiteral("/channel_page"));
        Channel *opened = me.navigator->current()->arguments().value<ChannelPageArgs>().channel;
        QCOMPARE(opened->cid(), row->cid());
        // Opening pushes the page at once; the watch completes later, hence the QTRY.
        QTRY_VERIFY_WITH_TIMEOUT(opened->state() && opened->state()->isWatched(), kLoad);
    }

    void deleteNeedsTheCapabilityAndAConfirmation_data() {
        // The pane column is what actionPaneShare returns: 0.4 on the rows where the member made
        // the channel, 0.2 where she may not delete.
        QTest::addColumn<bool>("own");        // made by the member (owner: may delete)
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<double>("pane");
        QTest::newRow("allowed and confirmed") << true << true << false << true << 0.4;
        QTest::newRow("declined") << true << false << false << false << 0.4;
        QTest::newRow("service fails") << true << true << true << false << 0.4;
        // Confirm is true here, yet nothing is asked and nothing deleted, because the member lacks
        // the right.
        QTest::newRow("not allowed") << false << true << false << false << 0.2;
    }
    void deleteNeedsTheCapabilityAndAConfirmation() {
        QFETCH(bool, own);
        QFETCH(bool, confirm);
        QFETCH(bool, fail);
        QFETCH(bool, deleted);
        QFETCH(double, pane);
        SignedIn &me = f.signIn(QStringLiteral("alice"));
        SignedIn &bob = f.signIn(QStringLiteral("bob"));
        const QString id = QStringLiteral("to-delete");
        // own picks the creator; both members are in the channel either way.
        Channel *made = f.makeChannel(own ? me : bob, id, {me.id(), bob.id()});
        f.send(made, QStringLiteral("hello"));
        ChannelListState state;
        QVERIFY(f.showLoaded(state, me.mainPage));
        const QString cid = QStringLiteral("messaging:") + id;
        // indexOf gives -1 when the cid is absent; QTRY waits in case the channel arrives by event
        // after the first page.
        QTRY_VERIFY_WITH_TIMEOUT(state.channels()->indexOf(cid) >= 0, kLoad);
        Channel *channel = state.channels()->channelAt(state.channels()->indexOf(cid));
        QCOMPARE(state.actionPaneShare(channel), pane);

        // confirmAnswer scripts the dialog's reply, and asked records each question; clearing it
        // leaves only the delete prompt to compare.
        f.frame->dialogs->confirmAnswer = confirm;
        f.frame->dialogs->asked.clear();
        if (fail)
            QVERIFY(f.h->server.failChatCalls(QStringLiteral("/channels/messaging/to-delete")));
        QSignalSpy snack(f.frame->dialogs, &Dialogs::snackBarRequested);
        bool threw = false;
        // noting turns a thrown failure into false with threw set, since waitFor would not return
        // otherwise.
        const bool result = QCoro::waitFor(noting(state.doDeleteChannel(channel), &threw));
        QCOMPARE(threw, fail);  // the failure goes on to error reporting
        QCOMPARE(result, deleted);
        // The row leaves the list only when the delete succeeded.
        QCOMPARE(state.channels()->indexOf(cid) >= 0, !deleted);
        // The question joins title, text, confirm label and cancel label with " | "; without the
        // right no question is asked at all.
        QCOMPARE(f.frame->dialogs->asked,
                 own ? QStringList{"Delete Conversation | Are you sure you want to delete this conversation? | Delete | Cancel"}
                     : QStringList());
        QCOMPARE(snack.size(), fail ? 1 : 0);
        // Querying through bob's client checks the service itself: the channel is gone exactly
        // when deleted.
        const auto onService = QCoro::waitFor(bob.client->queryChannels(Json{{"cid", cid.toStdString()}}));
        QCOMPARE(onService.isEmpty(), deleted);
    }

    void joinChannelsSwitchesToTheChannelsTab() {
        SignedIn &me = f.signIn(QStringLiteral("alice"));
        ChannelListPageState page;
        page.setRoute(me.mainPage);
        ChannelListState state;
        // The list state is given the page state so joinChannels can change the page's tab.
        state.setPage(&page);
        state.setRoute(me.mainPage);
        QCOMPARE(page.currentTab(), ChannelListPageState::kChats);
        state.joinChannels();
        QCOMPARE(page.currentTab(), ChannelListPageState::kChannels);
    }

    void viewInfoOpensTheRightScreen() {
        SignedIn &me = f.signIn(QStringLiteral("alice"));
        SignedIn &bob = f.signIn(QStringLiteral("bob"));
        ChannelListState state;
        QVERIFY(f.showLoaded(state, me.mainPage));
        // A distinct one-to-one chat (id from its members) and a named group.
        Channel *direct = me.client->channel(QStringLiteral("messaging"), QString(),
                                             CustomData(Json{{"members", {me.id().toStdString(), bob.id().toStdString()}}}));
        // Watched before viewInfo so the channel has state carrying its members.
        QCoro::waitFor(direct->watch());
        state.viewInfo(direct);
        QCOMPARE(me.navigator->current()->name(), QStringLiteral("/chat_info_screen"));
        const ChatInfoArgs info = me.navigator->current()->arguments().value<ChatInfoArgs>();
        // For a one-to-one chat the info names the other member, bob, not the signed-in one.
        QCOMPARE(info.user.id, bob.id());
        QCOMPARE(info.channel, direct);
        // Back to the list page before the second case.
        me.navigator->pop();
        // Two members again, but the custom "name" makes viewInfo pick the group screen.
        Channel *group = f.makeChannel(me, QStringLiteral("two-named"), {me.id(), bob.id()}, Json{{"name", "Pair"}});
        state.viewInfo(group);
        QCOMPARE(me.navigator->current()->name(), QStringLiteral("/group_info_screen"));
    }

    // --- the public channels ---

    void helpChannelIsLocalUntilOpened() {
        SignedIn &carol = f.signIn(QStringLiteral("carol"));
        SignedIn &support = f.signIn(QStringLiteral("support"));
        PublicChannelListState state;
        state.setRoute(carol.mainPage);
        // The help channel appears only after the list's own lookups finish, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(state.helpChannel(), kLoad);
        QTRY_COMPARE_WITH_TIMEOUT(state.channels()->channelAt(0), state.helpChannel(), kLoad);
        Channel *help = state.helpChannel();
        QCOMPARE(help->cid(), QStringLiteral("messaging:customer_service-") + carol.id());

        QSet<QString> expected{carol.id()};
        // Every user with the customer_service role, found through support's client, must be a
        // member besides carol.
        for (const UserPtr &u : QCoro::waitFor(support.client->queryUsers(Json{{"role", {{"$eq", "customer_service"}}}})))
            expected << u->id;
        QSet<QString> members;
        for (const auto &m : help->extraData().value("members"))
            members << QString::fromStdString(m.get<std::string>());
        QCOMPARE(members, expected);
        // carol, whose help channel it is, comes first in the members array.
        QCOMPARE(help->extraData().value("members").front().get<std::string>(), carol.id().toStdString());

        const Json byId{{"id", help->id().toStdString()}};
        // Before opening, the help channel exists only on this device; the service knows no
        // channel with its id.
        QVERIFY(QCoro::waitFor(support.client->queryChannels(byId)).isEmpty());  // not on the service yet
        state.openChannel(help);
        QCOMPARE(carol.navigator->current()->name(), QStringLiteral("/channel_page"));
        // Opening puts the channel on the service; the query is repeated until it finds it.
        QTRY_COMPARE_WITH_TIMEOUT(QCoro::waitFor(support.client->queryChannels(byId)).size(), 1, kLoad);
    }

    void staffSeePublicChannelsInServiceOrder() {
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        PublicChannelListState state;
        QVERIFY(f.showLoaded(state, admin.mainPage));
        // The same public filter the list uses, queried directly, gives the order staff must see.
        const auto direct = QCoro::waitFor(admin.client->queryChannels(Json{{"public", {{"$eq", true}}}}));
        QCOMPARE(cidsOf(state.channels()->channels()), cidsOf(direct));
        QVERIFY(!state.helpChannel());
        // Staff get no help channel and none is even requested.
        QVERIFY(!state.helpChannelRequested());
    }

    void failedStaffQueryIsTriedAgainOnTheNextChange() {
        SignedIn &carol = f.signIn(QStringLiteral("carol"));
        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/users")));
        PublicChannelListState state;
        QVERIFY(f.showLoaded(state, carol.mainPage));
        // One GET /users was made and failed, so no help channel could be built.
        QTRY_COMPARE_WITH_TIMEOUT(f.h->requestCount(QStringLiteral("GET"), QStringLiteral("/users")), 1, kLoad);
        QVERIFY(!state.helpChannel());
        // A reload is the next change, which tries the failed staff query again.
        QCoro::waitFor(state.channels()->doInitialLoad());  // pull to refresh
        QTRY_VERIFY_WITH_TIMEOUT(state.helpChannel(), kLoad);
        QCOMPARE(state.channels()->channelAt(0), state.helpChannel());
        // Made once: later changes ask no more.
        QCoro::waitFor(state.channels()->doInitialLoad());
        // Two requests in all: the failed one and the retry; the reload after the help channel
        // exists asks nothing.
        QCOMPARE(f.h->requestCount(QStringLiteral("GET"), QStringLiteral("/users")), 2);
        QCOMPARE(state.channels()->channelAt(0), state.helpChannel());
    }

    void pagingCountsOnlyTheServicesRows() {
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        // 31 more public channels, so the public list surely spans more than one page.
        for (int i = 0; i < 31; ++i)
            f.makeChannel(admin, QStringLiteral("public-%1").arg(i), {admin.id()}, Json{{"public", true}});
        SignedIn &carol = f.signIn(QStringLiteral("carol"));
        QList<Channel *> all;  // the service's order, page by page (30 at most each)
        // Pages of 30 until a short page, collecting the whole public list in the service's order.
        for (int offset = 0;; offset += 30) {
            QueryChannelsOptions options;
            options.limit = 30;
            options.offset = offset;
            const auto page = QCoro::waitFor(carol.client->queryChannels(Json{{"public", {{"$eq", true}}}}, Json::array(), options));
            all << page;
            if (page.size() < 30)
                break;
        }
        // Checks that the service's list is longer than one page of the state.
        QVERIFY(all.size() > PublicChannelListState::kPageSize);

        PublicChannelListState state;
        state.setRoute(carol.mainPage);
        QTRY_VERIFY_WITH_TIMEOUT(state.helpChannel() && state.channels()->channelAt(0) == state.helpChannel(), kLoad);
        // The first page holds kPageSize service rows plus the help channel, which is not counted
        // toward the page.
        QCOMPARE(state.channels()->count(), PublicChannelListState::kPageSize + 1);
        // loadMore must take its offset from the service's rows only; counting the help row would
        // skip one channel.
        QCoro::waitFor(state.channels()->loadMore());
        QStringList listed = cidsOf(state.channels()->channels());
        QCOMPARE(listed.takeFirst(), state.helpChannel()->cid());
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());  // none repeated
        QCOMPARE(listed, cidsOf(all));                                                 // none skipped
    }

    void removedFromAPublicChannelStaysListed() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        PublicChannelListState state;
        QVERIFY(f.showLoaded(state, alice.mainPage));
        const QString general = QStringLiteral("messaging:general");
        QVERIFY(state.channels()->indexOf(general) >= 0);
        Channel *adminGeneral = admin.client->channel(QStringLiteral("messaging"), QStringLiteral("general"));
        QCoro::waitFor(adminGeneral->watch());
        QCoro::waitFor(adminGeneral->removeMembers({alice.id()}));
        // Waits until the removal reached alice's client; the row must stay in the list after it.
        QTRY_VERIFY_WITH_TIMEOUT(!alice.client->channelState(general)->isMember(), kLoad);
        QVERIFY(state.channels()->indexOf(general) >= 0);
    }

    void onlyPublicChannelsComeInByEvents() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        SignedIn &bob = f.signIn(QStringLiteral("bob"));
        ChannelListState chats;
        chats.setRoute(alice.mainPage);
        PublicChannelListState channels;
        channels.setRoute(alice.mainPage);
        QTRY_VERIFY_WITH_TIMEOUT(chats.channels() && chats.channels()->isLoaded(), kLoad);
        // Both lists hang on the same route and must be loaded before the new channels arrive.
        QTRY_VERIFY_WITH_TIMEOUT(channels.channels() && channels.channels()->isLoaded(), kLoad);

        Channel *direct = f.makeChannel(bob, QStringLiteral("new-direct"), {bob.id(), alice.id()});
        f.send(direct, QStringLiteral("hi Alice"));
        // Same members as the direct chat, but the "public" custom field makes it a public
        // channel.
        Channel *open = f.makeChannel(bob, QStringLiteral("new-public"), {bob.id(), alice.id()}, Json{{"public", true}});
        f.send(open, QStringLiteral("welcome"));
        // The public one arrives after the direct one; by then the direct one was judged.
        QTRY_VERIFY_WITH_TIMEOUT(channels.channels()->indexOf(open->cid()) >= 0, kLoad);
        QTRY_VERIFY_WITH_TIMEOUT(chats.channels()->indexOf(direct->cid()) >= 0, kLoad);
        // The direct channel reached the chats but never the public list.
        QCOMPARE(channels.channels()->indexOf(direct->cid()), -1);
    }

    void tapOpensJoinPageForNonMembers() {
        SignedIn &carol = f.signIn(QStringLiteral("carol"));
        PublicChannelListState state;
        state.setRoute(carol.mainPage);
        QTRY_VERIFY_WITH_TIMEOUT(state.channels() && state.channels()->indexOf(QStringLiteral("messaging:announcements")) >= 0, kLoad);
        ChannelListController *list = state.channels();
        state.openChannel(list->channelAt(list->indexOf(QStringLiteral("messaging:announcements"))));
        // carol is not a member of announcements, so tapping it opens the join page for that
        // channel.
        QCOMPARE(carol.navigator->current()->name(), QStringLiteral("/join_group"));
        QCOMPARE(carol.navigator->current()->arguments().value<JoinGroupPageArgs>().channel->id(), QStringLiteral("announcements"));
        carol.navigator->pop();
        state.openChannel(list->channelAt(list->indexOf(QStringLiteral("messaging:general"))));
        // general opens the channel page directly, as carol needs no join page for it.
        QCOMPARE(carol.navigator->current()->name(), QStringLiteral("/channel_page"));
        // members-lounge gets the "Pro" badge, while general gets an empty one.
        QCOMPARE(state.badgeFor(list->channelAt(list->indexOf(QStringLiteral("messaging:members-lounge")))), QStringLiteral("Pro"));
        QCOMPARE(state.badgeFor(list->channelAt(list->indexOf(QStringLiteral("messaging:general")))), QString());
    }
};

// QTEST_MAIN builds main to run each private slot with init and cleanup around it; the moc include
// is needed because the Q_OBJECT class is in this .cpp.
QTEST_MAIN(ChannelListsTest)
#include "tst_channel_lists.moc"
