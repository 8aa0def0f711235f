// Drives the real chat info, shared groups and group settings screens as the demo
// administrator, by keyboard: controls are found by their accessible names, the group name
// goes through the text input page, the description is saved with Enter, visibility is
// switched with Space. Pictures of each screen in the light and dark themes go to
// build/view-images/ for a person to look at.

#include "accessible_view.h"
#include "view_input.h"
#include "view_program.h"

#include "channel_page_args.h"
#include "chat_info_args.h"
#include "home_page_state.h"
#include "navigator.h"
#include "scope.h"

#include "chat/korvi_chat_client.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace chatkit;

// The private slots run in declaration order against one server and one signed-in program. Each
// slot builds its own channels with fixed ids and returns to the home page through backToHome.
class GroupSettingsViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;
    QPointer<HomePageState> m_home;

    QQuickWindow *window() const { return m_view.window(); }
    QQuickItem *item(const QString &name) { return view::shownItemNamed(window(), name); }
    // Unlike item(), this matches on the accessible role as well as the name, so it tells a text
    // field from a label with the same name.
    QQuickItem *control(QAccessible::Role role, const QString &name) { return view::findControl(window(), role, name); }
    Navigator *navigator() const { return m_home->navigator(); }
    KorviChatClient *client() const { return m_home->scope()->chatClient(); }
    QString pageName() const { return navigator()->current() ? navigator()->current()->name() : QString(); }

    // The member list starts with the current user, followed by each named user's id. For
    // made("admin-bob", {"bob"}), members is [admin's id, bob's id]. Any "members" key already in
    // data is overwritten. The channel is watched before it is returned, so its state can be read
    // at once.
    Channel *made(const QString &id, const QStringList &memberNames, Json data = Json::object()) {
        Json members = Json::array({client()->currentUserId().toStdString()});
        for (const QString &name : memberNames)
            members.push_back(userId(name).toStdString());
        data["members"] = members;
        Channel *channel = client()->channel(QStringLiteral("messaging"), id, CustomData(data));
        QCoro::waitFor(channel->watch());
        return channel;
    }
    QString userId(const QString &username) {
        // Logs in as the user on the test server and turns the numeric userId of the reply into a
        // decimal string.
        return QString::number(m_view.server.login(username)["userId"].get<qint64>());
    }
    void backToHome() {
        while (navigator()->depth() > 1)
            navigator()->pop();
        QVERIFY(m_view.waitForPagesToSettle());
    }
    void press(Qt::Key key) { QTest::keyClick(window(), key); }
    // Tab until the control named `name` has the focus.
    bool tabTo(const QString &name, int most = 30) {
        // Focus is checked before each Tab, so no key is pressed when the control already has
        // focus. After 30 presses without reaching it, the method returns false.
        for (int i = 0; i < most; ++i) {
            QQuickItem *focused = window()->activeFocusItem();
            if (focused && view::announcedName(focused) == name)
                return true;
            press(Qt::Key_Tab);
        }
        return false;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("admin"), &error), qPrintable(error));
        window()->resize(900, 760);
        QTRY_VERIFY_WITH_TIMEOUT((m_home = m_view.homePage()), 20000);
        QTRY_VERIFY(client() && client()->isConnected());
    }
    void cleanupTestCase() { m_view.stopProgram(); }

    void chatInfoScreen() {
        Channel *channel = made(QStringLiteral("admin-bob"), {QStringLiteral("bob")});
        // A group of the administrator, bob and carol named Garden, which bob's shared groups
        // screen is expected to list.
        made(QStringLiteral("shared-garden"), {QStringLiteral("bob"), QStringLiteral("carol")}, Json{{"name", "Garden"}});
        const Member *bob = channel->state()->member(userId(QStringLiteral("bob")));
        QVERIFY(bob && bob->user);
        // The chat info screen needs both the channel and the other user, taken from the channel's
        // member list.
        navigator()->pushNamed(QStringLiteral("/chat_info_screen"), QVariant::fromValue(ChatInfoArgs{channel, *bob->user}));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("Delete Conversation")), 10000);
        QVERIFY(m_view.waitForPagesToSettle());
        for (const char *name : {"Mute user", "Pinned Messages", "Photos & Videos", "Files", "Shared Groups", "Ban User"})
            QVERIFY2(item(QString::fromLatin1(name)), name);
        // Every control must carry an accessible name; on failure the message lists the unnamed
        // ones.
        QVERIFY2(view::unnamedControls(window()).isEmpty(), qPrintable(view::unnamedControls(window()).join(", ")));
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("chat-info")));

        // Tab to "Shared Groups" and open it with Enter.
        QVERIFY(tabTo(QStringLiteral("Shared Groups")));
        press(Qt::Key_Return);
        // Enter on "Shared Groups" pushes a page whose name is SharedGroupsScreen, unlike the
        // route-style name of the chat info screen.
        QTRY_COMPARE(pageName(), QStringLiteral("SharedGroupsScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("Garden")), 10000);
        QVERIFY(m_view.waitForPagesToSettle());
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("shared-groups")));
        press(Qt::Key_Escape);
        QTRY_COMPARE(pageName(), QStringLiteral("/chat_info_screen"));
        backToHome();
    }

    void sharedGroupsEmptyState() {
        // Somebody who shares no group with the administrator.
        const HttpResult seeded = m_view.server.send(
            "POST", QStringLiteral("/_test/chat/seed_group"),
            QByteArray::fromStdString(Json{{"owner_id", userId(QStringLiteral("alice")).toStdString()},
                                           {"count", 1}, {"prefix", "lone"}}.dump()));
        // The test then relies on the seeded user having the id lone-0, the prefix followed by its
        // index.
        QCOMPARE(seeded.status, 200);
        // The empty id leaves the channel to be identified by its member list alone: the
        // administrator and lone-0.
        Channel *channel = client()->channel(QStringLiteral("messaging"), QString(),
                                             CustomData(Json{{"members", {client()->currentUserId().toStdString(), "lone-0"}}}));
        QCoro::waitFor(channel->watch());
        const Member *erin = channel->state()->member(QStringLiteral("lone-0"));
        QVERIFY(erin && erin->user);
        navigator()->pushNamed(QStringLiteral("/chat_info_screen"), QVariant::fromValue(ChatInfoArgs{channel, *erin->user}));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("Shared Groups")), 10000);
        QVERIFY(m_view.waitForPagesToSettle());
        QVERIFY(tabTo(QStringLiteral("Shared Groups")));
        press(Qt::Key_Return);
        // The seeded user shares no group with the administrator, so the empty state is expected.
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("No Shared Groups")), 10000);
        QVERIFY(m_view.waitForPagesToSettle());
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("shared-groups-empty")));
        backToHome();
    }

    void groupSettingsByKeyboard() {
        Channel *channel = made(QStringLiteral("settings-group"), {QStringLiteral("bob"), QStringLiteral("carol")},
                                Json{{"name", "Allotment"}});
        // Pushed as a PageRoute built from the QML file and named GroupSettingsScreen, instead of
        // through pushNamed.
        navigator()->push(std::make_unique<PageRoute>(
            RouteSettings{QStringLiteral("GroupSettingsScreen"), QVariant::fromValue(ChannelPageArgs{channel, {}, {}})},
            QUrl(QStringLiteral("qrc:/qt/qml/Korvi/Screens/groups/GroupSettingsScreen.qml"))));
        QTRY_VERIFY_WITH_TIMEOUT(control(QAccessible::EditableText, QStringLiteral("Description")), 10000);
        QVERIFY(m_view.waitForPagesToSettle());
        QVERIFY(control(QAccessible::ComboBox, QStringLiteral("Session Permission")));
        QVERIFY(item(QStringLiteral("Group Avatar")));
        QVERIFY2(view::unnamedControls(window()).isEmpty(), qPrintable(view::unnamedControls(window()).join(", ")));
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("group-settings")));

        // The name through the text input page: OK only once the text changed; Enter takes it.
        QVERIFY(tabTo(QStringLiteral("Group Name")));
        press(Qt::Key_Return);
        QTRY_COMPARE(pageName(), QStringLiteral("TextInputPage"));
        QVERIFY(m_view.waitForPagesToSettle());
        // OK stays hidden until the text differs from the current name.
        QVERIFY(!item(QStringLiteral("OK")));
        // The typed text is appended to the existing "Allotment", giving the "Allotment Club"
        // checked below.
        view::typeText(window(), QStringLiteral(" Club"));
        QTRY_VERIFY(item(QStringLiteral("OK")));
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("text-input-page")));
        // Enter accepts the new name and pops back to the settings screen.
        press(Qt::Key_Return);
        QTRY_COMPARE(pageName(), QStringLiteral("GroupSettingsScreen"));
        QTRY_COMPARE(channel->extraData().text("name").value_or(QString()), QStringLiteral("Allotment Club"));

        // Visibility with Space brings the "Pro Channel" panel.
        QVERIFY(m_view.waitForPagesToSettle());
        QVERIFY(tabTo(QStringLiteral("Visible in Channels")));
        press(Qt::Key_Space);
        // Space toggles the switch; the channel's extra data must then carry public set to true.
        QTRY_VERIFY_WITH_TIMEOUT(channel->extraData().boolean("public").value_or(false), 10000);
        QTRY_VERIFY(item(QStringLiteral("Pro Channel")));

        // The description: type, Enter saves.
        QVERIFY(tabTo(QStringLiteral("Description")));
        view::typeText(window(), QStringLiteral("Tomatoes and beans"));
        // The save button appears only once the typed description differs from the saved one.
        QTRY_VERIFY(item(QStringLiteral("Save description")));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(channel->extraData().text("description").value_or(QString()),
                                  QStringLiteral("Tomatoes and beans"), 10000);
        // After saving, the text matches the stored description again, so the save button goes
        // away.
        QTRY_VERIFY(!item(QStringLiteral("Save description")));
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("group-settings-public")));
        // Escape leaves the settings screen; backToHome then pops whatever remains above home.
        press(Qt::Key_Escape);
        backToHome();
    }
};

QTEST_MAIN(GroupSettingsViewTest)
#include "tst_group_settings_view.moc"
