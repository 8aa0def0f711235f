/*
 * Drives the advertisement splash and its stored configuration with fake clocks and separate INI
 * preference files. Each preferences() call opens a new numbered INI file in one temporary
 * directory, so no test sees text stored by another. splash() builds a SplashState that reads
 * m_wall as wall time and m_elapsed as animation time. A test stores a configuration and a
 * last-show time, calls readStoredConfig and then forwardAnimations, and moves time with
 * advanceTo, which also ticks the state. Data-driven cases cover JSON reading and writing, whether
 * the ad shows, exit lengths, fades, skipping, and which link schemes reach the URL opener.
 */
#include "advertisement_config.h"
#include "advertisement_config_adapter.h"
#include "preferences.h"
#include "splash_state.h"
#include "url_opener.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One day in milliseconds: 24 × 3600 × 1000 = 86,400,000. The LL suffix makes the product 64-bit.
constexpr qint64 kDay = 24LL * 3600 * 1000;

}  // namespace

class AdvertisementTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counts the preference files made so far. It is pre-incremented, so names run p1.ini, p2.ini
    // and so on, and every call gets a new, empty store.
    int m_files = 0;
    // Fixed wall-clock time in milliseconds that every SplashState built here reads. No test
    // changes it, so last-show times are worked out relative to it.
    qint64 m_wall = 1700000000000;
    // Animation time in milliseconds reported by the elapsed clock. Tests set it directly or
    // through advanceTo, and init puts it back to 0.
    qint64 m_elapsed = 0;

    // Gives each caller its own INI-format QSettings store, owned by the returned Preferences.
    std::unique_ptr<platform::Preferences> preferences() {
        return std::make_unique<platform::Preferences>(std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("p%1.ini").arg(++m_files)), QSettings::IniFormat));
    }

    std::unique_ptr<SplashState> splash() {
        auto state = std::make_unique<SplashState>();
        // Both lambdas capture this, so the state sees later changes to m_wall and m_elapsed. The
        // state must not outlive the test object.
        state->setClock({[this] { return m_wall; }, [this] { return m_elapsed; }});
        return state;
    }

    // Runs the clock forward to `ms` after the animations started, reading it as frames do.
    void advanceTo(SplashState &state, qint64 ms) {
        m_elapsed = ms;
        // Lets the state update its fade and scale from the new clock value, as a rendered frame
        // would.
        state.tick();
    }

    // Builds a splash-only configuration with a picture and an https link. The duration is in
    // microseconds, so 3000000 gives the 3000 ms exit used in the decision table.
    static QByteArray splashConfig(qint64 durationUs) {
        const QByteArray head = "{\"splash\":{\"imgUrl\":\"http://ads/s.png\",\"linkUrl\":\"https://example.org/\",\"duration\":";
        return head + QByteArray::number(durationUs) + "}}";
    }

private slots:
    // Runs before each test function and each data row. It restarts animation time and unsets any
    // URL opener left behind by an earlier case.
    void init() {
        m_elapsed = 0;
        platform::UrlOpener::setCurrent(nullptr);
    }

    // hasSplash and durationUs are checked only when the text is readable. bannerHeight uses -1 to
    // mean no banner.
    void readsOrRefusesAConfiguration_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("hasSplash");
        QTest::addColumn<qint64>("durationUs");
        QTest::addColumn<double>("bannerHeight");

        QTest::newRow("empty object") << QByteArray("{}") << true << false << qint64(0) << -1.0;
        // An empty splash object still counts as present and gets the default duration. An empty
        // banner gets height 90.
        QTest::newRow("defaults") << QByteArray("{\"splash\":{},\"banner\":{}}") << true << true
                                  << SplashConfig::kDefaultDurationUs << 90.0;
        // JSON null fields count as absent, so defaults apply, and a null banner means no banner
        // at all.
        QTest::newRow("nulls are absent")
            << QByteArray("{\"splash\":{\"imgUrl\":null,\"duration\":null},\"banner\":null}") << true << true
            << SplashConfig::kDefaultDurationUs << -1.0;
        QTest::newRow("values") << QByteArray("{\"splash\":{\"duration\":5000000},\"banner\":{\"height\":120.5}}")
                                << true << true << qint64(5000000) << 120.5;
        // 3e6 is accepted because its value is whole even though it is written with an exponent.
        // The 1.5 row below is refused.
        QTest::newRow("exponent is still whole") << QByteArray("{\"splash\":{\"duration\":3e6}}") << true << true
                                                 << qint64(3000000) << -1.0;
        // A wrong JSON type in any field refuses the whole document rather than dropping just that
        // field.
        QTest::newRow("duration as text") << QByteArray("{\"splash\":{\"duration\":\"3000000\"}}") << false << false
                                          << qint64(0) << -1.0;
        QTest::newRow("fractional duration") << QByteArray("{\"splash\":{\"duration\":1.5}}") << false << false
                                             << qint64(0) << -1.0;
        QTest::newRow("height as text") << QByteArray("{\"banner\":{\"height\":\"90\"}}") << false << false << qint64(0)
                                         << -1.0;
        QTest::newRow("url as number") << QByteArray("{\"banner\":{\"imgUrl\":7}}") << false << false << qint64(0)
                                       << -1.0;
        QTest::newRow("splash as list") << QByteArray("{\"splash\":[]}") << false << false << qint64(0) << -1.0;
        QTest::newRow("not an object") << QByteArray("[1]") << false << false << qint64(0) << -1.0;
        QTest::newRow("not JSON") << QByteArray("<html>") << false << false << qint64(0) << -1.0;
    }

    void readsOrRefusesAConfiguration() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(bool, hasSplash);
        QFETCH(qint64, durationUs);
        QFETCH(double, bannerHeight);
        QString error;
        // On refusal fromJson returns nothing and fills error. A readable document leaves error
        // empty, as the next two checks require.
        const std::optional<AdvertisementConfig> config = AdvertisementConfig::fromJson(json, &error);
        QCOMPARE(config.has_value(), readable);
        QCOMPARE(error.isEmpty(), readable);
        if (!config)
            return;
        QCOMPARE(config->splash.has_value(), hasSplash);
        if (hasSplash)
            QCOMPARE(config->splash->durationUs, durationUs);
        // A missing banner maps to -1.0 to match the table's marker.
        QCOMPARE(config->banner ? config->banner->height : -1.0, bannerHeight);
    }

    void writesFieldsInTheirOrderAndRoundTrips() {
        // A default config writes both keys as null rather than leaving them out.
        const QByteArray empty = "{\"splash\":null,\"banner\":null}";
        QCOMPARE(AdvertisementConfig{}.toJson(), empty);
        AdvertisementConfig config;
        // Fields are given in the order they are written: imgUrl, linkUrl, interval, duration. A
        // linkUrl of nullopt is written as null.
        config.splash = SplashConfig{QStringLiteral("http://a/s.png"), std::nullopt, 7, 3000000};
        config.banner = BannerConfig{QStringLiteral("http://a/b.png"), QStringLiteral("https://x/"), 90};
        const QByteArray written = "{\"splash\":{\"imgUrl\":\"http://a/s.png\",\"linkUrl\":null,\"interval\":7,"
                                   "\"duration\":3000000},\"banner\":{\"imgUrl\":\"http://a/b.png\","
                                   "\"linkUrl\":\"https://x/\",\"height\":90}}";
        QCOMPARE(config.toJson(), written);
        // Reading the written text back gives a config equal to the one that wrote it.
        QCOMPARE(AdvertisementConfig::fromJson(config.toJson()), std::optional(config));

        // The adapter keeps the written form; an unreadable stored text is an error, not none.
        auto prefs = preferences();
        AdvertisementConfigAdapter adapter(prefs.get());
        // A store with nothing under the key reads as nullopt.
        QCOMPARE(adapter.read(), std::nullopt);
        adapter.write(config);
        QCOMPARE(adapter.read(), std::optional(config));
        prefs->setText(AdvertisementConfigAdapter::kKey, QString::fromUtf8("{\"banner\":{\"height\":\"x\"}}"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, adapter.read());
    }

    // Whether the advertisement shows, how long the exit takes and when the last showing
    // is written, from the stored configuration and the stored last showing.
    void decidesTheAdvertisement_data() {
        QTest::addColumn<QByteArray>("stored");  // empty: nothing stored
        QTest::addColumn<qint64>("lastShowAgoMs");  // -1: never shown
        // The expected results: whether the ad shows, the exit length in ms, and whether the
        // last-show key now holds m_wall.
        QTest::addColumn<bool>("showAd");
        QTest::addColumn<qint64>("exitMs");
        QTest::addColumn<bool>("lastShowWritten");

        // With nothing stored, the logo-only exit lasts 500 ms and no last-show time is written.
        QTest::newRow("first start") << QByteArray() << qint64(-1) << false << qint64(500) << false;
        // With a pictured splash the exit lasts duration / 1000 ms, so 3000000 µs gives 3000 ms.
        // Showing the ad records the current wall time.
        QTest::newRow("never shown") << splashConfig(3000000) << qint64(-1) << true << qint64(3000) << true;
        QTest::newRow("shown yesterday") << splashConfig(3000000) << kDay << true << qint64(3000) << true;
        // A last showing 2000 ms ago is within the 3000 ms duration, so no ad shows and the old
        // time stays. The next row shows that a gap exactly equal to the duration still shows
        // none.
        QTest::newRow("shown 2 s ago") << splashConfig(3000000) << qint64(2000) << false << qint64(3000) << false;
        QTest::newRow("exactly the duration") << splashConfig(3000000) << qint64(3000) << false << qint64(3000)
                                              << false;
        // Without imgUrl there is no ad, yet the exit still takes the configured 1000 ms.
        QTest::newRow("no picture") << QByteArray("{\"splash\":{\"duration\":1000000}}") << kDay << false
                                    << qint64(1000) << false;
        // A banner alone leaves the plain 500 ms logo exit.
        QTest::newRow("banner only") << QByteArray("{\"banner\":{\"imgUrl\":\"http://a/b.png\"}}") << kDay << false
                                     << qint64(500) << false;
        // Stored text that cannot be read is handled like nothing stored: no ad and the 500 ms
        // exit.
        QTest::newRow("unreadable stored text") << QByteArray("{\"splash\":{\"duration\":\"3\"}}") << kDay << false
                                                << qint64(500) << false;
    }

    void decidesTheAdvertisement() {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, lastShowAgoMs);
        QFETCH(bool, showAd);
        QFETCH(qint64, exitMs);
        QFETCH(bool, lastShowWritten);
        auto prefs = preferences();
        if (!stored.isEmpty())
            prefs->setText(AdvertisementConfigAdapter::kKey, QString::fromUtf8(stored));
        // Turns "ago" into an absolute wall time. For example, kDay ago stores 1700000000000 −
        // 86400000 = 1699913600000, and -1 stores nothing.
        const qint64 before = lastShowAgoMs < 0 ? -1 : m_wall - lastShowAgoMs;
        if (before >= 0)
            prefs->setInteger(SplashState::kLastShowKey, before);
        auto state = splash();
        state->readStoredConfig(prefs.get());
        QCOMPARE(state->showAd(), showAd);
        QCOMPARE(state->exitDurationMs(), exitMs);
        // A missing key reads as -1, which matches before when nothing was stored and nothing was
        // written.
        QCOMPARE(prefs->integer(SplashState::kLastShowKey).value_or(-1), lastShowWritten ? m_wall : before);
    }

    void logoSplashFadesOverItsExit() {
        auto prefs = preferences();
        auto state = splash();
        state->readStoredConfig(prefs.get());
        // Before the animations start, the layer is opaque and the logo is at its normal size.
        QCOMPARE(state->layerOpacity(), 1.0);
        QCOMPARE(state->logoScale(), 1.0);
        QVERIFY(!state->exitRunning());

        // Nothing moves before the shell starts the animations, however long start-up takes.
        advanceTo(*state, 10000);
        QCOMPARE(state->layerOpacity(), 1.0);
        // Reset to 0 so that forwardAnimations starts the exit at animation time 0.
        m_elapsed = 0;
        state->forwardAnimations();
        QVERIFY(state->exitRunning());
        advanceTo(*state, 250);
        // Halfway through the 500 ms exit, the opacity is 0.5 and the scale is halfway from 1.0 to
        // 1.5.
        QCOMPARE(state->layerOpacity(), 0.5);
        QCOMPARE(state->logoScale(), 1.25);  // the ease-in-out curve is symmetric about its middle
        QVERIFY(!state->done());
        advanceTo(*state, 500);
        QCOMPARE(state->logoScale(), 1.5);
        QVERIFY(state->done());
    }

    void advertisementStaysUntilItsLastFadeAndSkips() {
        auto prefs = preferences();
        prefs->setText(AdvertisementConfigAdapter::kKey, QString::fromUtf8(splashConfig(3000000)));
        auto state = splash();
        state->readStoredConfig(prefs.get());
        QVERIFY(state->showAd());
        QCOMPARE(state->adImageUrl(), QStringLiteral("http://ads/s.png"));
        state->forwardAnimations();
        // The ad layer stays fully opaque until the last 300 ms. At 2700 of 3000 ms it is still
        // 1.0, and at 2850 ms, halfway through that fade, it is 0.5.
        advanceTo(*state, 2700);
        QCOMPARE(state->layerOpacity(), 1.0);
        advanceTo(*state, 2850);
        // Compared with a tolerance because the fade position is computed in floating point.
        QVERIFY(qAbs(state->layerOpacity() - 0.5) < 1e-9);
        advanceTo(*state, 3000);
        QVERIFY(state->done());

        // The next start, a moment later, shows none.
        m_elapsed = 0;
        // A state that has not read the preferences shows no ad.
        QVERIFY(!splash()->showAd());
        auto secondStart = splash();
        // The first start wrote the current wall time as the last showing, so a start with zero
        // gap is refused.
        secondStart->readStoredConfig(prefs.get());
        QVERIFY(!secondStart->showAd());

        // SKIP a second into the exit: the rest takes 300 ms and fades all the way.
        auto again = splash();
        // Removing the last-show key makes the ad eligible again on this third start.
        prefs->remove(SplashState::kLastShowKey);
        again->readStoredConfig(prefs.get());
        again->forwardAnimations();
        advanceTo(*again, 1000);
        again->skip();
        // The skip replaces the rest of the exit with 300 ms counted from the skip, so it ends at
        // 1000 + 300 = 1300 ms.
        QCOMPARE(again->exitDurationMs(), qint64(300));
        // The logo jumps straight to its end size of 1.5 at the skip.
        QCOMPARE(again->logoScale(), 1.5);
        advanceTo(*again, 1150);
        QVERIFY(!again->done());
        QVERIFY(again->layerOpacity() < 1.0);
        advanceTo(*again, 1300);
        QVERIFY(again->done());
    }

    // Only http and https links reach the opener. file: and javascript: links are dropped without
    // being opened.
    void opensOnlyWebLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.org/a" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
    }

    void opensOnlyWebLinks() {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        platform::RecordingUrlOpener opener;
        // Installs the recording opener as the current one for the process. It is unset again
        // before the comparison, so nothing keeps a pointer to this local object.
        platform::UrlOpener::setCurrent(&opener);
        auto prefs = preferences();
        prefs->setText(AdvertisementConfigAdapter::kKey,
                       QString::fromUtf8("{\"splash\":{\"imgUrl\":\"http://a/s.png\",\"linkUrl\":\"%1\"}}").arg(link));
        auto state = splash();
        state->readStoredConfig(prefs.get());
        state->openLink();
        platform::UrlOpener::setCurrent(nullptr);
        // An opened link is recorded exactly once, as the QUrl parsed from the same text.
        QCOMPARE(opener.opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(AdvertisementTest)
#include "tst_advertisement.moc"
