#pragma once
// The chat service's operations, independent of HTTP, grouped by what they act on:
// users, channels, members, messages, moderation, uploads, connections and search.
// Every operation checks the caller's capabilities, writes the records and sends the
// service's events; the routes call these and nothing below them.

#include "chat_cdn.h"
#include "chat_channels.h"
#include "chat_connections.h"
#include "chat_files.h"
#include "chat_members.h"
#include "chat_messages.h"
#include "chat_moderation.h"
#include "chat_search.h"
#include "chat_seed_writer.h"
#include "chat_users.h"

namespace dev::chat {

class ChatService : public QObject {
    Q_OBJECT
public:
    ChatService(Context &context, const ChatSettings &settings);

    Context &context() { return m_parts.ctx; }
    UserOps &users() { return m_users; }
    ChannelOps &channels() { return m_channels; }
    MemberOps &members() { return m_members; }
    MessageOps &messages() { return m_messages; }
    ModerationOps &moderation() { return m_moderation; }
    FileOps &files() { return m_files; }
    Cdn &cdn() { return m_cdn; }
    ConnectionOps &connections() { return m_connections; }
    SearchOps &search() { return m_search; }
    // Only for the demo data and the test seeders.
    SeedWriter &seedWriter() { return m_seedWriter; }

private:
    ChatParts m_parts;
    UserOps m_users;
    MemberOps m_members;
    MessageOps m_messages;
    ChannelOps m_channels;
    ModerationOps m_moderation;
    FileOps m_files;
    Cdn m_cdn{m_files};
    ConnectionOps m_connections;
    SearchOps m_search;
    SeedWriter m_seedWriter;
};

}  // namespace dev::chat
