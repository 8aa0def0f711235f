// The advertisements as a member meets them: the banner under the main page's lists (it
// closes), and on the next start the full-window advertisement of the splash, which
// Escape skips. Controls are found by accessible name; pictures go to build/view-images/.

#include "accessible_view.h"
#include "view_checks.h"
#include "view_input.h"
#include "view_program.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class SplashBannerViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;

    QQuickWindow *window() const { return m_view.window(); }
    QQuickItem *shown(const QString &name) const { return view::shownItemNamed(window(), name); }

    void start() {
        QString error;
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("alice"), &error), qPrintable(error));
        window()->resize(520, 860);
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        // A splash that stays a minute unless skipped, so the test sees it whatever the
        // machine's speed.
        const QByteArray config = "{\"splash\":{\"imgUrl\":\"/ads/splash.png\",\"linkUrl\":\"https://example.org/\","
                                  "\"interval\":86400000000,\"duration\":60000000},"
                                  "\"banner\":{\"imgUrl\":\"/ads/banner.png\",\"linkUrl\":\"https://example.org/\","
                                  "\"height\":90}}";
        QCOMPARE(m_view.server.send("PUT", QStringLiteral("/_test/ads/config"), config).status, 200);
    }

    void bannerUnderTheListsCloses() {
        view::failOnQmlFaults();
        start();
        // The first start has no stored advertisement: the logo, then the main page.
        QTRY_VERIFY_WITH_TIMEOUT(m_view.homePage(), 20000);
        QVERIFY(!shown(QStringLiteral("SKIP")));
        QQuickItem *close = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((close = shown(QStringLiteral("Close advertisement"))), 20000);
        QVERIFY(shown(QStringLiteral("Advertisement")));
        view::checkPageInBothThemes(m_view, QStringLiteral("main-page-banner"));
        view::clickOn(window(), close);
        QTRY_VERIFY(!shown(QStringLiteral("Close advertisement")));
        m_view.stopProgram();
    }

    void splashAdvertisementOnTheNextStartEscapeSkips() {
        view::failOnQmlFaults();
        start();
        QQuickItem *skip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((skip = shown(QStringLiteral("SKIP"))), 20000);
        QTRY_VERIFY(shown(QStringLiteral("Advertisement")));
        QVERIFY(m_view.savePicture(QStringLiteral("splash-advertisement")));
        QTest::keyClick(window(), Qt::Key_Escape);
        // Skipping ends the splash within its short exit.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("SKIP")), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(m_view.homePage(), 20000);
        m_view.stopProgram();
    }
};

QTEST_MAIN(SplashBannerViewTest)
#include "tst_splash_banner_view.moc"
