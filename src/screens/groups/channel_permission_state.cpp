/*
 * Maps the drop-down's three entries onto the channel's extraData key SessionPermission::key:
 * entry 0 unsets it, entry 1 stores the shadowed name and entry 2 the ban name. currentIndex and
 * shownText are computed from the stored value on each read. setChannel and follow keep one
 * connection to the current state's extraDataChanged so that these properties re-notify. choose
 * runs store detached; store sets busy, sends the change through updateChannelData, then
 * re-notifies currentIndex so the view shows the stored value again.
 */
#include "channel_permission_state.h"

#include "group_settings_update.h"

#include "chatkit/client/channel.h"
#include "chatkit/core/detached.h"

using namespace chatkit;

namespace {
// Entry index -> value; entry 0 is "no value".
std::optional<SessionPermission::Value> valueAt(int index) {
    // Entry 0 and any other index give no value; store rejects out-of-range indexes before this is
    // reached.
    switch (index) {
    case 1:
        return SessionPermission::shadowed;
    case 2:
        return SessionPermission::ban;
    default:
        return std::nullopt;
    }
}
}  // namespace

ChannelPermissionState::ChannelPermissionState(QObject *parent) : ScreenState(parent) {}

void ChannelPermissionState::setChannel(Channel *channel) {
    if (m_channel == channel)
        return;
    if (m_channel)
        disconnect(m_channel, nullptr, this, nullptr);
    m_channel = channel;
    if (m_channel)
        connect(m_channel, &Channel::stateChanged, this, &ChannelPermissionState::follow);
    follow();
    emit channelChanged();
}

void ChannelPermissionState::follow() {
    // m_follow holds the single state connection; dropping it first leaves only the current
    // state's signal connected.
    disconnect(m_follow);
    if (ChannelState *state = m_channel ? m_channel->state() : nullptr)
        m_follow = connect(state, &ChannelState::extraDataChanged, this, &ChannelPermissionState::currentIndexChanged);
    emit currentIndexChanged();
}

QStringList ChannelPermissionState::entries() {
    return {QStringLiteral("Allow Send Messages"), QStringLiteral("Shadow Ban All User"),
            QStringLiteral("Block All User")};
}

std::optional<SessionPermission::Value> ChannelPermissionState::stored() const {
    if (!m_channel || !m_channel->state())
        return std::nullopt;
    // currentIndex turns an empty result into entry 0.
    return SessionPermission::fromString(m_channel->extraData().text(SessionPermission::key));
}

int ChannelPermissionState::currentIndex() const {
    const auto value = stored();
    if (!value)
        return 0;
    // Any value other than shadowed maps to entry 2.
    return *value == SessionPermission::shadowed ? 1 : 2;
}

QString ChannelPermissionState::shownText() const {
    static const QStringList shown{QStringLiteral("Allowed"), QStringLiteral("Shadowed"), QStringLiteral("Disabled")};
    // currentIndex returns only 0, 1 or 2, so the lookup stays in range.
    return shown.value(currentIndex());
}

void ChannelPermissionState::choose(int index) {
    runDetached([](QPointer<ChannelPermissionState> self, int index) -> QCoro::Task<> {
        if (self)
            co_await self->store(index);
    }(this, index), QStringLiteral("session permission"));
}

QCoro::Task<bool> ChannelPermissionState::store(int index) {
    // A choice made while another is being stored returns false and changes nothing.
    if (!m_channel || m_busy || index < 0 || index >= entries().size())
        co_return false;
    QPointer<ChannelPermissionState> self(this);
    m_busy = true;
    emit busyChanged();
    const auto value = valueAt(index);
    const QString key = QString::fromLatin1(SessionPermission::key);
    bool done = false;
    // A value sets the key to its name; no value sends an empty set and unsets the key.
    if (value)
        done = co_await updateChannelData(
            m_channel, keyValue(SessionPermission::key, SessionPermission::name(*value).toStdString()), QStringList(), scope());
    else
        done = co_await updateChannelData(m_channel, Json::object(), QStringList(key), scope());
    // If this was destroyed during the update, only the result is returned.
    if (!self)
        co_return done;
    m_busy = false;
    emit busyChanged();
    // The drop-down shows the stored value again, whatever the member picked.
    emit currentIndexChanged();
    co_return done;
}
