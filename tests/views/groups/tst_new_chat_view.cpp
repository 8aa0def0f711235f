// The new chat, new group and group details screens as drawn, on demo data, worked with
// the keyboard and found by accessible names: choosing people, the conversation shown
// once the composer has the focus, the connection banner, naming and creating a group.
// Pictures in both themes go to build/view-images/.

#include "accessible_view.h"
#include "view_input.h"
#include "view_program.h"

#include "channel_page_args.h"
#include "home_page_state.h"
#include "navigator.h"
#include "program.h"
#include "scope.h"

#include "chat/korvi_chat_client.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using view::announcedName;
using view::typeText;

class NewChatViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;

    QQuickWindow *window() const { return m_view.window(); }
    QQuickItem *byName(const QString &name, view::NameMatch match = view::NameMatch::Whole) const {
        return view::shownItemNamed(window(), name, match);
    }
    Navigator *homeNavigator() const {
        HomePageState *home = m_view.homePage();
        return home ? home->navigator() : nullptr;
    }
    KorviChatClient *chatClient() const {
        HomePageState *home = m_view.homePage();
        return home && home->scope() ? home->scope()->chatClient() : nullptr;
    }
    // The connection banner of the page on show (it hides itself while connected).
    static QQuickItem *shownBanner(QQuickItem *item) {
        if (!item || (!item->isVisible() && !QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("ConnectionBanner"))))
            return nullptr;
        if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("ConnectionBanner")))
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = shownBanner(child))
                return found;
        return nullptr;
    }
    QQuickItem *focused() const { return window()->activeFocusItem(); }
    void grab(const QString &name) { QVERIFY(m_view.savePicturesInBothThemes(name)); }

    // Tab until the control announced as `name` has the focus.
    void tabTo(const QString &name) {
        for (int presses = 0; !focused() || announcedName(focused()) != name; ++presses) {
            QVERIFY2(presses < 100, qPrintable(QStringLiteral("no focus reached ") + name));
            QTest::keyClick(window(), Qt::Key_Tab);
        }
    }
    // Down from the search field into the list, then on until the current row starts with `title`.
    void downToRow(const QString &title) {
        for (int presses = 0; !focused() || !announcedName(focused()).startsWith(title); ++presses) {
            QVERIFY2(presses < 30, qPrintable(QStringLiteral("no row ") + title));
            QTest::keyClick(window(), Qt::Key_Down);
        }
    }
    void open(const QString &route) {
        QVERIFY(homeNavigator());
        homeNavigator()->pushNamed(route);
        QVERIFY(m_view.waitForPagesToSettle());
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("alice"), &error), qPrintable(error));
        window()->resize(480, 760);
        QTRY_VERIFY_WITH_TIMEOUT(homeNavigator(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(chatClient() && chatClient()->isConnected(), 20000);
    }

    void newChatChoosesByKeyboard() {
        open(QStringLiteral("/new_chat"));
        QTRY_VERIFY(byName(QStringLiteral("Create a Group")));
        QTRY_VERIFY(byName(QStringLiteral("On the platform")));
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("bob"), view::NameMatch::Start), 20000);
        QTRY_COMPARE(announcedName(focused()), QStringLiteral("Type a name"));
        QVERIFY(!byName(QStringLiteral("Disconnected")));  // connected: no banner
        grab(QStringLiteral("new-chat"));

        typeText(window(), QStringLiteral("bo"));
        // The search applies after a pause: the band names it, the group row goes.
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("Matches for \"bo\"")), 5000);
        QVERIFY(!byName(QStringLiteral("Create a Group")));
        downToRow(QStringLiteral("bob"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(byName(QStringLiteral("Remove bob"), view::NameMatch::Start));
        QVERIFY(!byName(QStringLiteral("Type a name")));  // the input pauses after a choice
        grab(QStringLiteral("new-chat-chosen"));

        // The composer taking the focus shows the conversation (or that there is none yet).
        tabTo(QStringLiteral("Message"));
        QTRY_VERIFY_WITH_TIMEOUT(!byName(QStringLiteral("Matches for \"bo\"")) && !byName(QStringLiteral("On the platform")),
                                 10000);
        grab(QStringLiteral("new-chat-composing"));

        // The connection going away shows the banner over the content; it goes on reconnect.
        chatClient()->pauseConnection();
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("Disconnected")), 10000);
        grab(QStringLiteral("new-chat-disconnected"));
        chatClient()->resumeConnection();
        QTRY_VERIFY_WITH_TIMEOUT(!byName(QStringLiteral("Disconnected")) && !byName(QStringLiteral("Reconnecting...")), 20000);

        // Removing the chip by keyboard brings the list and the input back; Escape leaves.
        // (Tab inside the composer writes a tab, so the chip takes the focus directly.)
        QQuickItem *chip = byName(QStringLiteral("Remove bob"), view::NameMatch::Start);
        QVERIFY(chip);
        chip->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chip->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(byName(QStringLiteral("Create a Group")));
        QTRY_COMPARE(announcedName(focused()), QStringLiteral("Type a name"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(homeNavigator()->current()->name(), QStringLiteral("/channel_list_page"));
        QVERIFY(m_view.waitForPagesToSettle());
    }

    void bannerStates_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("shown");
        QTest::newRow("connecting") << "connecting" << "Reconnecting...";
        QTest::newRow("disconnected") << "disconnected" << "Disconnected";
        QTest::newRow("connected") << "connected" << "";
    }
    void bannerStates() {
        QFETCH(QString, state);
        QFETCH(QString, shown);
        open(QStringLiteral("/new_group_chat"));
        QTRY_VERIFY(byName(QStringLiteral("Add Group Members")) || byName(QStringLiteral("Search")));
        QQuickItem *banner = shownBanner(window()->contentItem());
        QVERIFY(banner);
        banner->setProperty("connectionState", state);
        QCOMPARE(banner->isVisible(), !shown.isEmpty());
        if (!shown.isEmpty()) {
            QCOMPARE(announcedName(banner), shown);
            grab(QStringLiteral("banner-") + state);
        }
        homeNavigator()->pop();
        QVERIFY(m_view.waitForPagesToSettle());
    }

    void newGroupByKeyboard() {
        open(QStringLiteral("/new_group_chat"));
        QTRY_COMPARE(announcedName(focused()), QStringLiteral("Search"));
        QVERIFY(!byName(QStringLiteral("Next")));  // nobody chosen
        typeText(window(), QStringLiteral("ca"));
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("Matches for \"ca\"")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("carol"), view::NameMatch::Start), 10000);
        downToRow(QStringLiteral("carol"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(byName(QStringLiteral("Next")));
        QVERIFY(byName(QStringLiteral("Remove carol"), view::NameMatch::Start));  // the strip
        grab(QStringLiteral("new-group-chosen"));

        tabTo(QStringLiteral("Next"));
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(homeNavigator()->current()->name(), QStringLiteral("/new_group_chat_details"));
        QVERIFY(m_view.waitForPagesToSettle());
        QTRY_COMPARE(announcedName(focused()), QStringLiteral("Choose a group chat name"));
        QVERIFY(byName(QStringLiteral("1 Member")));
        QQuickItem *create = byName(QStringLiteral("Create group"));
        QVERIFY(create && !create->isEnabled());  // no name yet
        typeText(window(), QStringLiteral("Tea"));
        QTRY_VERIFY(create->isEnabled());
        grab(QStringLiteral("group-details"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(homeNavigator()->current()->name() == QLatin1String("/channel_page"), 10000);
        QCOMPARE(homeNavigator()->routeNames(), QStringList({"/channel_list_page", "/channel_page"}));
        chatkit::Channel *group = homeNavigator()->current()->arguments().value<ChannelPageArgs>().channel;
        QVERIFY(group);
        QTRY_VERIFY_WITH_TIMEOUT(group->state() && group->state()->name() == QLatin1String("Tea"), 10000);
        QVERIFY(m_view.waitForPagesToSettle());
        homeNavigator()->pop();
        QVERIFY(m_view.waitForPagesToSettle());
    }

    void everyControlHasAName() {
        open(QStringLiteral("/new_chat"));
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("Create a Group")), 10000);
        QVERIFY2(view::unnamedControls(window()).isEmpty(), qPrintable(view::unnamedControls(window()).join(", ")));
        homeNavigator()->pop();
        QVERIFY(m_view.waitForPagesToSettle());
    }
};

QTEST_MAIN(NewChatViewTest)
#include "tst_new_chat_view.moc"
