#pragma once
// Records written as they are, without checks or events: only for the demo data and the
// test seeders, which write whole histories (in the past) in one transaction.

#include "chat_store.h"

namespace dev::chat {

class SeedWriter {
public:
    explicit SeedWriter(Store &store) : m_store(store) {}

    Database &db() { return m_store.db(); }

    const UserRow *user(const QString &id) const { return m_store.user(id); }
    void saveUser(const UserRow &user) { m_store.saveUser(user); }

    const ChannelRow *channel(const QString &cid) const { return m_store.channel(cid); }
    std::vector<const ChannelRow *> channels() const { return m_store.channels(); }
    void saveChannel(const ChannelRow &channel) { m_store.saveChannel(channel); }

    const std::vector<MemberRow> &members(const QString &cid) const { return m_store.members(cid); }
    QStringList memberIds(const QString &cid) const { return m_store.memberIds(cid); }
    void saveMember(const MemberRow &member) { m_store.saveMember(member); }

    std::optional<MessageRow> message(const QString &id) { return m_store.message(id); }
    void insertMessage(MessageRow &message) { m_store.insertMessage(message); }
    void saveReaction(const ReactionRow &reaction) { m_store.saveReaction(reaction); }

private:
    Store &m_store;
};

}  // namespace dev::chat
