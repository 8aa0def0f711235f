/*
 * Holds the composer's message (m_message) and quote (m_quoted). Each change emits the matching
 * signal and restarts a single-shot timer that writes a per-channel, per-thread draft to the
 * client's DraftStore. Editing stashes the current composition in m_beforeEdit and brings it back
 * through restore() when the edit ends. send() runs the optional hook, clears the input, then
 * awaits the channel. QPointer guards let the coroutines finish after the controller or channel is
 * gone.
 */
#include "chatkit/controllers/message_input_controller.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/draft_store.h"
#include "chatkit/controllers/attachment_from_file.h"
#include "chatkit/core/error.h"
#include "chatkit/core/ids.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace chatkit {

namespace {
constexpr int kDraftDelayMs = 400;  // a draft is written this long after the last keystroke
}

MessageInputController::MessageInputController(QObject *parent) : QObject(parent) {
    // Single-shot and restarted on every edit, so a burst of keystrokes leads to one write once
    // typing pauses.
    m_draftTimer.setSingleShot(true);
    m_draftTimer.setInterval(kDraftDelayMs);
    connect(&m_draftTimer, &QTimer::timeout, this, &MessageInputController::saveDraft);
}

MessageInputController::~MessageInputController() {
    // saveDraft writes only when a write is pending, so a composer with no unsaved change writes
    // nothing here.
    saveDraft();
}

void MessageInputController::setText(const QString &text) {
    // An equal value emits nothing and schedules no draft write.
    if (text == m_message.text())
        return;
    // canSend is sampled before the change so canSendChanged fires only on a flip: "" to "a" flips
    // it from false to true, while "a" to "ab" does not.
    const bool could = canSend();
    m_message.setText(text);
    emit textChanged();
    if (could != canSend())
        emit canSendChanged();
    draftEdited();
}

QVariant MessageInputController::quotedMessageVariant() const {
    return m_quoted ? QVariant::fromValue(*m_quoted) : QVariant();
}

void MessageInputController::setParentId(const QString &parentId) {
    if (parentId == m_message.parentId)
        return;
    // The pending draft is written under the old thread first, then the new thread's draft is
    // loaded.
    saveDraft();
    m_message.parentId = parentId;
    emit parentIdChanged();
    loadDraft();
}

bool MessageInputController::canSend() const {
    // Text made only of whitespace, with no attachments, cannot be sent.
    return !m_message.text().trimmed().isEmpty() || !m_message.attachments.isEmpty();
}

void MessageInputController::addAttachment(Attachment attachment) {
    // The count is checked before the size; either throw happens before anything changes.
    if (m_message.attachments.size() >= m_maxAttachments)
        throw ChatError(ChatError::Kind::Client, tooManyFilesText(m_maxAttachments));
    // A local file's own size is used, else the "file_size" extra data. When neither gives a size
    // it counts as 0 and passes.
    const qint64 size = attachment.file ? attachment.file->size : attachment.extraData.integer("file_size").value_or(0);
    if (size > m_maxAttachmentSize)
        throw ChatError(ChatError::Kind::Client, fileTooLargeText(m_maxAttachmentSize));
    // Every attachment gets an id so removeAttachment can find it.
    if (attachment.id.isEmpty())
        attachment.id = randomUuid();
    // A local file that has no upload state yet starts as Preparing.
    if (attachment.file && attachment.uploadState == Attachment::UploadState::None)
        attachment.uploadState = Attachment::UploadState::Preparing;
    const bool could = canSend();
    m_message.attachments.append(std::move(attachment));
    emit attachmentsChanged();
    if (could != canSend())
        emit canSendChanged();
}

QStringList MessageInputController::addFiles(const QStringList &pathsOrUrls, const QString &type) {
    QStringList refusals;
    for (const QString &path : pathsOrUrls) {
        FileAttachment made = attachmentFromFile(path, type, m_maxAttachmentSize);
        // A file that attachmentFromFile could not turn into an attachment adds its refusal text
        // and the loop goes on.
        if (!made.attachment) {
            refusals.append(made.refusal);
            continue;
        }
        // The count is checked here so a full composer yields a refusal naming the file instead of
        // addAttachment's throw. With a limit of 10, 9 attached and 3 files, 1 is added and 2 are
        // refused.
        if (m_message.attachments.size() >= m_maxAttachments) {
            refusals.append(made.attachment->title + QStringLiteral(": ") + tooManyFilesText(m_maxAttachments));
            continue;
        }
        addAttachment(std::move(*made.attachment));
    }
    if (!refusals.isEmpty())
        emit attachmentsRefused(refusals);
    return refusals;
}

QStringList MessageInputController::addPastedImage(const QImage &image) {
    QString error;
    const QString path = savePastedImage(image, &error);
    if (path.isEmpty()) {
        // A failed save is reported the same way as file refusals: by signal and as the return
        // value.
        emit attachmentsRefused({error});
        return {error};
    }
    return addFiles({path}, QStringLiteral("image"));
}

bool MessageInputController::pasteFromClipboard() {
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return false;
    // Local file URLs win over image data. Other URLs are skipped; if no local file remains, the
    // image check below runs.
    if (data->hasUrls()) {
        QStringList files;
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files.append(url.toLocalFile());
        if (!files.isEmpty()) {
            addFiles(files);
            return true;
        }
    }
    if (data->hasImage()) {
        // The clipboard counts as taken even when the image is refused; refusals arrive through
        // attachmentsRefused.
        addPastedImage(qvariant_cast<QImage>(data->imageData()));
        return true;
    }
    return false;
}

void MessageInputController::removeAttachment(const QString &attachmentId) {
    const bool could = canSend();
    // removeIf returns how many were removed; zero means an unknown id, and nothing is emitted.
    if (m_message.attachments.removeIf([&](const Attachment &a) { return a.id == attachmentId; }) == 0)
        return;
    emit attachmentsChanged();
    if (could != canSend())
        emit canSendChanged();
}

void MessageInputController::setQuotedMessage(const Message &message) {
    m_quoted = message;
    emit quotedMessageChanged();
    // The quote is part of the draft, so it schedules a write.
    draftEdited();
}

void MessageInputController::setQuotedMessage(const QVariant &message) {
    // The QVariant overload is for QML; values that are not a Message are ignored.
    if (message.canConvert<Message>())
        setQuotedMessage(message.value<Message>());
}

void MessageInputController::clearQuotedMessage() {
    if (!m_quoted)
        return;
    m_quoted.reset();
    emit quotedMessageChanged();
    draftEdited();
}

void MessageInputController::restore(Composition composition) {
    // Everything else in the message is replaced: text, attachments, extra data and mentions. All
    // four signals fire unconditionally, and no draft write is scheduled here.
    const QString parent = m_message.parentId;  // a thread's composer stays in its thread
    const bool showInChannel = m_message.showInChannel;
    m_message = std::move(composition.message);
    m_message.parentId = parent;
    m_message.showInChannel = showInChannel;
    m_quoted = std::move(composition.quoted);
    emit textChanged();
    emit attachmentsChanged();
    emit quotedMessageChanged();
    emit canSendChanged();
}

void MessageInputController::clear() {
    restore({});
    // Clearing schedules a write, so the stored draft becomes empty too.
    draftEdited();
}

// --- editing ---

void MessageInputController::startEdit(const Message &message) {
    // Only the first startEdit stashes the composition; switching to another edit keeps the
    // original stash. The draft is written first, since draft writes are skipped once m_edited is
    // set.
    if (!m_edited) {
        saveDraft();
        m_beforeEdit = Composition{m_message, m_quoted};
    }
    m_edited = message;
    // The edit composition takes only text, attachments and quote from the sent message; its other
    // fields start empty.
    Composition edit;
    edit.message.setText(message.text());
    edit.message.attachments = message.attachments;
    if (message.details().quotedMessage)
        edit.quoted = *message.details().quotedMessage;
    restore(std::move(edit));
    emit editingChanged();
}

void MessageInputController::startEdit(const QVariant &message) {
    if (message.canConvert<Message>())
        startEdit(message.value<Message>());
}

void MessageInputController::cancelEdit() {
    if (!m_edited)
        return;
    m_edited.reset();
    // Without a stash the composer comes back empty.
    restore(m_beforeEdit ? std::move(*m_beforeEdit) : Composition{});
    m_beforeEdit.reset();
    emit editingChanged();
}

QCoro::Task<Message> MessageInputController::sendEdit(Channel *channel) {
    // This path is reached only from send() while editing, so m_edited holds a value here.
    Message updated = *m_edited;
    updated.setText(m_message.text());
    // Files can be removed from a sent message, not added to it.
    updated.attachments = m_message.attachments;
    // Attachments still holding a local file are dropped; already uploaded ones are kept.
    updated.attachments.removeIf([](const Attachment &a) { return a.file != nullptr; });
    MessageDetails &details = updated.editDetails();
    details.quotedMessageId = m_quoted ? m_quoted->id : QString();
    details.quotedMessage = m_quoted ? std::make_shared<const Message>(*m_quoted) : nullptr;
    // The hook and the update may outlive the controller or the channel; the guards are checked
    // after each await.
    QPointer<MessageInputController> self(this);
    QPointer<Channel> target(channel);
    if (m_hook)
        updated = co_await m_hook(std::move(updated));
    // With the channel gone, the edit stays in the composer and the caller gets a Cancelled error.
    if (!target)
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
    // Ending the edit before the update is awaited brings the stashed composition back at once.
    if (self)
        cancelEdit();
    const Message sent = co_await target->updateMessage(std::move(updated));
    if (self)
        emit messageSent(sent);
    co_return sent;
}

// --- drafts ---

void MessageInputController::setDraftTarget(ChatClient *client, const QString &cid) {
    // Setting the same target again does not write or reload the draft.
    if (client == m_draftClient && cid == m_draftCid)
        return;
    saveDraft();
    // Signals from the previous client's store must not reach this composer.
    if (m_draftClient)
        disconnect(m_draftClient->drafts(), nullptr, this, nullptr);
    m_draftClient = client;
    m_draftCid = client ? cid : QString();
    if (!m_draftClient || m_draftCid.isEmpty())
        return;
    // Drafts read from the store after this composer opened still show, unless the user
    // began writing meanwhile.
    connect(m_draftClient->drafts(), &DraftStore::draftChanged, this, [this](const QString &cid, const QString &parent) {
        // A draft that arrives later replaces the composer only when it belongs to this channel
        // and thread, no edit is running, and neither text nor quote has been entered.
        if (cid == m_draftCid && parent == m_message.parentId && !m_edited && m_message.text().isEmpty() && !m_quoted)
            loadDraft();
    });
    loadDraft();
}

void MessageInputController::loadDraft() {
    // While editing, the composer shows the edited message, so drafts are not loaded.
    if (!m_draftClient || m_draftCid.isEmpty() || m_edited)
        return;
    // Stopping the timer drops any pending write, so the content being replaced is not written
    // over the stored draft.
    m_draftTimer.stop();
    const std::optional<Draft> draft = m_draftClient->drafts()->draft(m_draftCid, m_message.parentId);
    Composition composition;
    if (draft) {
        composition.message.setText(draft->text);
        composition.quoted = draft->quotedMessage;
    }
    // Attachments are never stored in drafts, so the current ones are carried over.
    composition.message.attachments = m_message.attachments;  // files stay with the composer
    restore(std::move(composition));
}

void MessageInputController::draftEdited() {
    if (m_draftClient && !m_draftCid.isEmpty() && !m_edited)
        m_draftTimer.start();
}

void MessageInputController::saveDraft() {
    // The pending state is read before stopping; without a scheduled write this returns. In
    // send(), clear() starts the timer, so the following saveDraft writes the empty draft at once.
    const bool pending = m_draftTimer.isActive();
    m_draftTimer.stop();
    if (!pending || !m_draftClient || m_draftCid.isEmpty() || m_edited)
        return;
    Draft draft;
    draft.cid = m_draftCid;
    draft.parentId = m_message.parentId;
    draft.text = m_message.text();
    draft.quotedMessage = m_quoted;
    m_draftClient->drafts()->save(std::move(draft));
}

// --- sending ---

Message MessageInputController::message() const {
    // The quote goes in as both its id and a shared copy, so the sent message carries both.
    Message m = m_message;
    if (m_quoted) {
        m.editDetails().quotedMessageId = m_quoted->id;
        m.editDetails().quotedMessage = std::make_shared<const Message>(*m_quoted);
    }
    return m;
}

QCoro::Task<Message> MessageInputController::send(Channel *channel, SendMessageOptions options) {
    if (!channel)
        throw ChatError(ChatError::Kind::Client, QStringLiteral("no channel to send to"));
    if (m_edited)
        co_return co_await sendEdit(channel);
    Message draft = message();
    QPointer<MessageInputController> self(this);
    QPointer<Channel> target(channel);
    if (m_hook)
        draft = co_await m_hook(std::move(draft));
    if (!target)
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
    // The input empties before the send is awaited, so it is already clear while the message shows
    // as sending.
    if (self) {
        clear();
        saveDraft();  // the sent text is no draft any more
    }
    // A failure propagates to the caller; the cleared input is not refilled.
    const Message sent = co_await target->sendMessage(std::move(draft), options);
    if (self)
        emit messageSent(sent);
    co_return sent;
}

}  // namespace chatkit
