// A channel handle: sending, editing and deleting messages, threads, reactions, reads,
// typing, and the uploads of attachments.

#include "chatkit/client/channel.h"

#include "chatkit/client/attachment_uploader.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/core/ids.h"
#include "chatkit/core/log.h"
#include "chatkit/wire/decoder.h"
#include "chatkit/wire/encoder.h"

namespace chatkit {

namespace {

// The id is percent-encoded so that it stays one path segment: an id "a/b" with suffix "/replies"
// gives "/messages/a%2Fb/replies".
QString messagePath(const QString &id, const QString &suffix = {}) {
    return QStringLiteral("/messages/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) + suffix;
}

// The service refuses a second message with an id it already stored: then the first
// attempt went through and only its answer was lost.
bool isDuplicateId(const ChatError &e) {
    // Only an Api error with code 4 counts, and only when its text also contains "already exists"
    // or "duplicate", in any letter case; any other error is a real failure for post().
    return e.kind() == ChatError::Kind::Api && e.code() == 4 &&
           (e.message().contains(QLatin1String("already exists"), Qt::CaseInsensitive) ||
            e.message().contains(QLatin1String("duplicate"), Qt::CaseInsensitive));
}

}  // namespace

// Does nothing while the channel has no state, so a local copy shows only in a loaded channel or
// one with a local state.
void Channel::putLocal(const Message &message) {
    if (ChannelState *s = state())
        s->upsertMessage(message);
}

// Steps: fill in the message, show it locally with status Sending, upload its files, then post it.
// The id is fixed before anything is shown, and every later step (progress, retry, outbox,
// duplicate detection) finds the message by that id.
QCoro::Task<Message> Channel::sendMessage(Message message, SendMessageOptions options) {
    requireId("sendMessage");
    const auto &me = m_client->currentUser();
    if (!me)
        throw ChatError(ChatError::Kind::Client, QStringLiteral("no user is connected"));
    // An id the caller set is kept; only an empty one gets a new id built from the current user's
    // id.
    if (message.id.isEmpty())
        message.id = newMessageId(me->id);
    message.cid = cid();
    // Prefers the client's shared User object for this id; when there is none, a copy of the
    // connected user's record, sliced to User, is used.
    message.user = m_client->user(me->id);
    if (!message.user)
        message.user = std::make_shared<const User>(static_cast<const User &>(*me));
    // The type follows parentId alone: empty gives "regular", anything else gives "reply".
    message.type = message.parentId.isEmpty() ? QStringLiteral("regular") : QStringLiteral("reply");
    message.status = Message::Status::Sending;
    ChannelState *s = ensureState();
    // Only top-level messages need the newest window; a thread reply does not depend on where the
    // main list is scrolled.
    if (s->hasNewerMessages() && message.parentId.isEmpty()) {
        // The reader is back in the history: the new message goes after the newest ones.
        QPointer<Channel> self(this);
        try {
            co_await loadLatestMessages();
        } catch (const ChatError &e) {
            // A failed reload is only logged; the send still goes on.
            qCWarning(lcChat) << "loading the newest messages before sending failed:" << e.message();
        }
        // The handle may have been destroyed during the await; then it throws Cancelled before any
        // member is touched.
        if (!self)
            throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
        // The state pointer is read again after the await rather than reusing the one from before
        // it.
        s = ensureState();
    }
    // Sent again (a retry, the outbox): it keeps its place; a new one goes last.
    const Message *known = s->findMessage(message.id);
    // A message already in the state keeps its createdAt, and so its place in the list; a new one
    // is stamped now.
    message.createdAt = known ? known->createdAt : nowTimestamp();
    // Attachments without an id get a random UUID, which the upload tokens and the progress
    // callback use to find them. Only those that carry a file and have no upload state move to
    // Preparing; the others are left as they are.
    for (Attachment &a : message.attachments) {
        if (a.id.isEmpty())
            a.id = randomUuid();
        if (a.file && a.uploadState == Attachment::UploadState::None)
            a.uploadState = Attachment::UploadState::Preparing;
    }
    putLocal(message);
    co_return co_await uploadAndPost(std::move(message), options);
}

// A message that is not Failed is returned as it is, with no request.
QCoro::Task<Message> Channel::retryMessage(QString messageId) {
    ChannelState *s = state();
    const Message *known = s ? s->findMessage(messageId) : nullptr;
    if (!known)
        throw ChatError(ChatError::Kind::Client, QStringLiteral("no such message here"));
    // Only a failed send is tried again: one still on its way would be posted twice.
    if (known->status != Message::Status::Failed)
        co_return *known;
    Message message = *known;
    message.status = Message::Status::Sending;
    // Failed attachments go back to Preparing, the same state a new send gives them; attachments
    // already uploaded keep their state and URLs.
    for (Attachment &a : message.attachments)
        if (a.uploadState == Attachment::UploadState::Failed)
            a.uploadState = Attachment::UploadState::Preparing;
    putLocal(message);
    co_return co_await uploadAndPost(std::move(message), {});
}

// If any upload fails, the message is stored as Failed and the first upload error is thrown
// without posting. The message then waits for retryMessage or retryAttachmentUpload.
QCoro::Task<Message> Channel::uploadAndPost(Message message, SendMessageOptions options) {
    QPointer<Channel> self(this);
    const std::optional<ChatError> failure = co_await uploadAttachments(message);
    if (!self)
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
    if (failure) {
        message.status = Message::Status::Failed;
        putLocal(message);
        throw *failure;
    }
    co_return co_await post(std::move(message), options);
}

// Uploads every attachment that still needs it, reporting progress in the state. One that
// fails or is cancelled is marked so and the others go on; the first failure is returned
// (the message waits for a retry). Each waiting attachment has its cancel token from the
// start, so cancelling one that has not begun yet works too.
QCoro::Task<std::optional<ChatError>> Channel::uploadAttachments(Message &message) {
    QPointer<Channel> self(this);
    std::optional<ChatError> failure;
    // The tokens are children of this handle, and each stays in m_uploads until its own upload
    // ends.
    for (const Attachment &a : std::as_const(message.attachments))
        if (a.needsUpload())
            m_uploads.insert(a.id, new CancelToken(this));
    for (int i = 0; i < message.attachments.size(); ++i) {
        if (!message.attachments[i].needsUpload())
            continue;
        Attachment &a = message.attachments[i];
        a.uploadState = Attachment::UploadState::InProgress;
        a.bytesSent = 0;
        // bytesTotal starts at the file size; the progress callback then overwrites it with the
        // numbers the uploader reports.
        a.bytesTotal = a.file->size;
        a.uploadError.clear();
        putLocal(message);
        // If the token is gone by now (the QPointer is null), a new one is made and recorded, so
        // this upload can still be cancelled.
        QPointer<CancelToken> token = m_uploads.value(a.id);
        if (!token)
            m_uploads.insert(a.id, token = new CancelToken(this));
        const QString messageId = message.id;
        const QString attachmentId = a.id;
        // The callback holds the handle weakly and the ids by value. It edits the state's current
        // copy, found by id on each call, and does nothing once the handle or the message is gone.
        // The local `message` is not changed, so the putLocal at the end of this iteration
        // replaces the reported progress with the local bytes.
        ProgressCallback progress = [self, messageId, attachmentId](qint64 sent, qint64 total) {
            ChannelState *s = self ? self->state() : nullptr;
            const Message *known = s ? s->findMessage(messageId) : nullptr;
            if (!known)
                return;
            Message copy = *known;
            for (Attachment &x : copy.attachments) {
                if (x.id == attachmentId) {
                    x.bytesSent = sent;
                    x.bytesTotal = total;
                }
            }
            s->upsertMessage(copy);
        };
        // Only attachments typed "image" upload as "image"; everything else uploads as "file". The
        // kind also decides whether the URL goes to imageUrl or assetUrl.
        const QString kind = a.type == QLatin1String("image") ? QStringLiteral("image") : QStringLiteral("file");
        try {
            const UploadResult result = co_await m_context.uploader->upload(m_context.api, m_type, m_id, kind,
                                                                             *message.attachments[i].file, progress,
                                                                             token);
            if (!self)
                co_return ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
            // Looked up again by index after the await instead of using `a`.
            Attachment &done = message.attachments[i];
            if (kind == QLatin1String("image")) {
                done.imageUrl = result.file;
                if (!result.thumbUrl.isEmpty())
                    done.thumbUrl = result.thumbUrl;
            } else {
                done.assetUrl = result.file;
                if (!result.thumbUrl.isEmpty())
                    done.thumbUrl = result.thumbUrl;
            }
            // title, file_size and mime_type are filled only when missing, so values the caller
            // set are kept.
            if (done.title.isEmpty() && !done.file->name.isEmpty())
                done.title = done.file->name;
            if (!done.extraData.contains("file_size"))
                done.extraData.set("file_size", done.file->size);
            if (!done.extraData.contains("mime_type") && !done.file->mimeType.isEmpty())
                done.extraData.set("mime_type", done.file->mimeType.toStdString());
            done.uploadState = Attachment::UploadState::Success;
            done.bytesSent = done.bytesTotal;
        } catch (const ChatError &e) {
            // With the handle gone, this error is returned at once and the remaining attachments
            // are not tried.
            if (!self)
                co_return e;
            Attachment &failed = message.attachments[i];
            failed.uploadState = Attachment::UploadState::Failed;
            failed.uploadError = e.message();
            // Only the first error is kept for the caller; each later failure is still recorded on
            // its own attachment.
            if (!failure)
                failure = e;
        }
        // On success and on failure alike, the token is dropped from the map and scheduled for
        // deletion.
        m_uploads.remove(attachmentId);
        if (token)
            token->deleteLater();
        putLocal(message);
    }
    co_return failure;
}

// The message enters the outbox before the request. A retryable error leaves it there; a
// non-retryable one removes it. A duplicate-id error is taken as success: the stored copy is
// fetched instead.
QCoro::Task<Message> Channel::post(Message message, SendMessageOptions options) {
    QPointer<Channel> self(this);
    QPointer<ChatClient> client(m_client);
    ClientContext &context = m_context;  // outlives this handle while the client lives
    Json body = {{"message", encode::messageRequest(message)}};
    // skip_push and skip_enrich_url are sent only when they are true.
    if (options.skipPush)
        body["skip_push"] = true;
    if (options.skipEnrichUrl)
        body["skip_enrich_url"] = true;
    context.outbox.add(message);
    Message sent;
    try {
        const QByteArray answer = co_await m_context.api.post(path(QStringLiteral("/message")), body);
        if (!client)
            throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the client was closed"));
        sent = context.decoder.message(answer);
    } catch (const ChatError &e) {
        // Once the client is gone, the error is rethrown without touching the outbox or the state.
        if (!client)
            throw;
        if (!isDuplicateId(e)) {
            if (!e.isRetryable())
                context.outbox.remove(message.id);
            message.status = Message::Status::Failed;
            if (self)
                putLocal(message);
            throw;
        }
    }
    // sent still has no id when the catch above swallowed a duplicate-id error.
    if (sent.id.isEmpty()) {
        // A repeated send of a message the service already has: take its stored copy.
        sent = co_await client->getMessage(message.id);
    }
    // If the client closed while waiting, the message is returned without touching the outbox or
    // the state.
    if (!client)
        co_return sent;
    context.outbox.remove(message.id);
    // An answer without a cid takes the one set in sendMessage.
    if (sent.cid.isEmpty())
        sent.cid = message.cid;
    if (self)
        if (ChannelState *s = state())
            s->addSentMessage(sent);
    co_return sent;
}

// The state is changed only when it already holds this message (found by id and createdAt);
// unknown messages are not added. When the answer has no own reactions but the known copy has
// some, the known ones are kept.
QCoro::Task<Message> Channel::applyMessageAnswer(QByteArray body) {
    Message message = m_context.decoder.message(body);
    if (message.cid.isEmpty())
        message.cid = cid();
    if (ChannelState *s = state()) {
        if (const Message *known = s->findMessage(message.id, message.createdAt)) {
            if (message.details().ownReactions.isEmpty() && !known->details().ownReactions.isEmpty())
                message.editDetails().ownReactions = known->details().ownReactions;
            s->upsertMessage(message);
        }
    }
    co_return message;
}

// The edit shows at once: only the text and the custom data are copied into the shown copy, which
// gets status Updating. On an error the shown copy becomes FailedUpdate and the error is rethrown.
QCoro::Task<Message> Channel::updateMessage(Message message) {
    QPointer<Channel> self(this);
    ChannelState *s = state();
    if (const Message *known = s ? s->findMessage(message.id) : nullptr) {
        Message pending = *known;
        // Shown at once as it will be stored: the new text and custom data.
        pending.setTextUtf8(message.textUtf8());
        pending.extraData = message.extraData;
        pending.status = Message::Status::Updating;
        s->upsertMessage(pending);
    }
    const Json request = encode::messageRequest(message, true);
    try {
        const Json requestBody = {{"message", request}};
        const QByteArray answer = co_await m_context.api.post(messagePath(message.id), requestBody);
        // With the handle gone, the decoded answer is returned without touching any state.
        if (!self)
            co_return m_context.decoder.message(answer);
        co_return co_await applyMessageAnswer(answer);
    } catch (const ChatError &) {
        if (self)
            if (ChannelState *st = state())
                if (const Message *known = st->findMessage(message.id)) {
                    Message failed = *known;
                    failed.status = Message::Status::FailedUpdate;
                    st->upsertMessage(failed);
                }
        throw;
    }
}

QCoro::Task<Message> Channel::partialUpdateMessage(QString messageId, Json set, QStringList unset) {
    Json body = Json::object();
    // "set" is sent only when it is a non-empty object and "unset" only when keys are given, so
    // the body may be an empty object.
    if (set.is_object() && !set.empty())
        body["set"] = set;
    if (!unset.isEmpty()) {
        Json keys = Json::array();
        for (const QString &k : unset)
            keys.push_back(k.toStdString());
        body["unset"] = keys;
    }
    QPointer<Channel> self(this);
    const QByteArray answer = co_await m_context.api.put(messagePath(messageId), body);
    if (!self)
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
    co_return co_await applyMessageAnswer(answer);
}

QCoro::Task<Message> Channel::deleteMessage(QString messageId, bool hard) {
    ChannelState *s = state();
    const Message *known = s ? s->findMessage(messageId) : nullptr;
    // A known message whose status is neither Sent nor FailedUpdate is only removed from the
    // outbox and the state, with no request. The copy taken before removal is returned.
    if (known && known->status != Message::Status::Sent && known->status != Message::Status::FailedUpdate) {
        // Never reached the service: forget it here only.
        const Message local = *known;
        m_context.outbox.remove(messageId);
        s->removeMessage(messageId);
        co_return local;
    }
    QPointer<Channel> self(this);
    QueryItems query;
    if (hard)
        query.append({QStringLiteral("hard"), QStringLiteral("true")});
    const QByteArray answer = co_await m_context.api.del(messagePath(messageId), query);
    if (!self)
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
    // A hard delete removes the message from the state; a soft delete stores the returned message
    // through applyMessageAnswer.
    if (hard) {
        if (ChannelState *st = state())
            st->removeMessage(messageId);
        co_return m_context.decoder.message(answer);
    }
    co_return co_await applyMessageAnswer(answer);
}

QCoro::Task<Message> Channel::pinMessage(QString messageId, std::optional<int> forSeconds) {
    // pin_expires and pinned_at go as null unless a duration is given. The duration is added to
    // nowTimestamp as seconds × 1,000,000, so 60 s adds 60,000,000, which means timestamps count
    // microseconds.
    Json set = {{"pinned", true}, {"pin_expires", nullptr}, {"pinned_at", nullptr}};
    if (forSeconds)
        set["pin_expires"] = formatTimestamp(nowTimestamp() + qint64(*forSeconds) * 1000000);
    co_return co_await partialUpdateMessage(messageId, set);
}

QCoro::Task<Message> Channel::unpinMessage(QString messageId) {
    const Json requestBody = {{"pinned", false}};
    co_return co_await partialUpdateMessage(messageId, requestBody);
}

QCoro::Task<QList<Message>> Channel::getReplies(QString parentId, std::optional<int> limit, QString idLt) {
    // limit and id_lt are sent only when given.
    QueryItems query;
    if (limit)
        query.append({QStringLiteral("limit"), QString::number(*limit)});
    if (!idLt.isEmpty())
        query.append({QStringLiteral("id_lt"), idLt});
    QPointer<Channel> self(this);
    const QByteArray answer = co_await m_context.api.get(messagePath(parentId, QStringLiteral("/replies")), query);
    // Unlike the other calls, a closed handle here yields an empty list instead of an error.
    if (!self)
        co_return {};
    QList<Message> replies = m_context.decoder.messages(answer);
    for (Message &m : replies)
        if (m.cid.isEmpty())
            m.cid = cid();
    // ensureState creates a state when the channel had none, so the replies are always stored.
    ensureState()->setThreadReplies(parentId, replies);
    co_return replies;
}

// The known message with the reactions of `answer` and its own reactions edited.
Message Channel::withReactions(const QString &messageId, const Message &answer,
                               const std::function<void(QList<Reaction> &)> &editOwn) {
    // A message not in the state is returned as the service sent it, with no own-reaction edit. A
    // known one takes the answer's reaction summary while its own reactions are edited locally.
    ChannelState *s = state();
    const Message *known = s ? s->findMessage(messageId) : nullptr;
    if (!known)
        return answer;
    Message updated = *known;
    MessageDetails &d = updated.editDetails();
    d.takeReactionSummary(answer.details());
    editOwn(d.ownReactions);
    s->upsertMessage(updated);
    return updated;
}

QCoro::Task<Message> Channel::sendReaction(QString messageId, QString type, bool enforceUnique) {
    Json body = {{"reaction", {{"type", type.toStdString()}}}};
    if (enforceUnique)
        body["enforce_unique"] = true;
    QPointer<Channel> self(this);
    const QByteArray answer = co_await m_context.api.post(messagePath(messageId, QStringLiteral("/reaction")), body);
    if (!self)
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
    Reaction own;
    own.type = type;
    own.messageId = messageId;
    own.userId = m_client->currentUserId();
    own.user = m_client->user(own.userId);
    own.createdAt = nowTimestamp();
    // With own reactions [like, love], sending "like" gives [love, like]; with enforceUnique it
    // gives [like]. In both cases the new reaction goes last, stamped with the local time.
    const auto editOwn = [&](QList<Reaction> &mine) {
        if (enforceUnique)
            mine.clear();
        mine.removeIf([&](const Reaction &r) { return r.type == type; });
        mine.append(own);
    };
    const Message updated = withReactions(messageId, m_context.decoder.message(answer), editOwn);
    co_return updated;
}

QCoro::Task<Message> Channel::deleteReaction(QString messageId, QString type) {
    QPointer<Channel> self(this);
    const QByteArray answer =
        co_await m_context.api.del(messagePath(messageId, QStringLiteral("/reaction/") + type));
    if (!self)
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
    // Removes every own reaction of that type.
    const auto editOwn = [&](QList<Reaction> &mine) { mine.removeIf([&](const Reaction &r) { return r.type == type; }); };
    const Message updated = withReactions(messageId, m_context.decoder.message(answer), editOwn);
    co_return updated;
}

QCoro::Task<> Channel::markRead() {
    ChannelState *s = state();
    // Without a state or with read events off in the config, it returns silently. A capability
    // list is checked only when the channel data has one.
    if (!s || !s->config().readEvents)
        co_return;
    if (s->data().ownCapabilities && !s->hasCapability(QStringLiteral("read-events")))
        co_return;
    // The channel is marked read locally before the request, and nothing undoes this if the
    // request fails.
    s->markReadLocally();
    co_await m_context.api.post(path(QStringLiteral("/read")), Json::object());
}

QCoro::Task<> Channel::keystroke(QString parentId) {
    ChannelState *s = state();
    if (!s || !s->config().typingEvents || !m_client->isConnected())
        co_return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Throttle: after a start sent at t=0 ms, a call at 1500 sends nothing and one at 2100 sends
    // again. The flag and the time are shared by every parentId.
    if (m_typing && now - m_lastKeystroke < 2000)
        co_return;
    // Set before the await, so a call made while the request is running is throttled too.
    m_typing = true;
    m_lastKeystroke = now;
    Json event = {{"type", "typing.start"}};
    if (!parentId.isEmpty())
        event["parent_id"] = parentId.toStdString();
    const Json requestBody = {{"event", event}};
    co_await m_context.api.post(path(QStringLiteral("/event")), requestBody);
}

QCoro::Task<> Channel::stopTyping(QString parentId) {
    ChannelState *s = state();
    // Sends a stop only after a start was recorded, and clears the flag before the request.
    if (!s || !m_typing || !s->config().typingEvents || !m_client->isConnected())
        co_return;
    m_typing = false;
    Json event = {{"type", "typing.stop"}};
    if (!parentId.isEmpty())
        event["parent_id"] = parentId.toStdString();
    const Json requestBody = {{"event", event}};
    co_await m_context.api.post(path(QStringLiteral("/event")), requestBody);
}

QCoro::Task<UploadResult> Channel::uploadFile(AttachmentFile file, QString kind, ProgressCallback progress,
                                             QPointer<CancelToken> cancel) {
    // The caller supplies its own token; it is not recorded in m_uploads, so
    // cancelAttachmentUpload cannot reach this upload.
    requireId("uploadFile");
    co_return co_await m_context.uploader->upload(m_context.api, m_type, m_id, kind, std::move(file),
                                                   std::move(progress), cancel);
}

QCoro::Task<Message> Channel::retryAttachmentUpload(QString messageId, QString attachmentId) {
    ChannelState *s = state();
    const Message *known = s ? s->findMessage(messageId) : nullptr;
    if (!known)
        throw ChatError(ChatError::Kind::Client, QStringLiteral("no such message here"));
    Message message = *known;
    bool found = false;
    // Only the attachment with this id that also carries a file is set back to Preparing; then
    // uploadAndPost handles the whole message, whatever its earlier status.
    for (Attachment &a : message.attachments) {
        if (a.id == attachmentId && a.file) {
            a.uploadState = Attachment::UploadState::Preparing;
            found = true;
        }
    }
    if (!found)
        throw ChatError(ChatError::Kind::Client, QStringLiteral("no such attachment to upload"));
    message.status = Message::Status::Sending;
    putLocal(message);
    co_return co_await uploadAndPost(std::move(message), {});
}

void Channel::cancelAttachmentUpload(const QString &attachmentId) {
    // An unknown id does nothing; the token stays in the map until its upload step ends.
    if (QPointer<CancelToken> token = m_uploads.value(attachmentId))
        token->cancel();
}

}  // namespace chatkit
