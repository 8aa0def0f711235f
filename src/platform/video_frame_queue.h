#pragma once
// Video first frames, a few at a time: each decoder holds a media pipeline with its
// threads and buffers, so at most `maxRunning` run and the rest wait their turn.

#include "video_frame_decoder.h"

#include <QHash>
#include <QObject>

#include <deque>

namespace platform {

class VideoFrameQueue : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QImage &frame, const QString &error)>;

    explicit VideoFrameQueue(VideoFrameDecoderFactory factory = makeMediaFrameDecoder, int maxRunning = 2,
                             QObject *parent = nullptr);
    ~VideoFrameQueue() override;

    // Queues `video`; `done` runs once on this thread unless cancelled. Returns the ticket.
    quint64 enqueue(const QUrl &video, Done done);
    // Drops a waiting ticket, or stops its running decoder.
    void cancel(quint64 ticket);

    // Decoders alive, answering or being released.
    int runningCount() const { return int(m_running.size()); }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    struct Entry {
        quint64 ticket = 0;
        QUrl video;
        Done done;
    };
    struct Running {
        Done done;
        VideoFrameDecoder *decoder = nullptr;  // null once released, until it is gone
    };
    void startWaiting();
    void release(quint64 ticket);

    VideoFrameDecoderFactory m_factory;
    const int m_maxRunning;
    quint64 m_nextTicket = 1;
    std::deque<Entry> m_waiting;
    QHash<quint64, Running> m_running;
};

}  // namespace platform
