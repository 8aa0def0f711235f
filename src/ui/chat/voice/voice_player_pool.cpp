/*
 * Keeps one VoicePlayer per non-empty address, with a count of the views using it and a
 * single-shot idle timer. acquire finds or makes the entry and counts one more user. release, and
 * every change of playing, re-check the entry; the timer runs only while nobody uses the player
 * and it is not playing. When the timer fires it checks again, removes the entry and deletes the
 * player later, along with the timer, which is the player's child.
 */
#include "voice_player_pool.h"

VoicePlayerPool::VoicePlayerPool(QObject *parent) : VoicePlayerPool(makeMediaAudioBackend, parent) {}

VoicePlayerPool::VoicePlayerPool(AudioBackendFactory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)) {}

VoicePlayer *VoicePlayerPool::existing(const QString &url) const {
    const auto it = m_entries.constFind(url);
    return it == m_entries.cend() ? nullptr : it->player;
}

VoicePlayer *VoicePlayerPool::acquire(const QString &url) {
    if (url.isEmpty())
        return nullptr;
    auto it = m_entries.find(url);
    if (it == m_entries.end()) {
        Entry entry;
        entry.player = new VoicePlayer(url, m_factory(), this);
        entry.idle = new QTimer(entry.player);
        entry.idle->setSingleShot(true);
        // The handler captures the address rather than the entry, and looks the entry up again,
        // since it may be gone by the time the timer fires.
        connect(entry.idle, &QTimer::timeout, this, [this, url] {
            const auto e = m_entries.constFind(url);
            if (e == m_entries.cend() || e->users > 0 || e->player->isPlaying())
                return;
            VoicePlayer *player = e->player;
            m_entries.erase(e);
            player->deleteLater();
            emit countChanged();
        });
        // A note that stops playing while nobody shows it becomes idle then.
        connect(entry.player, &VoicePlayer::playingChanged, this, [this, url] { considerIdle(url); });
        it = m_entries.insert(url, entry);
        emit countChanged();
    }
    ++it->users;
    // A new user cancels any pending removal.
    it->idle->stop();
    return it->player;
}

void VoicePlayerPool::release(VoicePlayer *player) {
    if (!player)
        return;
    auto it = m_entries.find(player->url());
    // A player from another pool, one no longer in the pool, or a release with no users left is
    // ignored, so the count never drops below zero.
    if (it == m_entries.end() || it->player != player || it->users == 0)
        return;
    --it->users;
    considerIdle(player->url());
}

void VoicePlayerPool::considerIdle(const QString &url) {
    const auto it = m_entries.constFind(url);
    if (it == m_entries.cend())
        return;
    if (it->users == 0 && !it->player->isPlaying())
        it->idle->start(m_idleMs);
    else
        it->idle->stop();
}

void VoicePlayerPool::pauseOthers(VoicePlayer *except) {
    for (const Entry &e : std::as_const(m_entries))
        if (e.player != except && e.player->isPlaying())
            e.player->pause();
}

void VoicePlayerPool::setIdleMs(int ms) {
    // Negative times and unchanged values are ignored; a new time applies only to timers started
    // afterwards.
    if (ms == m_idleMs || ms < 0)
        return;
    m_idleMs = ms;
    emit idleMsChanged();
}
