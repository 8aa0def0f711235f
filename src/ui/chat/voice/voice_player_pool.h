#pragma once
// The voice-note players of one page, one per audio address. Views take a player when
// they show a note and give it back when they stop showing it; the player outlives its
// views, so scrolling, delegate reuse or a view made again never stops or re-creates it.
// A player nobody shows and that is not playing is released after `idleMs`.

#include "voice_player.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class VoicePlayerPool : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int idleMs READ idleMs WRITE setIdleMs NOTIFY idleMsChanged)

public:
    explicit VoicePlayerPool(QObject *parent = nullptr);
    // Players made by `factory` (tests script their engine).
    explicit VoicePlayerPool(AudioBackendFactory factory, QObject *parent = nullptr);

    // The player of `url` (made when there is none), counted as shown once more.
    Q_INVOKABLE VoicePlayer *acquire(const QString &url);
    // One view fewer shows `player`.
    Q_INVOKABLE void release(VoicePlayer *player);
    // Pauses every player but `except` (one note plays at a time).
    Q_INVOKABLE void pauseOthers(VoicePlayer *except);

    int count() const { return static_cast<int>(m_entries.size()); }
    int idleMs() const { return m_idleMs; }
    void setIdleMs(int ms);
    VoicePlayer *existing(const QString &url) const;

signals:
    void countChanged();
    void idleMsChanged();

private:
    struct Entry {
        VoicePlayer *player = nullptr;
        int users = 0;
        QTimer *idle = nullptr;
    };
    void considerIdle(const QString &url);

    AudioBackendFactory m_factory;
    QHash<QString, Entry> m_entries;
    int m_idleMs = 30000;
};
