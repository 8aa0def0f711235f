/*
 * Runs video frame decoders in first-in, first-out order, at most `m_maxRunning` at once.
 * `startWaiting` moves entries from `m_waiting` into `m_running` and starts a decoder for each. A
 * finished decoder hands its result to `done` and is scheduled for deletion. Its slot frees only
 * when the decoder's `destroyed` fires, which then starts the next waiting entry.
 */
#include "video_frame_queue.h"

#include <QTimer>

#include <algorithm>

namespace platform {

VideoFrameQueue::VideoFrameQueue(VideoFrameDecoderFactory factory, int maxRunning, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_maxRunning(std::max(1, maxRunning)) {}

VideoFrameQueue::~VideoFrameQueue() {
    for (const Running &running : std::as_const(m_running)) {
        if (running.decoder) {
            // Disconnected first: otherwise `destroyed` would remove entries from `m_running` and
            // start new decoders while this loop walks it.
            running.decoder->disconnect(this);
            delete running.decoder;
        }
    }
}

quint64 VideoFrameQueue::enqueue(const QUrl &video, Done done) {
    // Tickets start at 1 and only grow, so a ticket is never reused.
    const quint64 ticket = m_nextTicket++;
    m_waiting.push_back({ticket, video, std::move(done)});
    startWaiting();
    return ticket;
}

void VideoFrameQueue::cancel(quint64 ticket) {
    // A cancelled waiting entry is dropped, and its `done` never runs.
    const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(), [ticket](const Entry &e) { return e.ticket == ticket; });
    if (waiting != m_waiting.end()) {
        m_waiting.erase(waiting);
        return;
    }
    // A running ticket loses its callback. A finished or unknown ticket leaves release with
    // nothing to do.
    release(ticket);
}

void VideoFrameQueue::startWaiting() {
    while (int(m_running.size()) < m_maxRunning && !m_waiting.empty()) {
        Entry entry = std::move(m_waiting.front());
        m_waiting.pop_front();
        // The queue takes the raw pointer. It is freed by `deleteLater` in `release` or directly
        // in the destructor.
        VideoFrameDecoder *decoder = m_factory().release();
        m_running.insert(entry.ticket, {std::move(entry.done), decoder});
        const quint64 ticket = entry.ticket;
        connect(decoder, &VideoFrameDecoder::finished, this, [this, ticket](const QImage &frame, const QString &error) {
            // Taken out before `release`, which clears `done`, and called afterwards, so the
            // callback may enqueue or cancel freely.
            const Done done = std::exchange(m_running[ticket].done, {});
            release(ticket);
            if (done)
                done(frame, error);
        });
        // Its place is free once it is gone, player and all.
        connect(decoder, &QObject::destroyed, this, [this, ticket] {
            // This runs only after the deferred deletion, so a released decoder still counts
            // against the limit until it is gone.
            m_running.remove(ticket);
            startWaiting();
        });
        decoder->start(entry.video);
    }
}

void VideoFrameQueue::release(quint64 ticket) {
    const auto running = m_running.find(ticket);
    if (running == m_running.end() || !running->decoder)
        return;
    // The entry stays in `m_running` with a null decoder, which makes a second release or cancel
    // return early.
    VideoFrameDecoder *decoder = std::exchange(running->decoder, nullptr);
    running->done = {};
    QObject::disconnect(decoder, &VideoFrameDecoder::finished, this, nullptr);
    // Possibly inside its own signal: it goes, with its player, once that returns.
    decoder->deleteLater();
}

}  // namespace platform
