/*
 * Adapts QMediaPlayer to AudioBackend. The player's media status, errors, playback state, duration
 * and position become the backend's signals, and the four commands pass straight to the player.
 * makeMediaAudioBackend first asks whether the media engine can play audio. When a reason comes
 * back, it returns an UnavailableAudioBackend that fails each non-empty source with that reason
 * and ignores commands, so no QMediaPlayer is built.
 */
#include "audio_backend.h"
#include "media_engine_check.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace {

class MediaAudioBackend : public AudioBackend {
public:
    MediaAudioBackend() {
        // Routes the player's sound to this backend's own output object.
        m_player.setAudioOutput(&m_output);
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            // Status reports carry no error text; failures with text come from errorOccurred.
            emit statusChanged(map(s), {});
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            emit statusChanged(Status::Failed, text);
        });
        connect(&m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
            emit playingChanged(s == QMediaPlayer::PlayingState);
        });
        connect(&m_player, &QMediaPlayer::durationChanged, this,
                [this](qint64 ms) { emit durationChanged(ms > 0 ? ms : -1); });
        connect(&m_player, &QMediaPlayer::positionChanged, this, &AudioBackend::positionChanged);
    }

    void setSource(const QUrl &url) override { m_player.setSource(url); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void setPositionMs(qint64 ms) override { m_player.setPosition(ms); }

private:
    // Stalled and buffering both become Buffering, loaded and buffered both become Ready; the
    // return after the switch covers any status not listed.
    static Status map(QMediaPlayer::MediaStatus s) {
        switch (s) {
        case QMediaPlayer::NoMedia:
            return Status::Idle;
        case QMediaPlayer::LoadingMedia:
            return Status::Loading;
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
            return Status::Buffering;
        case QMediaPlayer::EndOfMedia:
            return Status::Completed;
        case QMediaPlayer::InvalidMedia:
            return Status::Failed;
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            return Status::Ready;
        }
        return Status::Idle;
    }

    QMediaPlayer m_player;
    QAudioOutput m_output;
};

// Where no player can be built: every source fails with the reason.
class UnavailableAudioBackend : public AudioBackend {
public:
    explicit UnavailableAudioBackend(QString reason) : m_reason(std::move(reason)) {}
    void setSource(const QUrl &url) override {
        // An empty address, as used to clear the source, reports nothing.
        if (!url.isEmpty())
            emit statusChanged(Status::Failed, m_reason);
    }
    void play() override {}
    void pause() override {}
    void setPositionMs(qint64) override {}

private:
    QString m_reason;
};

}  // namespace

std::unique_ptr<AudioBackend> makeMediaAudioBackend() {
    if (const QString problem = platform::mediaEngineProblem(platform::MediaUse::AudioPlayback); !problem.isEmpty())
        return std::make_unique<UnavailableAudioBackend>(problem);
    return std::make_unique<MediaAudioBackend>();
}
