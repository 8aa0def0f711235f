#pragma once
// The state every chat operation shares (the records, the live connections, the wire
// renderer and the event delivery), and the base of the operation classes with the
// lookups that nearly every operation starts with. Routes never see these: they call the
// operations that ChatService hands out.

#include "chat_fanout.h"
#include "context.h"

namespace dev::chat {

struct ChatSettings {
    qint64 healthCheckSeconds = 30;
    qint64 maxMessageLength = 5000;
};

struct ChatParts {
    ChatParts(Context &context, const ChatSettings &settings);

    Context &ctx;
    const ChatSettings settings;
    Store store;
    Sockets sockets;
    Render render;
    Fanout fanout;
};

class ChatOps {
protected:
    explicit ChatOps(ChatParts &parts);

    const UserRow &requireUser(const QString &id) const;
    const ChannelRow &requireChannel(const QString &cid) const;
    void requireReadable(const UserRow &user, const ChannelRow &channel) const;
    QStringList capabilities(const UserRow &user, const ChannelRow &channel) const;
    void sendUserEvent(const QSet<QString> &recipients, const Json &event);

    ChatParts &m_parts;
    Context &m_ctx;
    const ChatSettings &m_settings;
    Store &m_store;
    Sockets &m_sockets;
    Render &m_render;
    Fanout &m_fanout;
};

}  // namespace dev::chat
