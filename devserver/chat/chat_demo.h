#pragma once
// Demo data of the chat service (--seed demo): public channels (one with a description,
// one with a join link), groups, one-to-one chats, customer-service channels, the help
// assistant's chats, a few hundred messages with generated attachments, threads, pins,
// reactions and read states.

#include "chat_service.h"

namespace dev::chat {

void seedDemoChat(ChatService &service, const QList<AccountInfo> &accounts);

// Small generated files for the demo attachments.
QByteArray drawDemoPicture(const QString &title, int variant, QSize size);
QByteArray demoToneWav(double seconds, int frequency);

}  // namespace dev::chat
