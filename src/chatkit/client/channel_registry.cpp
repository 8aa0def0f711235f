/*
 * Keeps the client's channels keyed by cid ("type:id"): one shared ChannelState per channel and at
 * most one Channel handle, both made on demand. channel() returns a registered handle or makes
 * one, and a handle asked for without an id may resolve to a held distinct channel with the same
 * members. Query answers go through applyChannelState: ensureState finds or makes the state,
 * applyQuery merges the answer into it, and the users it names go to the client's cache. forget()
 * empties both maps before scheduling each object's deletion.
 */
#include "chatkit/client/channel_registry.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"

namespace chatkit {

Channel *ChannelRegistry::channel(const QString &type, const QString &id, const CustomData &data) {
    if (!id.isEmpty()) {
        // Handles are looked up by the same "type:id" key that registerHandle stores under.
        if (Channel *known = m_handles.value(type + QLatin1Char(':') + id))
            return known;
    } else if (Channel *known = knownDistinctChannel(type, data)) {
        return known;  // the service would answer with this very channel
    }
    // A handle made without an id is not registered here; it can only be registered once it has a
    // cid.
    auto *handle = new Channel(m_context, type, id, data);
    if (!id.isEmpty())
        registerHandle(handle);
    return handle;
}

// Entries may be plain user ids or objects with a string "user_id"; any other entry gives up with
// nullptr rather than guess. For example, ["b", {"user_id": "a"}, "b"] becomes ["a", "b"] after
// sorting and removing duplicates.
Channel *ChannelRegistry::knownDistinctChannel(const QString &type, const CustomData &data) {
    const Json &members = data.value("members");
    if (!members.is_array() || members.empty())
        return nullptr;
    QStringList wanted;
    for (const Json &m : members) {
        if (m.is_string())
            wanted << QString::fromStdString(m.get<std::string>());
        else if (m.is_object() && m.contains("user_id") && m["user_id"].is_string())
            wanted << QString::fromStdString(m["user_id"].get<std::string>());
        else
            return nullptr;
    }
    wanted.sort();
    wanted.removeDuplicates();
    for (ChannelState *s : std::as_const(m_states)) {
        // Both the loaded members and the member count must equal the wanted size, so a channel
        // whose member list is only partly loaded never matches.
        if (s->type() != type || !s->isDistinct() || s->members().size() != wanted.size() ||
            s->memberCount() != wanted.size())
            continue;
        QStringList ids;
        for (const Member &m : s->members())
            ids << m.id();
        ids.sort();
        // Going back through channel() returns the registered handle for that id, or makes and
        // registers one.
        if (ids == wanted)
            return channel(type, s->id(), CustomData());
    }
    return nullptr;
}

void ChannelRegistry::registerHandle(Channel *channel) {
    const QString cid = channel->cid();
    // The first handle registered for a cid stays; a later one with the same cid is ignored.
    if (!cid.isEmpty() && !m_handles.contains(cid))
        m_handles.insert(cid, channel);
}

ChannelState *ChannelRegistry::ensureState(const ChannelData &data) {
    ChannelState *state = m_states.value(data.cid);
    if (!state) {
        // The client is both the state's client pointer and its QObject parent.
        state = new ChannelState(&m_context.client, data, &m_context.client);
        m_states.insert(data.cid, state);
    }
    return state;
}

void ChannelRegistry::adoptState(ChannelState *state) {
    // A state with an empty cid, or one whose cid is already registered, is left alone and its
    // parent is not changed.
    if (!state || state->cid().isEmpty() || m_states.contains(state->cid()))
        return;
    state->setParent(&m_context.client);
    m_states.insert(state->cid(), state);
}

ChannelState *ChannelRegistry::applyChannelState(const ChannelStateData &data, bool watched, const MessagePage &page) {
    ChannelState *state = ensureState(data.channel);
    state->applyQuery(data, page);
    // This only ever turns watching on; passing false leaves the flag as it was.
    if (watched)
        state->setWatched(true);
    ClientState *users = m_context.client.state();
    for (const Member &m : data.members)
        users->updateUser(m.user);
    for (const Read &r : data.reads)
        users->updateUser(r.user);
    users->updateUsers(data.watchers);
    return state;
}

void ChannelRegistry::refreshMuted() {
    for (ChannelState *s : std::as_const(m_states))
        s->refreshMuted();
}

void ChannelRegistry::replaceUser(const UserPtr &user) {
    for (ChannelState *s : std::as_const(m_states))
        s->replaceUser(user);
}

void ChannelRegistry::forget() {
    const auto handles = m_handles.values();
    const auto states = m_states.values();
    // The maps are emptied first, so no lookup returns an object that is only waiting for its
    // deferred deletion.
    m_handles.clear();
    m_states.clear();
    for (Channel *h : handles)
        h->deleteLater();
    for (ChannelState *s : states)
        s->deleteLater();
}

}  // namespace chatkit
