#pragma once
// The player of one voice note (one audio address), shared by every view that shows the
// note: playing flag, position and duration in microseconds, loading and failure. A note
// that reaches its end is paused and back at the start, ready to play again; one that
// fails to load says so and can be retried.

#include "audio_backend.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class VoicePlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("players come from a VoicePlayerPool")
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY statusChanged)
    Q_PROPERTY(bool failed READ hasFailed NOTIFY statusChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged)
    // Microseconds; -1 while unknown.
    Q_PROPERTY(double durationUs READ durationUs NOTIFY durationChanged)
    Q_PROPERTY(double positionUs READ positionUs NOTIFY positionChanged)

public:
    VoicePlayer(QString url, std::unique_ptr<AudioBackend> backend, QObject *parent = nullptr);

    QString url() const { return m_url; }
    bool isPlaying() const { return m_playing; }
    // No state reported yet, or the source still loading.
    bool isLoading() const { return m_status == AudioBackend::Status::Idle || m_status == AudioBackend::Status::Loading; }
    bool hasFailed() const { return m_status == AudioBackend::Status::Failed; }
    QString errorString() const { return m_error; }
    double durationUs() const { return m_durationUs; }
    double positionUs() const { return m_positionUs; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void toggle();
    // To `us` microseconds, cut to whole microseconds; playing or not stays as it was.
    Q_INVOKABLE void seek(double us);
    // Loads the source again after a failure.
    Q_INVOKABLE void retry();

signals:
    void playingChanged();
    void statusChanged();
    void durationChanged();
    void positionChanged();

private:
    void onStatus(AudioBackend::Status status, const QString &error);

    QString m_url;
    std::unique_ptr<AudioBackend> m_backend;
    AudioBackend::Status m_status = AudioBackend::Status::Idle;
    QString m_error;
    bool m_playing = false;
    double m_durationUs = -1;
    double m_positionUs = -1;
};
