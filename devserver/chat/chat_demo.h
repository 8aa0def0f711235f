#pragma once
// Demo data of the chat service (--seed demo): public channels (one with a description,
// one with a join link), groups, one-to-one chats, customer-service channels, the help
// assistant's chats, a few hundred messages with generated attachments, threads, pins,
// reactions and read states.

#include "chat_service.h"

namespace dev::chat {

void seedDemoChat(ChatService &service, const QList<AccountInfo> &accounts);

// Small generated files for the demo attachments.
QByteArray drawDemoPicture(const QString &title, int variant, QSize size);  // PNG
QByteArray drawDemoPhoto(const QString &title, int variant, QSize size);    // JPEG
QByteArray demoToneWav(double seconds, int frequency);
// A 256 × 144 Motion-JPEG AVI of `seconds` at 8 frames per second.
QByteArray demoVideo(const QString &title, int variant, int seconds);
// An A5 PDF with `title` on each page and one page per entry of `pages`.
QByteArray demoPdf(const QString &title, const QStringList &pages);
// The help assistant's picture, served at kHelpAssistantPicturePath.
QByteArray drawHelpAssistantPicture();
inline constexpr char kHelpAssistantPicturePath[] = "/demo/help_assistant.png";

// Test endpoint: writes {"count"} messages into channel {"cid"} in one transaction, by
// {"user_ids"} (default: its members) in turn, over weeks up to {"newest_at"} (default a
// minute ago), with every kind of content (lengths, links, mentions, quotes, reactions,
// edits, deletions, images, files, voice notes). Answers {"ids"}, oldest first.
Json seedMessages(ChatService &service, const Json &body);

// Test endpoint: {"count"} group channels of {"user_id"} and {"other_ids"}, "<prefix>-<n>"
// ({"prefix"} default "seeded"; {"public"} default false), channel n's last message n × 7
// minutes before now; a few messages each, some mentioning the user or carrying a picture
// or a file; every third channel unread for the user, every tenth muted by them.
// Answers {"cids"}, newest first.
Json seedChannels(ChatService &service, const Json &body);

// Test endpoint: {"count"} new users "<prefix>-<n>" (names and e-mails) and a group
// "messaging:<prefix>" (name {"name"}) of {"owner_id"} holding them all, in one
// transaction and without events. Answers {"cid", "user_ids"}.
Json seedGroup(ChatService &service, const Json &body);

}  // namespace dev::chat
