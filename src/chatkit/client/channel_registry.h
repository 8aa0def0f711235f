#pragma once
// The channels a client holds: one shared state and at most one handle per channel id
// ("type:id"). States and handles are children of the client and go when it forgets them.

#include "chatkit/client/options.h"
#include "chatkit/models/channel_data.h"
#include "chatkit/wire/responses.h"

#include <QHash>
#include <QList>
#include <QString>

namespace chatkit {

class Channel;
class ChannelState;
class ClientContext;

class ChannelRegistry {
public:
    explicit ChannelRegistry(ClientContext &context) : m_context(context) {}

    ChannelState *state(const QString &cid) const { return m_states.value(cid); }
    QList<ChannelState *> states() const { return m_states.values(); }
    Channel *handle(const QString &cid) const { return m_handles.value(cid); }

    // The handle of a channel, made when unknown. Without an id, `data` must hold
    // "members": a held distinct channel of exactly those members is that channel.
    Channel *channel(const QString &type, const QString &id, const CustomData &data);
    // Registers a handle that has just learnt its id (the first one per id stays).
    void registerHandle(Channel *channel);

    // The registered state of a channel, made (empty) when unknown.
    ChannelState *ensureState(const ChannelData &data);
    // Registers a channel's local state as the state of that channel (owned).
    void adoptState(ChannelState *state);
    // Merges a channel answer into the registered state of its channel; the users it
    // names go to the client's users cache.
    ChannelState *applyChannelState(const ChannelStateData &data, bool watched, const MessagePage &page = {});

    // What every held state follows: the current user's mutes and changed users.
    void refreshMuted();
    void replaceUser(const UserPtr &user);

    // Drops every handle and state (deleted later).
    void forget();

private:
    Channel *knownDistinctChannel(const QString &type, const CustomData &data);

    ClientContext &m_context;
    QHash<QString, ChannelState *> m_states;
    QHash<QString, Channel *> m_handles;
};

}  // namespace chatkit
