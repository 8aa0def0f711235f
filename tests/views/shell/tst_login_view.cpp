// The real views, driven as a member does: the login page by keyboard, the main page's
// tabs, the user center and the settings page, every control found by its accessible role
// and name. Each page has a name for every control and keeps its texts at 4.5:1 in both
// themes; pictures of them are kept (build/view-images/) for a person to look at.

#include "accessible_view.h"
#include "view_input.h"
#include "view_checks.h"
#include "view_program.h"

#include "my_app_state.h"
#include "navigator.h"
#include "preferences.h"
#include "program.h"
#include "fallback_secure_store.h"
#include "scripted_keyring.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

using view::findAccessible;
using view::failOnQmlFaults;
using view::findControl;
using view::holdsFocus;

class LoginViewTest : public QObject {
    Q_OBJECT
    ScriptedKeyring *m_keyring = nullptr;  // owned by the store
    std::unique_ptr<platform::FallbackSecureStore> m_store;
    ViewProgram m_view;  // after the store: the program goes first

    QQuickWindow *window() const { return m_view.window(); }
    QQuickItem *focused() const { return window()->activeFocusItem(); }

private slots:
    void initTestCase() {
        failOnQmlFaults();
        QAccessible::setActive(true);  // as when a screen reader runs: controls publish their names
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        auto keyring = std::make_unique<ScriptedKeyring>();
        m_keyring = keyring.get();
        m_store = std::make_unique<platform::FallbackSecureStore>(std::move(keyring));
        QVERIFY2(m_view.startProgram(&error, m_store.get()), qPrintable(error));
        window()->resize(1000, 700);
        window()->requestActivate();
    }

    // The login page by keyboard alone: Tab order, Enter signs in, the error is announced.
    void signsInByKeyboard() {
        failOnQmlFaults();
        QTRY_VERIFY2(findControl(window(), QAccessible::EditableText, QStringLiteral("Username/Email")),
                     qPrintable(m_view.program()->shell()->tasks()->lines().join(QLatin1Char('|'))));
        QQuickItem *username = findControl(window(), QAccessible::EditableText, QStringLiteral("Username/Email"));
        QQuickItem *password = findControl(window(), QAccessible::EditableText, QStringLiteral("Password"));
        QQuickItem *eye = findControl(window(), QAccessible::CheckBox, QStringLiteral("Show password"));
        QQuickItem *forget = findControl(window(), QAccessible::Button, QStringLiteral("Forget Password?"));
        QQuickItem *login = findControl(window(), QAccessible::Button, QStringLiteral("Login"));
        QQuickItem *signUp = findControl(window(), QAccessible::Button, QStringLiteral("Sign Up"));
        QVERIFY2(password && eye && forget && login && signUp, qPrintable(view::describeTree(window())));
        view::checkPageInBothThemes(m_view, QStringLiteral("login"));

        QTRY_VERIFY(holdsFocus(username, focused()));  // the page opens in the user name
        for (QQuickItem *next : {password, eye, forget, login, signUp}) {
            QTest::keyClick(window(), Qt::Key_Tab);
            QTRY_VERIFY2(holdsFocus(next, focused()), qPrintable(next->metaObject()->className()));
        }

        // Back to the user name; Enter there goes on to the password.
        view::clickOn(window(), username);
        QTRY_VERIFY(username->hasActiveFocus());
        view::typeText(window(), QStringLiteral("alice"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(password->hasActiveFocus());
        view::typeText(window(), QStringLiteral("not-her-password"));
        QVERIFY(findAccessible(window(), QAccessible::EditableText, QStringLiteral("Password"))->state().passwordEdit);
        QTest::keyClick(window(), Qt::Key_Tab);  // the eye, switched by the space bar
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_VERIFY(findAccessible(window(), QAccessible::CheckBox, QStringLiteral("Show password"))->state().checked);
        QTRY_VERIFY(!findAccessible(window(), QAccessible::EditableText, QStringLiteral("Password"))->state().passwordEdit);
        QTest::keyClick(window(), Qt::Key_Tab);
        QTest::keyClick(window(), Qt::Key_Tab);  // on Login now: Enter signs in
        QTRY_VERIFY(holdsFocus(login, focused()));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(findAccessible(window(), QAccessible::StaticText, QStringLiteral("INVALID USERNAME OR PASSWORD")));
        view::checkPageInBothThemes(m_view, QStringLiteral("login-error"));

        view::clickOn(window(), password);
        QTRY_VERIFY(password->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
        QVERIFY(!findAccessible(window(), QAccessible::StaticText, QStringLiteral("INVALID USERNAME OR PASSWORD")));
        view::typeText(window(), m_view.server.demoUser(QStringLiteral("alice")).password);
        // The keyring refuses to keep the sign-in (a cancelled unlock): the sign-in goes
        // on, and the window says it lasts for this run only.
        m_keyring->failing = true;
        QTest::keyClick(window(), Qt::Key_Return);  // Enter in the password signs in

        QTRY_VERIFY_WITH_TIMEOUT(findControl(window(), QAccessible::PageTab, QStringLiteral("Chats")), 20000);
        QCOMPARE(m_view.program()->shell()->navigator()->current()->name(), QStringLiteral("/home"));
        QTRY_VERIFY(!m_view.program()->shell()->currentUserId().isEmpty());
        QTRY_VERIFY(findControl(window(), QAccessible::Button, QStringLiteral("User Center")));  // the avatar
        QTRY_VERIFY(m_view.program()->shell()->storeNotice().contains(QStringLiteral("only until Korvi closes")));
        QTRY_VERIFY(findAccessible(window(), QAccessible::StaticText, m_view.program()->shell()->storeNotice()));
        view::checkPageInBothThemes(m_view, QStringLiteral("main"));
    }

    // The user center tab, then the settings page: the size slider by keyboard is stored,
    // Esc goes back.
    void settingsByKeyboard() {
        failOnQmlFaults();
        QQuickItem *tab = findControl(window(), QAccessible::PageTab, QStringLiteral("User Center"));
        QVERIFY2(tab, qPrintable(view::describeTree(window())));
        view::clickOn(window(), tab);
        QTRY_VERIFY(tab->property("checked").toBool());
        QTRY_VERIFY2(findControl(window(), QAccessible::ListItem, QStringLiteral("Settings")),
                     qPrintable(view::describeTree(window())));
        view::checkPageInBothThemes(m_view, QStringLiteral("user-center"));

        QQuickItem *settingsRow = findControl(window(), QAccessible::ListItem, QStringLiteral("Settings"));
        settingsRow->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY2(findControl(window(), QAccessible::ListItem, QStringLiteral("Notification")),
                     qPrintable(view::describeTree(window())));
        QTRY_VERIFY(findAccessible(window(), QAccessible::ListItem, QStringLiteral("Notification"))->state().checked);
        QVERIFY(findControl(window(), QAccessible::Button, QStringLiteral("Back")));
        view::checkPageInBothThemes(m_view, QStringLiteral("settings"));

        const double before = m_view.program()->preferences()->fontSize();
        QQuickItem *slider = findControl(window(), QAccessible::Slider, QStringLiteral("Message Size: 14.0"));
        QVERIFY(slider);
        QTRY_VERIFY(findControl(window(), QAccessible::ListItem, QStringLiteral("Notification"))->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Tab);  // to the desktop notification switch, on at first
        QQuickItem *desktop = findControl(window(), QAccessible::ListItem, QStringLiteral("Desktop notifications"));
        QVERIFY(desktop);
        QTRY_VERIFY(desktop->hasActiveFocus());
        QVERIFY(findAccessible(window(), QAccessible::ListItem, QStringLiteral("Desktop notifications"))->state().checked);
        QTest::keyClick(window(), Qt::Key_Tab);  // on to the slider
        QTRY_VERIFY(slider->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Right);
        QTest::keyClick(window(), Qt::Key_Right);
        QTRY_COMPARE(m_view.program()->preferences()->fontSize(), before + 1.0);
        QVERIFY(findControl(window(), QAccessible::Slider, QStringLiteral("Message Size: 15.0")));

        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!findControl(window(), QAccessible::Slider, QStringLiteral("Message Size: 15.0")));
        QTRY_VERIFY(findControl(window(), QAccessible::ListItem, QStringLiteral("Settings")));
    }

    void cleanupTestCase() {
        m_view.stopProgram();
        m_store.reset();
    }
};

QTEST_MAIN(LoginViewTest)
#include "tst_login_view.moc"
