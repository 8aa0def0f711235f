#pragma once
// What a voice-note player needs of an audio engine: a source, play, pause, seek, and
// reports of its state. The engine on screen is Qt Multimedia; tests use a scripted one.

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class AudioBackend : public QObject {
    Q_OBJECT
public:
    enum class Status { Idle, Loading, Ready, Buffering, Completed, Failed };
    Q_ENUM(Status)

    using QObject::QObject;

    virtual void setSource(const QUrl &url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setPositionMs(qint64 ms) = 0;

signals:
    void statusChanged(AudioBackend::Status status, const QString &error);
    void playingChanged(bool playing);
    void durationChanged(qint64 ms);  // -1 while unknown
    void positionChanged(qint64 ms);
};

using AudioBackendFactory = std::function<std::unique_ptr<AudioBackend>()>;

// Qt Multimedia: a QMediaPlayer with its own audio output.
std::unique_ptr<AudioBackend> makeMediaAudioBackend();
