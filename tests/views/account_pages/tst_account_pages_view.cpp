// The account pages as a member meets them, by keyboard alone: sign-up with the server's
// refusal under its field, the recovery page's alert, and the profile page. Every control
// is found by its accessible role and name, every one is named, texts keep 4.5:1 in both
// themes, and pictures are kept (build/view-images/) for a person to look at.

#include "accessible_view.h"
#include "view_input.h"
#include "view_checks.h"
#include "view_program.h"

#include "my_app_state.h"
#include "navigator.h"
#include "preferences.h"
#include "program.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

using view::findAccessible;
using view::failOnQmlFaults;
using view::findControl;
using view::holdsFocus;

// Slots run in declaration order on one running program: sign-up ends on the login page that
// recovery starts from, and the profile slot restarts the program signed in.
class AccountPagesViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;

    QQuickWindow *window() const { return m_view.window(); }
    QQuickItem *focused() const { return window()->activeFocusItem(); }
    // The name of the page on top of the navigator, e.g. "/signup_page", used to check where a key
    // press led.
    QString topRoute() const { return m_view.program()->shell()->navigator()->current()->name(); }
    // Tab until `control` holds the focus; false after a whole round without it.
    bool tabTo(QQuickItem *control) {
        // Thirty presses is the bound on one round through the page's controls.
        for (int i = 0; i < 30; ++i) {
            if (holdsFocus(control, focused()))
                return true;
            QTest::keyClick(window(), Qt::Key_Tab);
            // Lets the key event be handled so the focus has moved before the next check.
            QTest::qWait(0);
        }
        // The last press is checked too, since the loop tests focus before each press.
        return holdsFocus(control, focused());
    }

private slots:
    void initTestCase() {
        // findControl looks items up by accessible role and name, so accessibility is turned on
        // before the program builds any page.
        QAccessible::setActive(true);
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        QVERIFY2(m_view.startProgram(&error), qPrintable(error));
        window()->resize(1000, 900);
        window()->requestActivate();
        // The first page may take long to appear; the sign-up button showing marks it loaded.
        QTRY_VERIFY_WITH_TIMEOUT(findControl(window(), QAccessible::Button, QStringLiteral("Sign Up")), 20000);
    }

    void signUpByKeyboard() {
        failOnQmlFaults();
        QQuickItem *open = findControl(window(), QAccessible::Button, QStringLiteral("Sign Up"));
        QVERIFY(tabTo(open));
        // Space presses the focused button.
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(topRoute(), QStringLiteral("/signup_page"));
        // Typing starts only once the form exists, otherwise keys land on the old page.
        QTRY_VERIFY(findControl(window(), QAccessible::EditableText, QStringLiteral("First Name")));

        // Enter in each field goes on to the next, top to bottom.
        const QList<QPair<QString, QString>> typed{
            {QStringLiteral("Username"), QStringLiteral("alice")},
            {QStringLiteral("First Name"), QStringLiteral("Alice")},
            {QStringLiteral("Last Name"), QStringLiteral("Again")},
            {QStringLiteral("Phone"), QString()},
            {QStringLiteral("Email"), QStringLiteral("alice.again@example.org")},
            {QStringLiteral("Confirm Email"), QStringLiteral("alice.again@example.org")},
            {QStringLiteral("Password"), QStringLiteral("Abcd1!xy")},
            {QStringLiteral("Confirm Password"), QStringLiteral("Abcd1!xz")},
        };
        // Each field must already hold the focus when reached: the page focuses Username first,
        // then Return in one field moves to the next, even in the empty Phone field.
        for (const auto &[name, text] : typed) {
            QQuickItem *field = findControl(window(), QAccessible::EditableText, name);
            QVERIFY2(field, qPrintable(name + QStringLiteral(": ") + view::describeTree(window())));
            QTRY_VERIFY2(holdsFocus(field, focused()), qPrintable(name));
            view::typeText(window(), text);
            QTest::keyClick(window(), Qt::Key_Return);
        }
        // The second password differs: the form says so and sends nothing.
        QTRY_VERIFY(findAccessible(window(), QAccessible::StaticText, QStringLiteral("Not Match")));
        QVERIFY2(findControl(window(), QAccessible::ComboBox, QStringLiteral("Country code")), qPrintable(view::describeTree(window())));
        QVERIFY(findControl(window(), QAccessible::CheckBox, QStringLiteral("Show password")));
        QVERIFY(findAccessible(window(), QAccessible::StaticText, QStringLiteral("Used for retrive password")));

        // Corrected, Enter signs up: the server's refusal shows under the user name.
        QQuickItem *confirm = findControl(window(), QAccessible::EditableText, QStringLiteral("Confirm Password"));
        // Since the form refused to send, Confirm Password still holds the focus after the loop.
        QTRY_VERIFY(holdsFocus(confirm, focused()));
        // Backspace removes the last character z, and y then matches the first password
        // "Abcd1!xy".
        QTest::keyClick(window(), Qt::Key_Backspace);
        view::typeText(window(), QStringLiteral("y"));
        QTest::keyClick(window(), Qt::Key_Return);
        // The server answers within ten seconds; it refuses the name alice, which is already
        // taken.
        QTRY_VERIFY_WITH_TIMEOUT(findAccessible(window(), QAccessible::StaticText, QStringLiteral("Username is already taken")),
                                 10000);
        view::checkPageInBothThemes(m_view, QStringLiteral("signup-errors"));

        // Escape goes back to the login page, which recoveryByKeyboard starts from.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(topRoute(), QStringLiteral("/login_page"));
    }

    void recoveryByKeyboard() {
        failOnQmlFaults();
        // The back transition must finish before the next button is searched for and focused.
        QVERIFY(m_view.waitForPagesToSettle());
        QQuickItem *open = findControl(window(), QAccessible::Button, QStringLiteral("Forget Password?"));
        QVERIFY(tabTo(open));
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(topRoute(), QStringLiteral("/forget_password"));
        QQuickItem *phone = nullptr;
        QTRY_VERIFY((phone = findControl(window(), QAccessible::EditableText, QStringLiteral("Phone Number"))));
        QTRY_VERIFY(holdsFocus(phone, focused()));
        view::typeText(window(), QStringLiteral("6502530001"));
        // The text is compared as formatted, not as typed.
        QTRY_COMPARE(phone->property("text").toString(), QStringLiteral("(650) 253-0001"));  // formatted as typed
        QVERIFY(findControl(window(), QAccessible::Button, QStringLiteral("Send SMS Code")));
        view::checkPageInBothThemes(m_view, QStringLiteral("forget-password"));
        // Return sends the code request; the server knows no account with this number.
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(findAccessible(window(), QAccessible::StaticText, QStringLiteral("No account uses this phone number")),
                                  qPrintable(view::describeTree(window())), 10000);
        // The alert does not navigate away from the page.
        QCOMPARE(topRoute(), QStringLiteral("/forget_password"));
        view::checkPageInBothThemes(m_view, QStringLiteral("forget-password-alert"));
    }

    void profileByKeyboard() {
        failOnQmlFaults();
        m_view.stopProgram();
        QString error;
        // A fresh program, already signed in, so the profile holds bob's data.
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("bob"), &error), qPrintable(error));
        window()->resize(1000, 900);
        window()->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(m_view.homePage(), 20000);  // the splash has gone
        QQuickItem *tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tab = findControl(window(), QAccessible::PageTab, QStringLiteral("User Center"))), 20000);
        // clickOn presses at the tab's place, so the tab must stop moving first.
        QVERIFY(view::waitUntilStill(tab));
        view::clickOn(window(), tab);
        QTRY_VERIFY(tab->property("checked").toBool());
        QQuickItem *row = nullptr;
        QTRY_VERIFY2((row = findControl(window(), QAccessible::ListItem, QStringLiteral("Profile"))),
                     qPrintable(view::describeTree(window())));
        row->forceActiveFocus(Qt::TabFocusReason);
        // Return on the focused row opens the profile page.
        QTest::keyClick(window(), Qt::Key_Return);
        QQuickItem *username = nullptr;
        QTRY_VERIFY2((username = findControl(window(), QAccessible::EditableText, QStringLiteral("Username"))),
                     qPrintable(view::describeTree(window())));
        // The fields fill in from the server after the page appears, so this waits for a name.
        QTRY_COMPARE(username->property("text").toString().isEmpty(), false);
        QQuickItem *email = findControl(window(), QAccessible::EditableText, QStringLiteral("Email"));
        QVERIFY(email);
        QCOMPARE(email->property("text").toString(), QStringLiteral("bob@demo.korvi.test"));
        for (const QString &name : {QStringLiteral("Change avatar"), QStringLiteral("Update"),
                                    QStringLiteral("Change Password"), QStringLiteral("Delete Account")})
            QVERIFY2(findControl(window(), QAccessible::Button, name), qPrintable(name));
        view::checkPageInBothThemes(m_view, QStringLiteral("profile"));

        // A taken user name: Enter in the e-mail updates, the refusal shows under the name.
        QTRY_VERIFY(holdsFocus(username, focused()));
        // Ctrl+A selects the current name so that the typed one replaces it.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        view::typeText(window(), QStringLiteral("alice"));
        QTest::keyClick(window(), Qt::Key_Return);
        // Return in the name field moves to the e-mail field, and Return there sends the update.
        QTRY_VERIFY(holdsFocus(email, focused()));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(findAccessible(window(), QAccessible::StaticText, QStringLiteral("Username is already taken")),
                                 10000);
        view::checkPageInBothThemes(m_view, QStringLiteral("profile-error"));
    }

    // The program is stopped after the last slot.
    void cleanupTestCase() { m_view.stopProgram(); }
};

QTEST_MAIN(AccountPagesViewTest)
#include "tst_account_pages_view.moc"
