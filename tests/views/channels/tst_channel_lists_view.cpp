// The "Chats" and "Channels" tabs and the join page as drawn, on demo data, driven by
// accessible names and the keyboard; pictures in the light and dark themes go to
// build/view-images/ for a person to look at.

#include "accessible_view.h"
#include "view_input.h"
#include "view_program.h"

#include "channel_page_args.h"
#include "home_page_state.h"
#include "my_app_state.h"
#include "navigator.h"
#include "preferences.h"
#include "program.h"
#include "public_channel_list_state.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"

#include <QAccessible>
#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using view::announcedName;
using view::clickOn;
using view::dragBy;
using view::typeText;

// QtTest runs the private slots in the order written, between initTestCase and cleanupTestCase,
// against one running program. Each slot starts from the focus and the open page that the slot
// before it left behind.
class ChannelListsViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;

    QQuickWindow *window() const { return m_view.window(); }
    // The first shown item whose announced name starts with `name` (rows add their state).
    QQuickItem *byName(const QString &name) const { return view::shownItemNamed(window(), name, view::NameMatch::Start); }

    // QVERIFY inside a void helper returns only from the helper: a failed save is recorded, but
    // the calling slot keeps going.
    void grab(const QString &name) { QVERIFY(m_view.savePicturesInBothThemes(name)); }

    // Arrow Down through the focused list until the row titled `title` is current.
    void goDownTo(QQuickItem *list, const QString &title) {
        // Gives the current row's title, or an empty string while the list has no current item,
        // which never equals a real title.
        const auto currentTitle = [list] {
            auto *current = list->property("currentItem").value<QQuickItem *>();
            return current ? current->property("rowTitle").toString() : QString();
        };
        if (currentTitle() == title)
            return;
        // Home comes first so the walk always starts at the top row, whatever row an earlier slot
        // left current.
        QTest::keyClick(window(), Qt::Key_Home);
        for (int presses = 0; currentTitle() != title; ++presses) {
            // Caps the walk at 20 Down presses. Reaching the third row takes Home and two presses;
            // a title absent or more than 20 rows down fails here instead of looping forever, and
            // the failure exits only this helper.
            QVERIFY(presses < 20);
            QTest::keyClick(window(), Qt::Key_Down);
        }
    }

    // Returns null until the signed-in home page exists. initTestCase polls on this, and later
    // slots call through it without a check.
    Navigator *homeNavigator() const {
        HomePageState *home = m_view.homePage();
        return home ? home->navigator() : nullptr;
    }

    // Alice mutes one of her channels before the program starts.
    void muteHikers() {
        // Signs alice in on the test server through a chat client of the test's own, pointed at
        // the server's base URL, so the mute is stored before the program loads its list. An
        // absent chat token is sent as an empty string.
        const account::User user = account::User::fromJson(m_view.server.login(QStringLiteral("alice")));
        chatkit::ChatClientOptions options;
        options.baseUrl = QUrl(m_view.server.baseUrl());
        chatkit::ChatClient client(m_view.server.apiKey(), options);
        chatkit::User me;
        me.id = user.streamUserId();
        QCoro::waitFor(client.connectUser(me, user.chatToken.value_or(QString())));
        // Looks the channel up by its name and mutes the first match; the client then disconnects,
        // so only the program stays signed in as alice.
        const auto channels = QCoro::waitFor(client.queryChannels(chatkit::Json{{"name", "Weekend Hikers"}}));
        QVERIFY(!channels.isEmpty());
        QCoro::waitFor(channels.first()->mute());
        QCoro::waitFor(client.disconnectUser());
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        // Must run after the server is up and before the program starts, so the first channel list
        // already carries the mute that chatsTab reads.
        muteHikers();
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("alice"), &error), qPrintable(error));
        window()->resize(480, 760);
        // Allows up to 20 seconds for sign-in to reach the home page; every later slot uses
        // homeNavigator or the rows under it.
        QTRY_VERIFY_WITH_TIMEOUT(homeNavigator(), 20000);
    }

    void chatsTab() {
        // Row names start with the title and add the row's state, so byName matches on the start
        // and the checks below look for the state words inside the full name.
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("Book Club")), 20000);
        QTRY_VERIFY(byName(QStringLiteral("Weekend Hikers")));
        QVERIFY(announcedName(byName(QStringLiteral("Weekend Hikers"))).contains(QStringLiteral("muted")));
        QVERIFY(announcedName(byName(QStringLiteral("Book Club"))).contains(QStringLiteral("1 unread")));
        grab(QStringLiteral("chats"));
    }

    void keyboardOpensAndAsks() {
        // Found by objectName; value(0) gives null when there is none, which the QVERIFY catches.
        QQuickItem *list = window()->findChildren<QQuickItem *>(QStringLiteral("chatsList")).value(0);
        QVERIFY(list);
        QCOMPARE(announcedName(list), QStringLiteral("Chats"));
        list->forceActiveFocus();
        QTRY_VERIFY(list->hasActiveFocus());
        // Shift+F10 shows the row's actions; Delete there asks for a confirmation.
        goDownTo(list, QStringLiteral("Book Club"));
        // With Book Club current, Shift+F10 opens that row's action sheet, whose entries are then
        // found by name.
        QTest::keyClick(window(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(byName(QStringLiteral("View info")));
        grab(QStringLiteral("chats-info-sheet"));
        // The spy is set before Delete so the request is caught; argument 2 of Dialogs::requested
        // carries the title compared below.
        QSignalSpy asked(m_view.program()->shell()->dialogs(), &Dialogs::requested);
        clickOn(window(), byName(QStringLiteral("Delete")));
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(2).toString(), QStringLiteral("Delete Conversation"));
        grab(QStringLiteral("chats-delete-asks"));
        clickOn(window(), byName(QStringLiteral("Cancel")));
        // Waits for the confirmation to go so the next slot finds the list, not the dialog.
        QTRY_VERIFY(!byName(QStringLiteral("Delete Conversation")));
    }

    void enterOpensTheChannelPage() {
        QQuickItem *list = window()->findChildren<QQuickItem *>(QStringLiteral("chatsList")).value(0);
        QVERIFY(list);
        list->forceActiveFocus();
        QTRY_VERIFY(list->hasActiveFocus());
        goDownTo(list, QStringLiteral("Book Club"));
        // Return on the current row pushes the channel page; its arguments carry the opened
        // channel, whose loaded state gives the name compared below.
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(homeNavigator()->current()->name(), QStringLiteral("/channel_page"));
        chatkit::Channel *opened = homeNavigator()->current()->arguments().value<ChannelPageArgs>().channel;
        QVERIFY(opened && opened->state());
        QCOMPARE(opened->state()->name(), QStringLiteral("Book Club"));
        // Pops back, then waits for the row and for the pages to settle, so the drag in swipePane
        // lands on rows that no longer move.
        homeNavigator()->pop();
        QTRY_VERIFY(byName(QStringLiteral("Book Club")));
        QVERIFY(m_view.waitForPagesToSettle());
    }

    void swipePane() {
        QQuickItem *row = byName(QStringLiteral("Book Club"));
        // The named item can sit inside the row. Climbing the parents reaches the swipe delegate
        // whose swipe property is read below, or reaches null, which fails the check.
        while (row && !row->inherits("QQuickSwipeDelegate"))
            row = row->parentItem();
        QVERIFY(row);
        // A drag to the left with the mouse uncovers the pane.
        dragBy(window(), row, -int(row->width() / 2));
        QTRY_VERIFY(byName(QStringLiteral("more")));
        QVERIFY(byName(QStringLiteral("Delete")));  // alice made Book Club: she may delete it
        grab(QStringLiteral("chats-swipe"));
        QObject *swipe = row->property("swipe").value<QObject *>();
        QVERIFY(swipe && swipe->property("complete").toBool());
        // A drag back to the right closes it.
        dragBy(window(), row, int(row->width() / 2));
        // The same distance back must bring the swipe position to exactly 0, fully closed.
        QTRY_COMPARE(swipe->property("position").toDouble(), 0.0);
    }

    void searchResults() {
        QQuickItem *field = byName(QStringLiteral("Search"));
        QVERIFY(field);
        clickOn(window(), field);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(window(), QStringLiteral("book"));
        // Typing "book" shows the results section. The model's count is then polled on its own,
        // for up to 10 seconds, since results can arrive after the section appears.
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("Search results")), 5000);
        QQuickItem *results = window()->findChildren<QQuickItem *>(QStringLiteral("searchResults")).value(0);
        QVERIFY(results);
        QTRY_VERIFY_WITH_TIMEOUT(results->property("count").toInt() > 0, 10000);
        grab(QStringLiteral("chats-search"));
        QTest::keyClick(window(), Qt::Key_Escape);  // ends the search, stays on the page
        QTRY_VERIFY(!byName(QStringLiteral("Search results")));
        QVERIFY(byName(QStringLiteral("Book Club")));
    }

    void channelsTabAndJoinPage() {
        clickOn(window(), byName(QStringLiteral("Channels")));
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("Members Lounge")), 20000);
        grab(QStringLiteral("channels"));

        // Members Lounge opens the join page with Apply To Join, and Photography opens it with
        // Join Group. The page is popped and settled in between so the second tap hits the list.
        clickOn(window(), byName(QStringLiteral("Members Lounge")));
        QTRY_VERIFY(byName(QStringLiteral("Apply To Join")));
        grab(QStringLiteral("join-apply"));
        homeNavigator()->pop();
        QTRY_VERIFY(!byName(QStringLiteral("Apply To Join")));
        QVERIFY(m_view.waitForPagesToSettle());

        QTRY_VERIFY(byName(QStringLiteral("Photography")));
        clickOn(window(), byName(QStringLiteral("Photography")));
        QTRY_VERIFY(byName(QStringLiteral("Join Group")));
        grab(QStringLiteral("join-now"));
        homeNavigator()->pop();
    }

    // A tab not shown yet is laid out at the page's size: its list loads one page and makes
    // rows for what fits, not a row and a page load for every public channel.
    void hiddenTabLoadsOnePage() {
        // Stops the program first so the 70 seeded channels exist before it signs in again and
        // loads the public list.
        m_view.stopProgram();
        // Logs the named member in and returns their numeric user id as a string, the form the
        // seed request uses.
        const auto userId = [this](const char *name) {
            return std::to_string(m_view.server.login(QLatin1String(name))["userId"].get<qint64>());
        };
        const nlohmann::ordered_json seed = {{"user_id", userId("bob")}, {"other_ids", {userId("dave")}},
                                             {"count", 70}, {"prefix", "hidden-tab"}, {"public", true}};
        // Any answer but 200 fails the slot before the program restarts.
        QCOMPARE(m_view.server.send("POST", QStringLiteral("/_test/chat/seed_channels"),
                                    QByteArray::fromStdString(seed.dump())).status, 200);
        QString error;
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("alice"), &error), qPrintable(error));
        window()->resize(480, 760);
        // Waiting for a Chats row leaves the Channels tab unopened, so its list has only been laid
        // out while hidden.
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("Book Club")), 20000);

        auto *state = window()->findChild<PublicChannelListState *>();
        QVERIFY(state && state->channels());
        QTRY_VERIFY(state->channels()->rowCount() > 0);
        QQuickItem *list = nullptr;
        // Picks the list view whose model is the public channel model; when several match, the
        // last one wins.
        for (QQuickItem *item : window()->findChildren<QQuickItem *>())
            if (item->inherits("QQuickListView") && item->property("model").value<QObject *>() == state->channels())
                list = item;
        QVERIFY(list);
        // A height over 100 shows the hidden list was laid out at the page's size rather than at
        // zero.
        QVERIFY(list->height() > 100);
        // At most 31 rows loaded out of the 70 seeded plus the demo ones means a single page; the
        // actual count goes into the failure message.
        QVERIFY2(state->channels()->rowCount() <= 31, qPrintable(QString::number(state->channels()->rowCount())));
        // Fewer than 20 delegate items under the content item means rows were made only for what
        // fits in the list's height.
        QVERIFY(list->property("contentItem").value<QQuickItem *>()->childItems().size() < 20);
    }

    // Stops the program once, after the last slot.
    void cleanupTestCase() { m_view.stopProgram(); }
};

// QTEST_MAIN builds the application object and runs the slots; the moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_MAIN(ChannelListsViewTest)
#include "tst_channel_lists_view.moc"
