// Voice-note players without audio hardware: a scripted engine stands in for Qt
// Multimedia. One player per address however many views show it; players outlive their
// views while playing and are released once idle; the end of a note pauses it at the
// start; positions in whole microseconds; a failed load can be retried. The views show
// the loading marker, then the player, found by their accessible names.

#include "voice_player_pool.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Korvi_UiPlugin)

namespace {

struct ScriptedLog {
    QList<QUrl> sources;
    QList<qint64> seeks;
    int plays = 0;
    int pauses = 0;
};

class ScriptedBackend : public AudioBackend {
public:
    explicit ScriptedBackend(ScriptedLog *log) : m_log(log) {}
    void setSource(const QUrl &url) override { m_log->sources << url; }
    void play() override {
        ++m_log->plays;
        emit playingChanged(true);
    }
    void pause() override {
        ++m_log->pauses;
        emit playingChanged(false);
    }
    void setPositionMs(qint64 ms) override { m_log->seeks << ms; }

    void report(Status status, const QString &error = {}) { emit statusChanged(status, error); }
    void load(qint64 durationMs) {
        report(Status::Ready);
        emit durationChanged(durationMs);
        emit positionChanged(0);
    }

private:
    ScriptedLog *m_log;
};

}  // namespace

class VoicePlayerPoolTest : public QObject {
    Q_OBJECT

    ScriptedLog log;
    QList<QPointer<ScriptedBackend>> backends;

    VoicePlayerPool *makePool(QObject *parent) {
        auto *pool = new VoicePlayerPool(
            [this] {
                auto backend = std::make_unique<ScriptedBackend>(&log);
                backends << backend.get();
                return std::unique_ptr<AudioBackend>(std::move(backend));
            },
            parent);
        pool->setIdleMs(30);
        return pool;
    }

private slots:
    void init() {
        log = {};
        backends.clear();
    }

    void onePlayerPerAddress() {
        QObject owner;
        VoicePlayerPool *pool = makePool(&owner);
        VoicePlayer *first = pool->acquire(QStringLiteral("http://cdn/a.wav"));
        VoicePlayer *again = pool->acquire(QStringLiteral("http://cdn/a.wav"));
        VoicePlayer *other = pool->acquire(QStringLiteral("http://cdn/b.wav"));
        QCOMPARE(first, again);
        QVERIFY(first != other);
        QCOMPARE(pool->count(), 2);
        QCOMPARE(log.sources, (QList<QUrl>{QUrl(QStringLiteral("http://cdn/a.wav")), QUrl(QStringLiteral("http://cdn/b.wav"))}));
        QVERIFY(first->isLoading());
        QCOMPARE(pool->acquire(QString()), nullptr);
    }

    // A view that goes away (scrolled off, reused) does not stop a playing note; a
    // view taking the note again before it idled out gets the same player.
    void playersOutliveTheirViews() {
        QObject owner;
        VoicePlayerPool *pool = makePool(&owner);
        const QString url = QStringLiteral("http://cdn/a.wav");
        VoicePlayer *player = pool->acquire(url);
        backends.last()->load(1500);
        player->play();
        pool->release(player);
        // A note released after it, and not playing, idles out: by then the playing one
        // would have too.
        const QString later = QStringLiteral("http://cdn/later.wav");
        pool->release(pool->acquire(later));
        QTRY_VERIFY(!pool->existing(later));
        QCOMPARE(pool->existing(url), player);
        QVERIFY(player->isPlaying());
        QCOMPARE(log.pauses, 0);

        QCOMPARE(pool->acquire(url), player);  // the view comes back
        player->pause();
        pool->release(player);
        QCOMPARE(pool->acquire(url), player);  // back before the idle time ran out
        pool->release(player);
        QPointer<VoicePlayer> watched(player);
        QTRY_VERIFY(!watched);
        QCOMPARE(pool->count(), 0);
        QCOMPARE(log.sources.count(QUrl(url)), 1);  // never made again meanwhile
    }

    void endPausesAtTheStart() {
        QObject owner;
        VoicePlayerPool *pool = makePool(&owner);
        VoicePlayer *player = pool->acquire(QStringLiteral("http://cdn/a.wav"));
        ScriptedBackend *backend = backends.last();
        backend->load(1500);
        QVERIFY(!player->isLoading());
        QCOMPARE(player->durationUs(), 1500000.0);
        player->play();
        emit backend->positionChanged(1500);
        QSignalSpy playing(player, &VoicePlayer::playingChanged);
        backend->report(AudioBackend::Status::Completed);
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->positionUs(), 0.0);
        QCOMPARE(log.seeks.last(), 0);
        QVERIFY(!player->isLoading());
        QCOMPARE(playing.count(), 1);
    }

    void seeksInWholeMicroseconds_data() {
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("positionUs");
        QTest::addColumn<qint64>("backendMs");
        QTest::newRow("fraction cut") << 1234567.9 << 1234567.0 << qint64(1234);
        QTest::newRow("start") << 0.0 << 0.0 << qint64(0);
        QTest::newRow("under a millisecond") << 999.99 << 999.0 << qint64(0);
    }
    void seeksInWholeMicroseconds() {
        QFETCH(double, to);
        QFETCH(double, positionUs);
        QFETCH(qint64, backendMs);
        QObject owner;
        VoicePlayerPool *pool = makePool(&owner);
        VoicePlayer *player = pool->acquire(QStringLiteral("http://cdn/a.wav"));
        backends.last()->load(3000);
        player->seek(to);
        QCOMPARE(player->positionUs(), positionUs);
        QCOMPARE(log.seeks.last(), backendMs);
        QVERIFY(!player->isPlaying());  // seeking while paused does not start it
        player->seek(-5);
        player->seek(qQNaN());
        QCOMPARE(log.seeks.size(), 1);
    }

    void failureShowsAndRetries() {
        QObject owner;
        VoicePlayerPool *pool = makePool(&owner);
        VoicePlayer *player = pool->acquire(QStringLiteral("http://cdn/gone.wav"));
        backends.last()->report(AudioBackend::Status::Failed, QStringLiteral("404"));
        QVERIFY(player->hasFailed());
        QVERIFY(!player->isLoading());
        QCOMPARE(player->errorString(), QStringLiteral("404"));
        player->play();
        QCOMPARE(log.plays, 0);
        player->retry();
        QVERIFY(!player->hasFailed());
        QVERIFY(player->isLoading());
        QCOMPARE(log.sources.last(), QUrl(QStringLiteral("http://cdn/gone.wav")));
        backends.last()->load(1000);
        QVERIFY(!player->hasFailed());
        QVERIFY(!player->isLoading());
    }

    // The views, driven through a scripted pool: marker while there is no address or it
    // loads, the player once loaded, the error mark with Retry after a failure.
    void views() {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        VoicePlayerPool *pool = makePool(&view);
        view.setColor(Qt::white);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nimport Korvi.Ui\n"
                          "Column {\n"
                          "  property VoicePlayerPool pool\n"
                          "  property alias first: first\n"
                          "  width: 260; height: 170; spacing: 10; padding: 5\n"
                          "  AudioPlayerMessage { id: first; objectName: 'first'; pool: parent.pool }\n"
                          "  AudioPlayerMessage { objectName: 'second'; pool: parent.pool; url: 'http://cdn/b.wav' }\n"
                          "  AudioPlayerMessage { objectName: 'third'; pool: parent.pool; url: 'http://cdn/gone.wav' }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/voice_views_test.qml")));
        QQuickItem *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties({{QStringLiteral("pool"), QVariant::fromValue(pool)}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(view.contentItem());
        view.resize(270, 180);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Items by their accessible name, as a screen reader finds them.
        auto byName = [&](const QString &name) -> QQuickItem * {
            for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
                if (!item->isVisible())
                    continue;
                for (QObject *child : item->children())
                    if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0 &&
                        child->property("name").toString() == name)
                        return item;
            }
            return nullptr;
        };
        QQuickItem *first = root->findChild<QQuickItem *>(QStringLiteral("first"));
        QVERIFY(first->property("showsMarker").toBool());  // no address yet: still uploading
        QCOMPARE(pool->count(), 2);

        first->setProperty("url", QStringLiteral("http://cdn/a.wav"));
        QCOMPARE(pool->count(), 3);
        QVERIFY(first->property("showsMarker").toBool());  // loading
        for (ScriptedBackend *backend : std::as_const(backends))
            backend->load(1500);
        backends.last()->report(AudioBackend::Status::Failed, QStringLiteral("not found"));
        QTRY_VERIFY(!first->property("showsMarker").toBool());
        QQuickItem *play = nullptr;
        QTRY_VERIFY((play = byName(QStringLiteral("Play voice message"))));
        QVERIFY(byName(QStringLiteral("Retry voice message")));
        QVERIFY(byName(QStringLiteral("Voice message position")));

        // From the keyboard: the control takes the focus and Space presses it.
        view.requestActivate();
        play->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(play->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_Space);
        QTRY_VERIFY(byName(QStringLiteral("Pause voice message")));
        QCOMPARE(log.plays, 1);

        QDir().mkpath(QStringLiteral(KORVI_VIEW_IMAGES));
        view.grabWindow().save(QStringLiteral(KORVI_VIEW_IMAGES "/voice-notes.png"));

        // The view reused for another note: the playing one keeps its player.
        QQuickItem *second = root->findChild<QQuickItem *>(QStringLiteral("second"));
        VoicePlayer *playing = pool->existing(QStringLiteral("http://cdn/b.wav"));
        QVERIFY(playing->isPlaying());
        second->setProperty("url", QStringLiteral("http://cdn/c.wav"));
        QCOMPARE(pool->existing(QStringLiteral("http://cdn/b.wav")), playing);
        QVERIFY(playing->isPlaying());
        second->setProperty("url", QStringLiteral("http://cdn/b.wav"));  // scrolled back
        QCOMPARE(second->property("player").value<VoicePlayer *>(), playing);
        delete root;
    }
};

QTEST_MAIN(VoicePlayerPoolTest)
#include "tst_voice_player_pool.moc"
