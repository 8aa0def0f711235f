#include "video_frame_queue.h"

#include <QTimer>

#include <algorithm>

namespace platform {

VideoFrameQueue::VideoFrameQueue(VideoFrameDecoderFactory factory, int maxRunning, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_maxRunning(std::max(1, maxRunning)) {}

VideoFrameQueue::~VideoFrameQueue() {
    for (const Running &running : std::as_const(m_running))
        delete running.decoder;
}

quint64 VideoFrameQueue::enqueue(const QUrl &video, Done done) {
    const quint64 ticket = m_nextTicket++;
    m_waiting.push_back({ticket, video, std::move(done)});
    startWaiting();
    return ticket;
}

void VideoFrameQueue::cancel(quint64 ticket) {
    const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(), [ticket](const Entry &e) { return e.ticket == ticket; });
    if (waiting != m_waiting.end()) {
        m_waiting.erase(waiting);
        return;
    }
    if (m_running.contains(ticket)) {
        release(ticket);
        startWaiting();
    }
}

void VideoFrameQueue::startWaiting() {
    while (int(m_running.size()) < m_maxRunning && !m_waiting.empty()) {
        Entry entry = std::move(m_waiting.front());
        m_waiting.pop_front();
        VideoFrameDecoder *decoder = m_factory().release();
        m_running.insert(entry.ticket, {std::move(entry.done), decoder});
        const quint64 ticket = entry.ticket;
        connect(decoder, &VideoFrameDecoder::finished, this, [this, ticket](const QImage &frame, const QString &error) {
            const Done done = m_running.value(ticket).done;
            release(ticket);
            if (done)
                done(frame, error);
            startWaiting();
        });
        decoder->start(entry.video);
    }
}

void VideoFrameQueue::release(quint64 ticket) {
    VideoFrameDecoder *decoder = m_running.take(ticket).decoder;
    if (!decoder)
        return;
    decoder->disconnect(this);
    // Possibly inside its own signal: it goes, with its player, once that returns.
    decoder->deleteLater();
}

}  // namespace platform
