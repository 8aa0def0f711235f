/*
 * Mute switch that updates at once: setMuted puts the requested value in m_shown and runs apply
 * detached, which calls mute or unmute on the channel. muted() reports m_shown while a change is
 * pending, and otherwise the channel state's flag. m_pending counts overlapping changes, so the
 * switch returns to the stored value only when the last one finishes. followState connects to the
 * mutedChanged signal of each state object the channel reports.
 */
#include "channel_mute_state.h"

#include "chatkit/client/channel.h"
#include "chatkit/core/error.h"
#include "chatkit/core/detached.h"

ChannelMuteState::ChannelMuteState(chatkit::Channel *channel, QObject *parent) : QObject(parent), m_channel(channel) {
    if (channel)
        connect(channel, &chatkit::Channel::stateChanged, this, &ChannelMuteState::followState);
    followState();
}

void ChannelMuteState::followState() {
    if (chatkit::ChannelState *state = m_channel ? m_channel->state() : nullptr)
        connect(state, &chatkit::ChannelState::mutedChanged, this, &ChannelMuteState::changed, Qt::UniqueConnection);
    emit changed();
}

bool ChannelMuteState::known() const { return m_channel && m_channel->state(); }

bool ChannelMuteState::muted() const {
    if (m_shown)
        return *m_shown;
    return known() && m_channel->state()->isMuted();
}

void ChannelMuteState::setMuted(bool muted) {
    // Compares with the shown value, so a click that matches a pending change does nothing.
    if (!known() || muted == this->muted())
        return;
    chatkit::runDetached(apply(muted), QStringLiteral("mute"));
}

QCoro::Task<> ChannelMuteState::apply(bool muted) {
    QPointer<ChannelMuteState> self(this);
    QPointer<chatkit::Channel> channel = m_channel;
    m_shown = muted;
    ++m_pending;
    emit changed();
    QString failure;
    try {
        if (muted)
            co_await channel->mute();
        else
            co_await channel->unmute();
    } catch (const chatkit::ChatError &error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    // The last change to finish hands the switch back to the stored value.
    if (--m_pending == 0)
        m_shown.reset();
    emit changed();
    if (!failure.isEmpty())
        emit failed(failure);
}
