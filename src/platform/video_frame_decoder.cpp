#include "video_frame_decoder.h"

#include "media_engine_check.h"

#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace platform {

namespace {

// A video whose first picture takes longer than this is treated as broken.
constexpr int kFrameTimeoutMs = 20000;

class MediaFrameDecoder : public VideoFrameDecoder {
public:
    MediaFrameDecoder() {
        m_timeout.setSingleShot(true);
        m_timeout.setInterval(kFrameTimeoutMs);
        connect(&m_timeout, &QTimer::timeout, this, [this] { finish({}, QStringLiteral("The video took too long to open.")); });
        m_endGrace.setSingleShot(true);
        m_endGrace.setInterval(kEndGraceMs);
        connect(&m_endGrace, &QTimer::timeout, this, [this] { finish({}, QStringLiteral("The video has no picture.")); });
    }

    void start(const QUrl &video) override {
        if (const QString problem = mediaEngineProblem(MediaUse::VideoFrames); !problem.isEmpty()) {
            QTimer::singleShot(0, this, [this, problem] { finish({}, problem); });
            return;
        }
        m_player = std::make_unique<QMediaPlayer>();
        m_sink = std::make_unique<QVideoSink>();
        m_player->setVideoSink(m_sink.get());
        connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) { take(frame); });
        connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString &text) { finish({}, text); });
        connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia)
                finish({}, QStringLiteral("The video cannot be played."));
            else if (status == QMediaPlayer::EndOfMedia && !take(m_sink->videoFrame()))
                // The player's thread may tell of the end of a short video before its
                // first frame has reached the sink: wait a little for it.
                m_endGrace.start();
        });
        m_timeout.start();
        // No audio output is set: playing long enough for one frame makes no sound.
        m_player->setSource(video);
        m_player->play();
    }

private:
    static constexpr int kEndGraceMs = 10000;

    // Ends with the frame when it holds a picture.
    bool take(const QVideoFrame &frame) {
        if (!frame.isValid())
            return false;
        const QImage image = frame.toImage();
        if (image.isNull())
            return false;
        finish(image, {});
        return true;
    }

    void finish(const QImage &frame, const QString &error) {
        if (m_done)
            return;
        m_done = true;
        m_timeout.stop();
        m_endGrace.stop();
        if (m_player)
            m_player->stop();
        emit finished(frame, error.isEmpty() && frame.isNull() ? QStringLiteral("The video has no picture.") : error);
    }

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QVideoSink> m_sink;
    QTimer m_timeout;
    QTimer m_endGrace;
    bool m_done = false;
};

}  // namespace

std::unique_ptr<VideoFrameDecoder> makeMediaFrameDecoder() {
    return std::make_unique<MediaFrameDecoder>();
}

}  // namespace platform
