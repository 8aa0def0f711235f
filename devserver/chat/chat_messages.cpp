/*
 * Creates, edits and deletes messages and reactions. Each operation loads the channel or message
 * (requireMessage also checks that the reader may read the channel), checks the actor's
 * capability, writes through m_store, and then broadcasts through announceMessage or
 * announceReaction to the channel's watchers. sendMessage and deleteMessage write inside a
 * Database::Transaction and broadcast only after commit. Every edit ends in saveMessageEdit, which
 * enforces the length limit and stamps the times. Request keys not listed in kMessageReserved
 * become the message's custom data.
 */
#include "chat_messages.h"

#include "chat_error.h"
#include "chat_input.h"
#include "chat_permissions.h"
#include "json_writer.h"
#include "util.h"

#include <algorithm>
#include <set>

namespace dev::chat {

namespace {

// Message fields that the service owns or reads itself; everything else is custom data.
const std::set<std::string> kMessageReserved = {
    "id", "text", "html", "type", "user", "user_id", "cid", "attachments", "parent_id", "show_in_channel",
    "quoted_message_id", "quoted_message", "mentioned_users", "mentioned_channel", "mentioned_here",
    "mentioned_groups", "silent", "pinned", "pinned_at", "pinned_by", "pin_expires", "shadowed",
    "restricted_visibility", "poll_id", "poll", "created_at", "updated_at", "deleted_at",
    "message_text_updated_at", "latest_reactions", "own_reactions", "reaction_counts", "reaction_scores",
    "reaction_groups", "reply_count", "deleted_reply_count", "thread_participants", "i18n", "command", "args",
    "channel", "status", "member", "moderation", "reminder", "shared_location", "skip_push", "skip_enrich_url"};

// Fields that pinning touches, so that a pin needs only "pin-message".
const std::set<std::string> kPinFields = {"pinned", "pin_expires", "pinned_at", "pinned_by"};

// Keeps only non-reserved top-level keys: {"text":"hi","color":"red"} gives {"color":"red"}.
Json customOf(const Json &request) {
    Json custom = Json::object();
    for (const auto &[key, value] : request.items())
        if (!kMessageReserved.count(key))
            custom[key] = value;
    return custom;
}

// An absent or null field gives an empty array. Up to 30 objects are accepted and 31 are rejected.
// Each element must be an object before storedAttachments rewrites them against the base URL.
Json checkedAttachments(const Json &request, const QString &baseUrl) {
    Json attachments = optArray(request, "attachments");
    if (attachments.is_null())
        return Json::array();
    if (attachments.size() > 30)
        throwInput(QStringLiteral("a message can have at most 30 attachments"));
    for (const Json &a : attachments)
        if (!a.is_object())
            throwInput(QStringLiteral("attachments must be objects"));
    return storedAttachments(attachments, baseUrl);
}

}  // namespace

MessageOps::MessageOps(ChatParts &parts) : ChatOps(parts) {}

MessageRow MessageOps::requireMessage(const QString &id, const UserRow &reader) {
    auto message = m_store.message(id);
    if (!message)
        throwNotFound(QStringLiteral("message with id %1 does not exist").arg(id));
    // A message that exists in a channel the reader cannot read fails here, in requireReadable,
    // not as not-found.
    requireReadable(reader, requireChannel(message->cid));
    return *message;
}

// Keys in `extra` overwrite the base event's keys. saveMessageEdit and deleteMessage use this so
// that "user" names the editor or deleter instead of the author.
void MessageOps::announceMessage(const char *type, const ChannelRow &channel, const MessageRow &message, Json extra) {
    Json event = m_fanout.channelEvent(type, channel);
    event["message"] = m_render.message(message, {});
    event["message_id"] = s(message.id);
    event["user"] = m_render.user(message.userId);
    event["watcher_count"] = qint64(m_sockets.watcherIds(channel.cid).size());
    for (auto &[key, value] : extra.items())
        event[key] = value;
    auto personal = [this](const QString &id) { return m_fanout.unreadFields(id); };
    if (!message.shadowed) {
        m_fanout.toWatchers(channel.cid, event, personal);
        return;
    }
    // Everyone else sees a shadow-banned author's message marked shadowed; the author does not.
    m_fanout.toWatchers(channel.cid, event, personal, {message.userId});
    event["message"]["shadowed"] = false;
    // The author's own sockets that watch the channel get the event with shadowed false. It is
    // serialized as built, without the per-recipient unread fields that `personal` adds.
    for (Connection *c : m_sockets.connectionsOf(message.userId))
        if (c->watching().contains(channel.cid))
            m_sockets.sendRaw(c, QByteArray::fromStdString(serializeJson(event)));
}

void MessageOps::applyPin(const UserRow &actor, const ChannelRow &channel, MessageRow &message, bool pinned,
                          const Json &expires) {
    // No change and no expiry means nothing to do and no pin-message check. For example,
    // pinned:false on an unpinned message passes for anyone, while re-pinning with an expiry
    // proceeds and resets pinnedAt.
    if (pinned == message.pinned && expires.is_null())
        return;
    requireCapability(capabilities(actor, channel), "pin-message", QStringLiteral("PinMessage"));
    message.pinned = pinned;
    // Unpinning clears all three pin fields together.
    if (!pinned) {
        message.pinnedAt.clear();
        message.pinnedBy.clear();
        message.pinExpires.clear();
        return;
    }
    message.pinnedAt = isoNow();
    message.pinnedBy = actor.id;
    // Cleared before reading `expires`, so a null expiry gives a pin without an end and replaces
    // any earlier expiry.
    message.pinExpires.clear();
    if (expires.is_string()) {
        const QDateTime when = parseIsoTime(QString::fromStdString(expires.get<std::string>()));
        if (!when.isValid())
            throwInput(QStringLiteral("pin_expires must be an RFC 3339 time"));
        // The expiry is stored in the service's own ISO form, whatever RFC 3339 form was given.
        message.pinExpires = isoTime(when);
    } else if (!expires.is_null()) {
        throwInput(QStringLiteral("pin_expires must be an RFC 3339 time or null"));
    }
}

// `system` skips the send capability check and permits the system type. A non-empty `at` replaces
// the current time as the creation time.
MessageRow MessageOps::sendMessage(const UserRow &actor, const QString &cid, const Json &request, bool system,
                                   const QString &at) {
    ChannelRow channel = requireChannel(cid);
    if (!request.is_object())
        throwInput(QStringLiteral("SendMessage failed with error: \"message must be an object\""));
    MessageRow m;
    m.cid = cid;
    m.userId = actor.id;
    m.text = optText(request, "text");
    // The length is counted in QString units (UTF-16 code units), against the configured maximum.
    if (m.text.size() > m_settings.maxMessageLength)
        throw ChatError(code::MessageTooLong, 400,
                        QStringLiteral("SendMessage failed with error: \"message is too long (max %1 characters)\"")
                            .arg(m_settings.maxMessageLength));
    m.id = optText(request, "id");
    if (m.id.size() > 255)
        throwInput(QStringLiteral("SendMessage failed with error: \"message id is longer than 255 characters\""));
    // An empty id gets a fresh UUID. A client-given id must not already exist.
    if (m.id.isEmpty())
        m.id = newUuid();
    else if (m_store.message(m.id))
        throwInput(QStringLiteral("SendMessage failed with error: \"a message with ID %1 already exists\"").arg(m.id));
    m.parentId = optText(request, "parent_id");
    m.showInChannel = optBool(request, "show_in_channel").value_or(false);
    const QStringList caps = capabilities(actor, channel);
    if (!system)
        requireCapability(caps, m.parentId.isEmpty() ? "send-message" : "send-reply", QStringLiteral("SendMessage"));
    std::optional<MessageRow> parent;
    // The parent must be in the same channel and must not itself be a reply, so threads are one
    // level deep.
    if (!m.parentId.isEmpty()) {
        parent = m_store.message(m.parentId);
        if (!parent || parent->cid != cid)
            throwInput(QStringLiteral("SendMessage failed with error: \"parent message %1 does not exist\"").arg(m.parentId));
        if (!parent->parentId.isEmpty())
            throw ChatError(code::NestedReply, 400,
                            QStringLiteral("SendMessage failed with error: \"a reply cannot have replies\""));
    }
    m.quotedMessageId = optText(request, "quoted_message_id");
    if (!m.quotedMessageId.isEmpty()) {
        const auto quoted = m_store.message(m.quotedMessageId);
        if (!quoted || quoted->cid != cid)
            throwInput(QStringLiteral("SendMessage failed with error: \"quoted message %1 does not exist\"").arg(m.quotedMessageId));
    }
    m.attachments = checkedAttachments(request, m_ctx.server.baseUrl());
    // Mentioned ids that name no user are dropped silently.
    for (const QString &id : idList(optArray(request, "mentioned_users"), "mentioned_users"))
        if (m_store.user(id))
            m.mentionedUsers.push_back(s(id));
    const QString type = optText(request, "type");
    // An empty type or "regular" is always allowed. "system" is allowed only for system sends or
    // staff, and any other type is rejected. A parent id then forces "reply" regardless.
    if (!type.isEmpty() && type != QLatin1String("regular") && !(type == QLatin1String("system") && (system || isStaff(actor))))
        throwInput(QStringLiteral("SendMessage failed with error: \"message type %1 cannot be sent\"").arg(type));
    m.type = type.isEmpty() ? (system ? QStringLiteral("system") : QStringLiteral("regular")) : type;
    if (!m.parentId.isEmpty())
        m.type = QStringLiteral("reply");
    // Only system messages may have neither text nor attachments.
    if (m.text.trimmed().isEmpty() && m.attachments.empty() && m.type != QLatin1String("system"))
        throwInput(QStringLiteral("SendMessage failed with error: \"message text or attachments are required\""));
    m.silent = optBool(request, "silent").value_or(false);
    m.custom = customOf(request);
    const ChannelBan *ban = m_store.channelBan(cid, actor.id);
    // Shadowed when the actor is shadow-banned app-wide or has a shadow ban in this channel.
    m.shadowed = appShadowBanned(actor) || (ban && ban->shadow);
    m.createdAt = m.updatedAt = at.isEmpty() ? isoNow() : at;
    // Pinning on send goes through applyPin, so it still requires pin-message.
    if (optBool(request, "pinned").value_or(false))
        applyPin(actor, channel, m, true, request.value("pin_expires", Json()));

    // A thread reply without show_in_channel is not in the channel. It bumps only the parent's
    // replyCount and leaves lastMessageAt and unread counts alone.
    const bool inChannel = m.parentId.isEmpty() || m.showInChannel;
    const bool countsUnread = inChannel && !m.silent && !m.shadowed && m.type != QLatin1String("system");
    Database::Transaction tx(m_ctx.db);
    m_store.insertMessage(m);
    // Unlike countsUnread, this condition does not exclude system messages, so they still move
    // lastMessageAt.
    if (inChannel && !m.silent && !m.shadowed) {
        channel.lastMessageAt = m.createdAt;
        m_store.saveChannel(channel);
    }
    if (parent) {
        parent->replyCount += 1;
        m_store.updateMessage(*parent);
    }
    QStringList unreadFor;
    // Each member is copied so it can be changed before saveMember.
    for (MemberRow member : m_store.members(cid)) {
        // The sender's read state moves to the new message. A hidden channel stays hidden for the
        // sender only when the message does not count as unread.
        if (member.userId == actor.id) {
            member.lastRead = m.createdAt;
            member.lastReadMessageId = m.id;
            member.unreadMessages = 0;
            member.hidden = member.hidden && !countsUnread;
            m_store.saveMember(member);
            continue;
        }
        if (!countsUnread)
            continue;
        // Members who muted the sender get no unread increment, but a hidden channel is still
        // brought back for them.
        const auto mutes = m_store.userMutes(member.userId);
        if (std::none_of(mutes.begin(), mutes.end(), [&](const Mute &mute) { return mute.target == actor.id; }))
            unreadFor << member.userId;
        if (member.hidden) {
            member.hidden = false;  // a new message brings a hidden channel back
            m_store.saveMember(member);
        }
    }
    // All unread increments go to the store in one call, inside the same transaction as the
    // message.
    m_store.addUnread(cid, unreadFor);
    tx.commit();

    Json extra = Json::object();
    // For replies, the event also lists the thread's participants and the parent's author.
    if (parent) {
        Json participants = Json::array();
        for (const QString &id : m_store.threadParticipants(parent->id))
            participants.push_back(m_render.user(id));
        extra["thread_participants"] = participants;
        extra["parent_author"] = m_render.user(parent->userId);
    }
    announceMessage("message.new", channel, m, extra);
    if (countsUnread) {
        // Members not watching the channel get a personal notification.message_new with their own
        // view of the channel. The sender is skipped.
        for (const QString &id : m_fanout.membersNotWatching(cid)) {
            const UserRow *user = m_store.user(id);
            if (!user || id == actor.id)
                continue;
            Json event = m_fanout.channelEvent("notification.message_new", channel);
            event["channel"] = m_render.channel(channel, *user);
            event["message"] = m_render.message(m, {});
            event["message_id"] = s(m.id);
            event["watcher_count"] = qint64(m_sockets.watcherIds(cid).size());
            m_fanout.toUser(id, event, [this](const QString &uid) { return m_fanout.unreadFields(uid); });
        }
    }
    return m;
}

void MessageOps::saveMessageEdit(const UserRow &actor, MessageRow &m, const QString &oldText) {
    if (m.text.size() > m_settings.maxMessageLength)
        throw ChatError(code::MessageTooLong, 400, QStringLiteral("UpdateMessage failed with error: \"message is too long\""));
    m.updatedAt = isoNow();
    // textUpdatedAt moves only when the text really changed. An edit of attachments alone leaves
    // it as it was.
    if (m.text != oldText)
        m.textUpdatedAt = m.updatedAt;
    m_store.updateMessage(m);
    Json extra{{"user", m_render.user(actor)}};
    announceMessage("message.updated", requireChannel(m.cid), m, extra);
}

// A full replace: text, attachments, mentions, the quoted id and custom data are all taken from
// the request, so any of them left out is cleared. patchMessage instead touches only the keys it
// is given.
MessageRow MessageOps::updateMessage(const UserRow &actor, const QString &id, const Json &request) {
    MessageRow m = requireMessage(id, actor);
    const ChannelRow channel = requireChannel(m.cid);
    if (!request.is_object())
        throwInput(QStringLiteral("UpdateMessage failed with error: \"message must be an object\""));
    if (m.type == QLatin1String("deleted"))
        throwInput(QStringLiteral("UpdateMessage failed with error: \"a deleted message cannot be updated\""));
    const QStringList caps = capabilities(actor, channel);
    requireCapability(caps, m.userId == actor.id ? "update-own-message" : "update-any-message", QStringLiteral("UpdateMessage"));
    const QString oldText = m.text;
    m.text = optText(request, "text");
    m.attachments = checkedAttachments(request, m_ctx.server.baseUrl());
    m.mentionedUsers = Json::array();
    for (const QString &uid : idList(optArray(request, "mentioned_users"), "mentioned_users"))
        if (m_store.user(uid))
            m.mentionedUsers.push_back(s(uid));
    m.quotedMessageId = optText(request, "quoted_message_id");
    m.custom = customOf(request);
    if (auto pinned = optBool(request, "pinned"))
        applyPin(actor, channel, m, *pinned, request.value("pin_expires", Json()));
    // Unlike sendMessage, this check has no exception for system messages.
    if (m.text.trimmed().isEmpty() && m.attachments.empty())
        throwInput(QStringLiteral("UpdateMessage failed with error: \"message text or attachments are required\""));
    saveMessageEdit(actor, m, oldText);
    return m;
}

MessageRow MessageOps::patchMessage(const UserRow &actor, const QString &id, const Json &set, const QStringList &unset) {
    MessageRow m = requireMessage(id, actor);
    const ChannelRow channel = requireChannel(m.cid);
    if (!set.is_null() && !set.is_object())
        throwInput(QStringLiteral("set must be an object"));
    if (m.type == QLatin1String("deleted"))
        throwInput(QStringLiteral("UpdateMessagePartial failed with error: \"a deleted message cannot be updated\""));
    // A change that only touches pin fields skips the update-own/any-message check and relies on
    // applyPin's pin-message check. For example, set {"pinned": true} needs only pin-message.
    bool onlyPin = true;
    if (set.is_object())
        for (const auto &[key, value] : set.items())
            onlyPin &= kPinFields.count(key) > 0;
    for (const QString &key : unset)
        onlyPin &= kPinFields.count(s(key)) > 0;
    if (!onlyPin)
        requireCapability(capabilities(actor, channel), m.userId == actor.id ? "update-own-message" : "update-any-message",
                          QStringLiteral("UpdateMessagePartial"));
    const QString oldText = m.text;
    if (set.is_object()) {
        // Keys are applied in the object's iteration order. "pinned" reads "pin_expires" from the
        // same set, so the order of the two does not matter.
        for (const auto &[key, value] : set.items()) {
            if (key == "text") {
                m.text = optText(set, "text");
            } else if (key == "attachments") {
                m.attachments = checkedAttachments(set, m_ctx.server.baseUrl());
            } else if (key == "mentioned_users") {
                // Replaces the mention list wholesale with the given ids.
                m.mentionedUsers = Json::array();
                for (const QString &uid : idList(value, "mentioned_users"))
                    m.mentionedUsers.push_back(s(uid));
            } else if (key == "quoted_message_id") {
                m.quotedMessageId = optText(set, "quoted_message_id");
            } else if (key == "silent") {
                m.silent = optBool(set, "silent").value_or(false);
            } else if (key == "pinned") {
                applyPin(actor, channel, m, optBool(set, "pinned").value_or(false), set.value("pin_expires", Json()));
            } else if (key == "pin_expires" || key == "pinned_at" || key == "pinned_by") {
                // Set together with "pinned"; null means the default.
            } else if (kMessageReserved.count(key)) {
                throwInput(QStringLiteral("UpdateMessagePartial failed with error: \"field %1 cannot be set\"")
                               .arg(QString::fromStdString(key)));
            } else {
                // Any non-reserved key is stored as custom data.
                m.custom[key] = value;
            }
        }
    }
    // Unsetting "pinned" goes through applyPin, which needs pin-message unless the message is
    // already unpinned. Keys not handled here are erased from custom data.
    for (const QString &key : unset) {
        if (key == QLatin1String("pinned"))
            applyPin(actor, channel, m, false, nullptr);
        else if (key == QLatin1String("pin_expires"))
            m.pinExpires.clear();
        else if (key == QLatin1String("attachments"))
            m.attachments = Json::array();
        else if (key == QLatin1String("quoted_message_id"))
            m.quotedMessageId.clear();
        else
            m.custom.erase(s(key));
    }
    saveMessageEdit(actor, m, oldText);
    return m;
}

MessageRow MessageOps::deleteMessage(const UserRow &actor, const QString &id, bool hard) {
    MessageRow m = requireMessage(id, actor);
    const ChannelRow channel = requireChannel(m.cid);
    requireCapability(capabilities(actor, channel), m.userId == actor.id ? "delete-own-message" : "delete-any-message",
                      QStringLiteral("DeleteMessage"));
    const QString now = isoNow();
    Database::Transaction tx(m_ctx.db);
    // The parent's counters are touched only for a reply that is not already deleted, so deleting
    // a deleted reply again does not count twice. A hard delete lowers replyCount, but never below
    // 0. A soft delete raises deletedReplyCount.
    if (!m.parentId.isEmpty() && m.type != QLatin1String("deleted")) {
        if (auto parent = m_store.message(m.parentId)) {
            if (hard)
                parent->replyCount = std::max<qint64>(0, parent->replyCount - 1);
            else
                parent->deletedReplyCount += 1;
            m_store.updateMessage(*parent);
        }
    }
    // A hard delete removes the row, but the event still carries the message marked deleted.
    m.type = QStringLiteral("deleted");
    m.deletedAt = m.updatedAt = now;
    if (hard)
        m_store.hardDeleteMessage(m.id);
    else
        m_store.updateMessage(m);
    tx.commit();
    announceMessage("message.deleted", channel, m, Json{{"hard_delete", hard}, {"deleted_for_me", false},
                                                        {"user", m_render.user(actor)}});
    return m;
}

Json MessageOps::sendReaction(const UserRow &actor, const QString &messageId, const Json &request, bool enforceUnique) {
    MessageRow m = requireMessage(messageId, actor);
    const ChannelRow channel = requireChannel(m.cid);
    requireCapability(capabilities(actor, channel), "send-reaction", QStringLiteral("SendReaction"));
    if (!request.is_object())
        throwInput(QStringLiteral("SendReaction failed with error: \"reaction must be an object\""));
    ReactionRow r;
    r.messageId = m.id;
    r.userId = actor.id;
    r.type = optText(request, "type");
    // The type must be 1 to 30 characters. The score defaults to 1, and any key other than the
    // reserved ones becomes custom data.
    if (r.type.isEmpty() || r.type.size() > 30)
        throwInput(QStringLiteral("SendReaction failed with error: \"reaction type must be 1 to 30 characters\""));
    r.score = optInt(request, "score").value_or(1);
    for (const auto &[key, value] : request.items())
        if (key != "type" && key != "score" && key != "user" && key != "user_id" && key != "message_id")
            r.custom[key] = value;
    r.createdAt = r.updatedAt = isoNow();
    const auto existing = m_store.reactionsBy(m.id, actor.id);
    bool replaced = false;
    // A reaction of the same type is replaced and keeps its createdAt. With enforceUnique,
    // reactions of every other type are removed. For example, with like and love present, a new
    // like under enforceUnique drops love, replaces like and emits reaction.updated. Without a
    // same-type reaction or enforceUnique, it emits reaction.new.
    for (const ReactionRow &old : existing) {
        if (old.type == r.type) {
            r.createdAt = old.createdAt;
            replaced = true;
        } else if (enforceUnique) {
            m_store.removeReaction(m.id, actor.id, old.type);
            replaced = true;
        }
    }
    m_store.saveReaction(r);
    return announceReaction(replaced ? "reaction.updated" : "reaction.new", actor, channel, m, r);
}

Json MessageOps::deleteReaction(const UserRow &actor, const QString &messageId, const QString &type) {
    MessageRow m = requireMessage(messageId, actor);
    const ChannelRow channel = requireChannel(m.cid);
    // A placeholder built from the arguments, so the event has a reaction even when none of that
    // type existed. A stored reaction of that type replaces it.
    ReactionRow removed;
    removed.messageId = m.id;
    removed.userId = actor.id;
    removed.type = type;
    removed.createdAt = removed.updatedAt = isoNow();
    for (const ReactionRow &r : m_store.reactionsBy(m.id, actor.id))
        if (r.type == type)
            removed = r;
    m_store.removeReaction(m.id, actor.id, type);
    return announceReaction("reaction.deleted", actor, channel, m, removed);
}

Json MessageOps::announceReaction(const char *type, const UserRow &actor, const ChannelRow &channel,
                                  const MessageRow &m, const ReactionRow &reaction) {
    // The watchers' event renders the message with no viewer. The returned copy renders it for the
    // actor.
    Json event = m_fanout.channelEvent(type, channel);
    event["channel"] = m_render.channelBase(channel);
    event["message"] = m_render.message(m, {});
    event["message_id"] = s(m.id);
    event["reaction"] = m_render.reaction(reaction);
    event["user"] = m_render.user(actor);
    m_fanout.toWatchers(channel.cid, event);
    return Json{{"message", m_render.message(m, actor.id)}, {"reaction", m_render.reaction(reaction)}};
}

}  // namespace dev::chat
