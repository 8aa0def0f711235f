/*
 * Edits one text key of a channel's extraData in place. m_stored holds the value the service
 * reports and m_editor the text being edited. follow resets the editor whenever the channel's
 * state object changes, while the extraDataChanged handler resets it only when m_key's value
 * changes. save runs saveEditor detached. update sends a partial update guarded by m_saving and
 * puts the stored value back on failure; subclasses can call it with other sets and unsets.
 */
#include "description_config_field.h"

#include "group_settings_update.h"

#include "chatkit/client/channel.h"
#include "chatkit/core/detached.h"

using namespace chatkit;

ChannelTextField::ChannelTextField(std::string key, QObject *parent) : ScreenState(parent), m_key(std::move(key)) {}

void ChannelTextField::setChannel(Channel *channel) {
    if (m_channel == channel)
        return;
    if (m_channel)
        disconnect(m_channel, nullptr, this, nullptr);
    // Drops the old state's connection before switching channels.
    disconnect(m_follow);
    m_channel = channel;
    if (m_channel)
        connect(m_channel, &Channel::stateChanged, this, &ChannelTextField::follow);
    follow();
    emit channelChanged();
}

void ChannelTextField::follow() {
    disconnect(m_follow);
    ChannelState *state = m_channel ? m_channel->state() : nullptr;
    if (state)
        m_follow = connect(state, &ChannelState::extraDataChanged, this, [this] {
            emit customDataChanged();
            const std::optional<QString> now = m_channel ? m_channel->extraData().text(m_key) : std::nullopt;
            // Example: stored "hi" and editor "hi there". A change to another key leaves now at
            // "hi", so the editor keeps "hi there", while customDataChanged still fires.
            if (now == m_stored)
                return;  // another key changed: unsaved text stays
            m_stored = now;
            m_editor = now.value_or(QString());
            emit editorChanged();
        });
    // A new state object resets the editor to the stored value, dropping unsaved text.
    m_stored = m_channel ? m_channel->extraData().text(m_key) : std::nullopt;
    m_editor = m_stored.value_or(QString());
    emit editorChanged();
    emit customDataChanged();
}

void ChannelTextField::setEditor(const QString &text) {
    if (m_editor == text)
        return;
    m_editor = text;
    emit editorChanged();
}

void ChannelTextField::revert() {
    // An absent value reverts to empty text, and differs stays true because nothing is stored.
    setEditor(m_stored.value_or(QString()));
    emit focusReleased();
}

void ChannelTextField::setSaving(bool saving) {
    if (m_saving != saving) {
        m_saving = saving;
        emit savingChanged();
    }
}

void ChannelTextField::save() {
    chatkit::runDetached([](QPointer<ChannelTextField> self) -> QCoro::Task<> {
        if (self)
            co_await self->saveEditor();
    }(this), QStringLiteral("save channel field"));
}

QCoro::Task<bool> ChannelTextField::saveEditor() {
    emit focusReleased();
    co_return co_await update(keyValue(m_key, m_editor.toStdString()), QStringList());
}

QCoro::Task<bool> ChannelTextField::update(Json set, QStringList unset) {
    // A save while another is in flight returns false without sending.
    if (!m_channel || m_saving)
        co_return false;
    QPointer<ChannelTextField> self(this);
    setSaving(true);
    const bool done = co_await updateChannelData(m_channel, std::move(set), std::move(unset), scope());
    if (!self)
        co_return false;
    setSaving(false);
    // The field shows what the service holds, never a value it did not take.
    if (!done)
        setEditor(m_stored.value_or(QString()));
    co_return done;
}
