#pragma once
// The first picture of a video, for its thumbnail. A decoder serves one video and is
// thrown away after it answered, which releases its player.

#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {

class VideoFrameDecoder : public QObject {
    Q_OBJECT
public:
    // Starts decoding; `finished` follows once, later, from the event loop.
    virtual void start(const QUrl &video) = 0;

signals:
    // The frame, or a null image with why there is none.
    void finished(const QImage &frame, const QString &error);
};

using VideoFrameDecoderFactory = std::function<std::unique_ptr<VideoFrameDecoder>()>;

// Qt Multimedia's player drawing into a video sink; where the media engine lacks what a
// video needs, every video fails at once with the reason.
std::unique_ptr<VideoFrameDecoder> makeMediaFrameDecoder();

}  // namespace platform
