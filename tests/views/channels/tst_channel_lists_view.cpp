// The "Chats" and "Channels" tabs and the join page as drawn, on demo data, driven by
// accessible names and the keyboard; pictures in the light and dark themes go to
// build/view-images/ for a person to look at.

#include "devserver_fixture.h"
#include "view_input.h"

#include "app_config.h"
#include "channel_page_args.h"
#include "home_page_state.h"
#include "my_app_state.h"
#include "navigator.h"
#include "preferences.h"
#include "program.h"
#include "secure_store.h"
#include "user.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"

#include <QAccessible>
#include <QCoroTask>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The name a screen reader announces: the accessible name, or a control's own text
// (which Qt hands to the accessibility layer only while a reader is active).
QString accessibleName(QQuickItem *item) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    const QString name = iface ? iface->text(QAccessible::Name) : QString();
    if (!name.isEmpty() || !item->inherits("QQuickAbstractButton"))
        return name;
    return item->property("text").toString();
}

bool shown(QQuickItem *item) {
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    return item->window() != nullptr;
}

// Every item drawn in the window, popups included (they hang under the overlay).
void collect(QQuickItem *item, QList<QQuickItem *> &out) {
    out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

// The first shown item whose accessible name starts with `name`.
QQuickItem *byName(QQuickWindow *window, const QString &name) {
    QList<QQuickItem *> items;
    collect(window->contentItem(), items);
    for (QQuickItem *item : std::as_const(items))
        if (shown(item) && accessibleName(item).startsWith(name))
            return item;
    return nullptr;
}

}  // namespace

class ChannelListsViewTest : public QObject {
    Q_OBJECT
    DevServerFixture m_server;
    QTemporaryDir m_dir;
    platform::MemorySecureStore m_store;
    std::unique_ptr<Program> m_program;

    QQuickWindow *window() const { return m_program->window(); }

    void grab(const QString &name) {
        QTest::qWait(500);  // let fades and transitions settle before the picture
        for (int theme : {1, -1}) {
            m_program->preferences()->setTheme(theme);
            QTest::qWait(150);
            const QImage image = window()->grabWindow();
            QDir().mkpath(QStringLiteral(KORVI_VIEW_IMAGES));
            const QString path = QStringLiteral(KORVI_VIEW_IMAGES "/%1-%2.png").arg(name, theme == 1 ? "light" : "dark");
            QVERIFY(!image.isNull() && image.save(path));
            qInfo("picture: %s", qPrintable(path));
        }
    }

    // Arrow Down through the focused list until the row titled `title` is current.
    void goDownTo(QQuickItem *list, const QString &title) {
        const auto currentTitle = [list] {
            auto *current = list->property("currentItem").value<QQuickItem *>();
            return current ? current->property("rowTitle").toString() : QString();
        };
        if (currentTitle() == title)
            return;
        QTest::keyClick(window(), Qt::Key_Home);
        for (int presses = 0; currentTitle() != title; ++presses) {
            QVERIFY(presses < 20);
            QTest::keyClick(window(), Qt::Key_Down);
        }
    }

    Navigator *homeNavigator() const {
        const auto homes = window()->findChildren<HomePageState *>();
        return homes.isEmpty() ? nullptr : homes.first()->navigator();
    }

    // Signs a demo account in on the account server and keeps it as the login does.
    void storeSignIn(const QString &username) {
        const account::User user = account::User::fromJson(m_server.login(username));
        QCoro::waitFor(m_store.write(QStringLiteral("user"), user.toJsonString()));
        QCoro::waitFor(m_store.write(QStringLiteral("STREAM_API_KEY"), m_server.apiKey()));
        QCoro::waitFor(m_store.write(QStringLiteral("STREAM_USER_ID"), user.streamUserId()));
        QCoro::waitFor(m_store.write(QStringLiteral("STREAM_TOKEN"), user.chatToken.value_or(QString())));
    }

    // Alice mutes one of her channels before the program starts.
    void muteHikers() {
        const account::User user = account::User::fromJson(m_server.login(QStringLiteral("alice")));
        chatkit::ChatClientOptions options;
        options.baseUrl = QUrl(m_server.baseUrl());
        chatkit::ChatClient client(m_server.apiKey(), options);
        chatkit::User me;
        me.id = user.streamUserId();
        QCoro::waitFor(client.connectUser(me, user.chatToken.value_or(QString())));
        const auto channels = QCoro::waitFor(client.queryChannels(chatkit::Json{{"name", "Weekend Hikers"}}));
        QVERIFY(!channels.isEmpty());
        QCoro::waitFor(channels.first()->mute());
        QCoro::waitFor(client.disconnectUser());
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        AppConfig config;
        config.accountServer = m_server.baseUrl();
        config.chatUrl = m_server.baseUrl();
        config.feedUrl = m_server.baseUrl() + QStringLiteral("/api/");
        config.streamApiKey = m_server.apiKey();
        AppConfig::setCurrent(config);
        muteHikers();
        storeSignIn(QStringLiteral("alice"));
        ProgramOptions options;
        options.secureStore = &m_store;
        options.settingsFile = m_dir.filePath(QStringLiteral("settings.ini"));
        options.dataDirectory = m_dir.filePath(QStringLiteral("data"));
        m_program = std::make_unique<Program>(options);
        QVERIFY2(m_program->start(&error), qPrintable(error));
        window()->resize(480, 760);
        QTRY_VERIFY_WITH_TIMEOUT(homeNavigator(), 20000);
    }

    void chatsTab() {
        QTRY_VERIFY_WITH_TIMEOUT(byName(window(), QStringLiteral("Book Club")), 20000);
        QTRY_VERIFY(byName(window(), QStringLiteral("Weekend Hikers")));
        QVERIFY(accessibleName(byName(window(), QStringLiteral("Weekend Hikers"))).contains(QStringLiteral("muted")));
        QVERIFY(accessibleName(byName(window(), QStringLiteral("Book Club"))).contains(QStringLiteral("1 unread")));
        grab(QStringLiteral("chats"));
    }

    void keyboardOpensAndAsks() {
        QQuickItem *list = window()->findChildren<QQuickItem *>(QStringLiteral("chatsList")).value(0);
        QVERIFY(list);
        QCOMPARE(accessibleName(list), QStringLiteral("Chats"));
        list->forceActiveFocus();
        QTRY_VERIFY(list->hasActiveFocus());
        // Shift+F10 shows the row's actions; Delete there asks for a confirmation.
        goDownTo(list, QStringLiteral("Book Club"));
        QTest::keyClick(window(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(byName(window(), QStringLiteral("View info")));
        grab(QStringLiteral("chats-info-sheet"));
        QSignalSpy asked(m_program->shell()->dialogs(), &Dialogs::requested);
        clickOn(window(), byName(window(), QStringLiteral("Delete")));
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(2).toString(), QStringLiteral("Delete Conversation"));
        grab(QStringLiteral("chats-delete-asks"));
        clickOn(window(), byName(window(), QStringLiteral("Cancel")));
        QTRY_VERIFY(!byName(window(), QStringLiteral("Delete Conversation")));
    }

    void enterOpensTheChannelPage() {
        QQuickItem *list = window()->findChildren<QQuickItem *>(QStringLiteral("chatsList")).value(0);
        QVERIFY(list);
        list->forceActiveFocus();
        QTRY_VERIFY(list->hasActiveFocus());
        goDownTo(list, QStringLiteral("Book Club"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(homeNavigator()->current()->name(), QStringLiteral("/channel_page"));
        chatkit::Channel *opened = homeNavigator()->current()->arguments().value<ChannelPageArgs>().channel;
        QVERIFY(opened && opened->state());
        QCOMPARE(opened->state()->name(), QStringLiteral("Book Club"));
        homeNavigator()->pop();
        QTRY_VERIFY(byName(window(), QStringLiteral("Book Club")));
        QTest::qWait(400);  // the page's leaving transition
    }

    void swipePane() {
        QQuickItem *row = byName(window(), QStringLiteral("Book Club"));
        while (row && !row->inherits("QQuickSwipeDelegate"))
            row = row->parentItem();
        QVERIFY(row);
        // The pane as a swipe leaves it (the drag itself is the control's own).
        QVERIFY(QMetaObject::invokeMethod(row, "openActions"));
        QTRY_VERIFY(byName(window(), QStringLiteral("more")));
        QVERIFY(byName(window(), QStringLiteral("Delete")));  // alice made Book Club: she may delete it
        grab(QStringLiteral("chats-swipe"));
        QObject *swipe = row->property("swipe").value<QObject *>();
        QVERIFY(swipe && swipe->property("complete").toBool());
        QMetaObject::invokeMethod(row, "closeActions");
        QTRY_COMPARE(swipe->property("position").toDouble(), 0.0);
    }

    void searchResults() {
        QQuickItem *field = byName(window(), QStringLiteral("Search"));
        QVERIFY(field);
        clickOn(window(), field);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(window(), QStringLiteral("book"));
        QTRY_VERIFY_WITH_TIMEOUT(byName(window(), QStringLiteral("Search results")), 5000);
        QQuickItem *results = window()->findChildren<QQuickItem *>(QStringLiteral("searchResults")).value(0);
        QVERIFY(results);
        QTRY_VERIFY_WITH_TIMEOUT(results->property("count").toInt() > 0, 10000);
        grab(QStringLiteral("chats-search"));
        QTest::keyClick(window(), Qt::Key_Escape);  // ends the search, stays on the page
        QTRY_VERIFY(!byName(window(), QStringLiteral("Search results")));
        QVERIFY(byName(window(), QStringLiteral("Book Club")));
    }

    void channelsTabAndJoinPage() {
        clickOn(window(), byName(window(), QStringLiteral("Channels")));
        QTRY_VERIFY_WITH_TIMEOUT(byName(window(), QStringLiteral("Members Lounge")), 20000);
        grab(QStringLiteral("channels"));

        clickOn(window(), byName(window(), QStringLiteral("Members Lounge")));
        QTRY_VERIFY(byName(window(), QStringLiteral("Apply To Join")));
        grab(QStringLiteral("join-apply"));
        homeNavigator()->pop();
        QTRY_VERIFY(!byName(window(), QStringLiteral("Apply To Join")));
        QTest::qWait(400);  // the page's leaving transition

        QTRY_VERIFY(byName(window(), QStringLiteral("Photography")));
        clickOn(window(), byName(window(), QStringLiteral("Photography")));
        QTRY_VERIFY(byName(window(), QStringLiteral("Join Group")));
        grab(QStringLiteral("join-now"));
        homeNavigator()->pop();
    }

    void cleanupTestCase() { m_program.reset(); }
};

QTEST_MAIN(ChannelListsViewTest)
#include "tst_channel_lists_view.moc"
