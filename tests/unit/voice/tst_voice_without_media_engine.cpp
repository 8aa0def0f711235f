// A machine whose media engine lacks its plugins: a voice note shows why it cannot play,
// and the program does not crash building a player (Qt's GStreamer player did).

#include "voice_player.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class VoiceWithoutMediaEngineTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_empty;

private slots:
    void initTestCase() {
        // GStreamer finds no plugins at all: set before anything in the process starts it.
        QVERIFY(m_empty.isValid());
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", m_empty.path().toUtf8());
        qputenv("GST_PLUGIN_PATH_1_0", m_empty.path().toUtf8());
        qputenv("GST_REGISTRY_1_0", m_empty.filePath(QStringLiteral("registry.bin")).toUtf8());
    }

    void voiceNoteFailsWithTheReason() {
        VoicePlayer player(QStringLiteral("http://127.0.0.1:9/voice.wav"), makeMediaAudioBackend());
        QTRY_VERIFY(player.hasFailed());
        QVERIFY2(player.errorString().contains(QLatin1String("GStreamer")), qPrintable(player.errorString()));
        player.play();
        QVERIFY(!player.isPlaying());
        // Another note on the same machine fails the same way.
        VoicePlayer second(QStringLiteral("http://127.0.0.1:9/other.wav"), makeMediaAudioBackend());
        QTRY_VERIFY(second.hasFailed());
    }
};

QTEST_GUILESS_MAIN(VoiceWithoutMediaEngineTest)
#include "tst_voice_without_media_engine.moc"
