// The group creation steps against the devserver: the choice handed to the details step
// and back, the name rule, the member band, creation (a random version-4 id, the creator
// first among the members, the group opened above the main page), and a failure that
// shows the error sheet and keeps what was typed and chosen.

#include "new_chat_fixture.h"

#include "channel_page_args.h"
#include "group_chat_details_screen_state.h"
#include "new_group_chat_screen_state.h"

#include <QSignalSpy>

using namespace chatkit;

class NewGroupTest : public QObject {
    Q_OBJECT
    NewChatFixture f;

    // The first step with these users chosen in this order, then forward: the details
    // step on top of it. The first step waits for the details step's answer.
    struct Steps {
        // The first step exists from the start; the details state is made only in openDetails,
        // once the details route is known to be on top.
        std::unique_ptr<NewGroupChatScreenState> choose = std::make_unique<NewGroupChatScreenState>();
        std::unique_ptr<GroupChatDetailsScreenState> details;
        // Holds the first step's forwardNow task while the details step is open; tests hand it to
        // QCoro::waitFor after the details step closes, so the first step has applied the answer
        // before its selection is checked.
        std::optional<QCoro::Task<>> waiting;
    };
    void openDetails(Steps &steps, SignedIn &viewer) {
        // forwardNow has already pushed the details route when it returns the task, so the next
        // comparison sees that route on top while the task still waits for an answer.
        steps.waiting.emplace(steps.choose->forwardNow());
        QCOMPARE(viewer.navigator->current()->name(), QStringLiteral("/new_group_chat_details"));
        steps.details = std::make_unique<GroupChatDetailsScreenState>();
        // Binding the details state to the pushed route is what gives members() the users chosen
        // in the first step, in their order.
        steps.details->setRoute(viewer.navigator->current());
    }
    void startSteps(Steps &steps, SignedIn &viewer, const QStringList &chosen) {
        // The first step sits on its own pushed route, so after forwarding, the stack holds
        // /new_group_chat below /new_group_chat_details.
        steps.choose->setRoute(viewer.navigator->pushNamed(QStringLiteral("/new_group_chat")));
        for (const QString &name : chosen)
            steps.choose->toggleUser(f.userVariant(viewer, name));
        openDetails(steps, viewer);
    }
    // Reduces users to their ids so that member lists compare in order with QCOMPARE.
    static QStringList idsOf(const QList<User> &users) {
        QStringList out;
        for (const User &u : users)
            out << u.id;
        return out;
    }

private slots:
    void init() {
        QString error;
        // On failure, start fills error, and qPrintable puts that text in the test failure.
        QVERIFY2(f.start(&error), qPrintable(error));
    }
    void cleanup() { f.stop(); }

    void choosingAndTheStrip() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        NewGroupChatScreenState state;
        state.setRoute(alice.navigator->pushNamed(QStringLiteral("/new_group_chat")));
        // Nothing is chosen yet, so forwarding is not offered.
        QVERIFY(!state.canForward());
        const QVariant bob = f.userVariant(alice, QStringLiteral("bob"));
        state.toggleUser(bob);
        state.toggleUser(f.userVariant(alice, QStringLiteral("carol")));
        QCOMPARE(state.selectedIds(), QStringList({f.userId("bob"), f.userId("carol")}));
        QVERIFY(state.canForward());
        // Toggling bob again removes him and leaves carol; removeUser then drops carol by id,
        // which empties the choice.
        state.toggleUser(bob);  // a second tap removes
        QCOMPARE(state.selectedIds(), QStringList{f.userId("carol")});
        state.removeUser(f.userId("carol"));
        QVERIFY(!state.canForward());
        // With an empty choice, forward pushes nothing and the route stays /new_group_chat.
        state.forward();  // nothing to hand over
        QCOMPARE(alice.navigator->current()->name(), QStringLiteral("/new_group_chat"));
    }

    void firstWordOfAName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two words") << "Ann Lee" << "Ann";
        // Leading blanks are skipped before the first word is taken, and runs of blanks count as
        // one separator: "  Ann  Lee" gives "Ann", and "" gives "".
        QTest::newRow("leading blanks") << "  Ann  Lee" << "Ann";
        QTest::newRow("one word") << "Ann" << "Ann";
        QTest::newRow("empty") << "" << "";
    }
    void firstWordOfAName() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(NewGroupChatScreenState::firstWord(name), shown);
    }

    void createsTheGroupWithTheCreatorFirst() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Steps steps;
        startSteps(steps, alice, {"dave", "bob"});
        GroupChatDetailsScreenState &details = *steps.details;
        QCOMPARE(idsOf(details.members()), QStringList({f.userId("dave"), f.userId("bob")}));
        // The band counts members: 2 gives "2 Members", and 1 gives "1 Member", as in the failure
        // test.
        QCOMPARE(details.bandText(), QStringLiteral("2 Members"));
        // An empty name cannot be used; blanks can.
        QVERIFY(details.nameEmpty());
        // With an empty name, createNow returns false. A name of blanks counts as non-empty, and
        // the name is sent untrimmed.
        QVERIFY(!QCoro::waitFor(details.createNow()));
        details.setName(QStringLiteral("  "));
        QVERIFY(!details.nameEmpty());
        details.setName(QStringLiteral(" Trail Crew"));

        // Clearing the log makes bodies() return only the request made by this createNow.
        f.h->server.clearRequestLog();
        QVERIFY(QCoro::waitFor(details.createNow()));
        // On success, both steps leave the stack and the new group's page opens directly above the
        // channel list.
        QCOMPARE(alice.navigator->routeNames(), QStringList({"/channel_list_page", "/channel_page"}));
        Channel *group = alice.navigator->current()->arguments().value<ChannelPageArgs>().channel;
        QVERIFY(group);
        // A version-4 UUID has 4 as the first digit of its third group and one of 8, 9, a or b as
        // the first digit of its fourth group.
        static const QRegularExpression v4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY2(v4.match(group->id()).hasMatch(), qPrintable(group->id()));
        const auto creations = f.bodies(QStringLiteral("POST"), QStringLiteral("/channels/messaging/") + group->id() + QStringLiteral("/query"));
        QCOMPARE(creations.size(), 1);
        // The creator comes first, followed by the chosen users in the order they were chosen:
        // alice, dave, bob.
        QCOMPARE(NewChatFixture::idsIn(creations.first()["data"]["members"]),
                 QStringList({alice.id(), f.userId("dave"), f.userId("bob")}));
        QVERIFY(creations.first()["data"]["name"] == Json(" Trail Crew"));  // as typed
        QCOMPARE(group->state()->name(), QStringLiteral(" Trail Crew"));
        QVERIFY(group->state()->data().createdBy);
        QCOMPARE(group->state()->data().createdBy->id, alice.id());
        // Three members: the creator plus the two chosen users.
        QCOMPARE(group->state()->members().size(), 3);
    }

    void newIdsDiffer() {
        QVERIFY(GroupChatDetailsScreenState::newGroupId() != GroupChatDetailsScreenState::newGroupId());
        // 36 characters are 32 hex digits plus four hyphens.
        QCOMPARE(GroupChatDetailsScreenState::newGroupId().size(), 36);
    }

    void failureShowsTheErrorSheetAndKeepsTheInput() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Steps steps;
        startSteps(steps, alice, {"bob"});
        GroupChatDetailsScreenState &details = *steps.details;
        QCOMPARE(details.bandText(), QStringLiteral("1 Member"));
        details.setName(QStringLiteral("Pottery"));
        // Only the next call under /channels/messaging/ fails, so the retry at the end of this
        // test succeeds.
        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/channels/messaging/"), 1));
        QSignalSpy asked(f.frame->dialogs, &Dialogs::requested);
        QVERIFY(!QCoro::waitFor(details.createNow()));
        // QTRY waits, because the dialog request may arrive after createNow has returned.
        QTRY_COMPARE(asked.size(), 1);
        // The spy's arguments at index 1 and index 3 are checked for the dialog's kind and its
        // message text.
        QCOMPARE(asked.first().at(1).value<Dialogs::Kind>(), Dialogs::Kind::Error);
        QCOMPARE(asked.first().at(3).toString(), QStringLiteral("The operation couldn't be completed."));
        QCOMPARE(details.name(), QStringLiteral("Pottery"));
        QCOMPARE(idsOf(details.members()), QStringList{f.userId("bob")});
        // busy is cleared after the failure, which allows a second createNow.
        QVERIFY(!details.busy());
        QCOMPARE(alice.navigator->current()->name(), QStringLiteral("/new_group_chat_details"));
        // The member can try again.
        QVERIFY(QCoro::waitFor(details.createNow()));
        QCOMPARE(alice.navigator->current()->name(), QStringLiteral("/channel_page"));
    }

    void backHandsTheShortenedChoiceBack() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Steps steps;
        startSteps(steps, alice, {"bob", "carol", "dave"});
        // Removing carol leaves bob and dave, and back hands this shortened list to the first
        // step.
        steps.details->removeMember(f.userId("carol"));
        QCOMPARE(steps.details->bandText(), QStringLiteral("2 Members"));
        steps.details->back();
        QCoro::waitFor(std::move(*steps.waiting));
        QCOMPARE(alice.navigator->current()->name(), QStringLiteral("/new_group_chat"));
        QCOMPARE(steps.choose->selectedIds(), QStringList({f.userId("bob"), f.userId("dave")}));

        // Dropping the last person closes the step with an empty list: nothing stays chosen.
        openDetails(steps, alice);
        steps.details->removeMember(f.userId("bob"));
        // bob's removal leaves dave, so the details step stays open. Only removing the last member
        // closes it.
        QCOMPARE(alice.navigator->current()->name(), QStringLiteral("/new_group_chat_details"));
        steps.details->removeMember(f.userId("dave"));
        QCoro::waitFor(std::move(*steps.waiting));
        QCOMPARE(alice.navigator->current()->name(), QStringLiteral("/new_group_chat"));
        QVERIFY(steps.choose->selectedIds().isEmpty());
        QVERIFY(!steps.choose->canForward());
    }

    void closingTheDetailsWithoutAnAnswerKeepsTheChoice() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Steps steps;
        startSteps(steps, alice, {"bob", "carol"});
        // A pop with no result leaves the first step's choice unchanged.
        alice.navigator->pop();  // no result
        QCoro::waitFor(std::move(*steps.waiting));
        QCOMPARE(steps.choose->selectedIds(), QStringList({f.userId("bob"), f.userId("carol")}));
    }
};

QTEST_MAIN(NewGroupTest)
#include "tst_new_group.moc"
