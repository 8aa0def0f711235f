// Drives the real group info screen as the demo administrator on the garden allotment
// group (twelve members): the collapsed list and its "more" row, the member search by
// Ctrl+F and typing, Down into the list and Enter on a member (the member sheet, closed by
// Escape), and the add-member dialog opened by its button and closed by Escape. Keeps
// pictures of each in the light and dark themes (build/view-images/).

#include "accessible_view.h"
#include "view_input.h"
#include "view_program.h"

#include "channel_page_args.h"
#include "add_member_state.h"
#include "group_info_screen_state.h"
#include "home_page_state.h"
#include "navigator.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/chat_client.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using view::clickOn;
using view::typeText;

class GroupInfoViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;
    QPointer<HomePageState> m_home;
    QPointer<GroupInfoScreenState> m_info;

    QQuickWindow *window() const { return m_view.window(); }
    QQuickItem *item(const QString &name) { return view::shownItemNamed(window(), name); }
    bool grabBoth(const QString &name) { return m_view.savePicturesInBothThemes(name); }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("admin"), &error), qPrintable(error));
        window()->resize(900, 900);
        HomePageState *home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = m_view.homePage()), 20000);
        m_home = home;
        QTRY_VERIFY(home->scope()->chatClient() && home->scope()->chatClient()->isConnected());
        chatkit::Channel *garden =
            home->scope()->chatClient()->channel(QStringLiteral("messaging"), QStringLiteral("garden-allotment"));
        home->navigator()->pushNamed(QStringLiteral("/group_info_screen"), QVariant::fromValue(ChannelPageArgs{garden, {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT((m_info = window()->findChild<GroupInfoScreenState *>()) && m_info->loaded(), 20000);
        QVERIFY(m_view.waitForPagesToSettle());
    }

    void showsTitleRowsAndOptions() {
        QTRY_COMPARE(m_info->members()->rowCount(), 6);
        QVERIFY(item(QStringLiteral("Garden Allotment")));
        QVERIFY(item(QStringLiteral("Add member")));
        QVERIFY(item(QStringLiteral("6 more")));
        for (const char *name : {"Group Settings", "Mute group", "Pinned Messages", "Photos & Videos", "Files", "Leave Group"})
            QVERIFY2(item(QString::fromLatin1(name)), name);
        // The search field has the focus from the start.
        QQuickItem *search = item(QStringLiteral("Search members"));
        QVERIFY(search);
        QTRY_VERIFY2(search->hasActiveFocus(), qPrintable(view::announcedName(window()->activeFocusItem())));
        QVERIFY(grabBoth(QStringLiteral("group-info")));
    }

    void moreRowShowsEveryone() {
        QQuickItem *more = item(QStringLiteral("6 more"));
        QVERIFY(more);
        more->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(m_info->members()->rowCount(), 12);
        QTRY_VERIFY(!item(QStringLiteral("6 more")));
    }

    void searchByKeyboardThenOpenTheSheet() {
        // Ctrl+F from the row that had the focus, then type: the list narrows at once.
        QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
        QQuickItem *search = item(QStringLiteral("Search members"));
        QTRY_VERIFY2(search && search->hasActiveFocus(), qPrintable(QString::fromLatin1(window()->activeFocusItem() ? window()->activeFocusItem()->metaObject()->className() : "none")));
        typeText(window(), QStringLiteral("bob"));
        QTRY_COMPARE(m_info->searchText(), QStringLiteral("bob"));
        QTRY_COMPARE(m_info->members()->rowCount(), 1);
        QVERIFY(grabBoth(QStringLiteral("group-info-search")));
        // Down enters the list, Enter opens the sheet of that member.
        QTest::keyClick(window(), Qt::Key_Down);
        QTest::keyClick(window(), Qt::Key_Return);
        QQuickItem *remove = nullptr;
        QTRY_VERIFY((remove = item(QStringLiteral("Remove From Group"))));
        QVERIFY(item(QStringLiteral("Ban User")));
        QVERIFY(item(QStringLiteral("View info")));
        QVERIFY(m_view.waitForPagesToSettle());
        QVERIFY(view::waitUntilStill(remove));
        QVERIFY(grabBoth(QStringLiteral("member-sheet")));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("Remove From Group")));
    }

    void addMemberDialogByKeyboard() {
        QQuickItem *add = item(QStringLiteral("Add member"));
        QVERIFY(add);
        clickOn(window(), add);
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = item(QStringLiteral("Search users"))));
        QTRY_VERIFY(field->hasActiveFocus());
        QTRY_VERIFY(m_info->addMember()->users() && m_info->addMember()->users()->isLoaded());
        QVERIFY(m_info->addMember()->users()->rowCount() > 0);
        QVERIFY(grabBoth(QStringLiteral("add-member-dialog")));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("Search users")));
    }
};

QTEST_MAIN(GroupInfoViewTest)
#include "tst_group_info_view.moc"
