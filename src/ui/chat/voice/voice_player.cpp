/*
 * Keeps what a voice-note view shows in step with the AudioBackend it owns. Backend reports update
 * the flags and the microsecond values and emit the matching signals, while play, pause, seek and
 * retry pass commands down. The constructor connects every report before setting the source.
 * Reaching the end of the media turns into a paused note at position 0 with status Ready.
 */
#include "voice_player.h"

#include <cmath>

VoicePlayer::VoicePlayer(QString url, std::unique_ptr<AudioBackend> backend, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_backend(std::move(backend)) {
    // Subscribed before the source is set, so that no report is missed.
    connect(m_backend.get(), &AudioBackend::statusChanged, this, &VoicePlayer::onStatus);
    connect(m_backend.get(), &AudioBackend::playingChanged, this, [this](bool playing) {
        if (playing == m_playing)
            return;
        m_playing = playing;
        emit playingChanged();
    });
    connect(m_backend.get(), &AudioBackend::durationChanged, this, [this](qint64 ms) {
        // Milliseconds become microseconds: 2500 ms is 2,500,000, and -1 stays unknown.
        m_durationUs = ms < 0 ? -1 : double(ms) * 1000;
        emit durationChanged();
    });
    connect(m_backend.get(), &AudioBackend::positionChanged, this, [this](qint64 ms) {
        m_positionUs = double(ms) * 1000;
        emit positionChanged();
    });
    m_backend->setSource(QUrl(m_url));
}

void VoicePlayer::onStatus(AudioBackend::Status status, const QString &error) {
    if (status == AudioBackend::Status::Completed) {
        // At the end: paused and back at the start, so the next press plays it again.
        m_backend->pause();
        m_backend->setPositionMs(0);
        m_positionUs = 0;
        emit positionChanged();
        if (m_playing) {
            m_playing = false;
            emit playingChanged();
        }
        status = AudioBackend::Status::Ready;
    }
    // A repeated report with the same status and error emits nothing.
    if (status == m_status && error == m_error)
        return;
    m_status = status;
    // Only Failed keeps an error text, and a generic one is used when the backend gave none.
    m_error = status == AudioBackend::Status::Failed
                  ? (error.isEmpty() ? QStringLiteral("The voice message could not be loaded.") : error)
                  : QString();
    emit statusChanged();
}

void VoicePlayer::play() {
    if (!hasFailed())
        m_backend->play();
}

void VoicePlayer::pause() {
    m_backend->pause();
}

void VoicePlayer::toggle() {
    if (m_playing)
        pause();
    else
        play();
}

void VoicePlayer::seek(double us) {
    if (!std::isfinite(us) || us < 0)
        return;
    // The value is floored to whole microseconds, then to milliseconds for the backend:
    // 1,234,567.8 seeks to 1234 ms while the position shows 1,234,567.
    const qint64 whole = static_cast<qint64>(std::floor(us));
    m_backend->setPositionMs(whole / 1000);
    m_positionUs = double(whole);
    emit positionChanged();
}

void VoicePlayer::retry() {
    if (!hasFailed())
        return;
    // The view shows loading at once, before any backend report.
    m_status = AudioBackend::Status::Loading;
    m_error.clear();
    emit statusChanged();
    // Clearing the source first makes setting the same address again a change of source.
    m_backend->setSource(QUrl());
    m_backend->setSource(QUrl(m_url));
}
