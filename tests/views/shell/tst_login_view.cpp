// Signs in through the real login view, reaches the main page, and keeps pictures of both
// pages in the light and dark themes (build/view-images/) for a person to look at.

#include "devserver_fixture.h"
#include "view_input.h"

#include "app_config.h"
#include "my_app_state.h"
#include "navigator.h"
#include "preferences.h"
#include "program.h"
#include "secure_store.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

QQuickItem *visibleItem(QQuickWindow *window, const QString &name) {
    // Pages made by a StackView are QObject children of the window, not of its content item.
    for (QQuickItem *item : window->findChildren<QQuickItem *>(name))
        if (item->isVisible() && item->opacity() > 0)
            return item;
    return nullptr;
}

void typeInto(QQuickWindow *window, QQuickItem *field, const QString &text) {
    clickOn(window, field);
    QTRY_VERIFY(field->hasActiveFocus());
    typeText(window, text);
}

}  // namespace

class LoginViewTest : public QObject {
    Q_OBJECT
    DevServerFixture m_server;
    QTemporaryDir m_dir;
    platform::MemorySecureStore m_store;
    std::unique_ptr<Program> m_program;

    bool grab(const QString &name) {
        QQuickWindow *window = m_program->window();
        QTest::qWait(400);  // let transitions settle
        const QImage image = window->grabWindow();
        QDir().mkpath(QStringLiteral(KORVI_VIEW_IMAGES));
        const QString path = QStringLiteral(KORVI_VIEW_IMAGES "/%1.png").arg(name);
        qInfo("picture: %s", qPrintable(path));
        return !image.isNull() && image.save(path);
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
        ProgramOptions options;
        options.secureStore = &m_store;
        options.settingsFile = m_dir.filePath(QStringLiteral("settings.ini"));
        options.dataDirectory = m_dir.filePath(QStringLiteral("data"));
        m_program = std::make_unique<Program>(options);
        QVERIFY2(m_program->start(&error), qPrintable(error));
        m_program->window()->resize(1000, 700);
    }

    void signsInThroughTheLoginView() {
        QQuickWindow *window = m_program->window();
        QTRY_VERIFY2(visibleItem(window, QStringLiteral("loginButton")),
                     qPrintable(m_program->shell()->tasks()->lines().join(QLatin1Char('|'))));
        m_program->preferences()->setTheme(1);
        QVERIFY(grab(QStringLiteral("login-light")));
        m_program->preferences()->setTheme(-1);
        QVERIFY(grab(QStringLiteral("login-dark")));

        // A wrong password first: the error shows in upper case under the field.
        typeInto(window, visibleItem(window, QStringLiteral("usernameField")), QStringLiteral("alice"));
        typeInto(window, visibleItem(window, QStringLiteral("passwordField")), QStringLiteral("not-her-password"));
        clickOn(window, visibleItem(window, QStringLiteral("loginButton")));
        QTRY_VERIFY(visibleItem(window, QStringLiteral("passwordError")));
        QCOMPARE(visibleItem(window, QStringLiteral("passwordError"))->property("text").toString(),
                 QStringLiteral("INVALID USERNAME OR PASSWORD"));
        QVERIFY(grab(QStringLiteral("login-error-dark")));

        QQuickItem *password = visibleItem(window, QStringLiteral("passwordField"));
        clickOn(window, password);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        QVERIFY(!visibleItem(window, QStringLiteral("passwordError")));  // typing clears it
        typeText(window, m_server.demoUser(QStringLiteral("alice")).password);
        QTest::keyClick(window, Qt::Key_Return);  // Enter signs in

        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window, QStringLiteral("bottomNavigation")), 20000);
        QCOMPARE(m_program->shell()->navigator()->current()->name(), QStringLiteral("/home"));
        QTRY_VERIFY(!m_program->shell()->currentUserId().isEmpty());
        QVERIFY(grab(QStringLiteral("main-dark")));
        m_program->preferences()->setTheme(1);
        QVERIFY(grab(QStringLiteral("main-light")));

        // The user center tab, then the settings page from it.
        clickOn(window, visibleItem(window, QStringLiteral("userCenterTab")));
        QTRY_VERIFY(visibleItem(window, QStringLiteral("settingsRow")));
        QVERIFY(grab(QStringLiteral("user-center-light")));
        clickOn(window, visibleItem(window, QStringLiteral("settingsRow")));
        QTRY_VERIFY(visibleItem(window, QStringLiteral("fontSizeSlider")));
        QVERIFY(grab(QStringLiteral("settings-light")));
    }

    void cleanupTestCase() {
        m_program.reset();
    }
};

QTEST_MAIN(LoginViewTest)
#include "tst_login_view.moc"
