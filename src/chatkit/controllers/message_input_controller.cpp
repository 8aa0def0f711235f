#include "chatkit/controllers/message_input_controller.h"

#include "chatkit/client/channel.h"
#include "chatkit/core/error.h"
#include "chatkit/core/ids.h"

#include <QPointer>

namespace chatkit {

MessageInputController::MessageInputController(QObject *parent) : QObject(parent) {}

void MessageInputController::setText(const QString &text) {
    if (text == m_message.text())
        return;
    const bool could = canSend();
    m_message.setText(text);
    emit textChanged();
    if (could != canSend())
        emit canSendChanged();
}

QVariant MessageInputController::quotedMessageVariant() const {
    return m_quoted ? QVariant::fromValue(*m_quoted) : QVariant();
}

void MessageInputController::setParentId(const QString &parentId) {
    if (parentId == m_message.parentId)
        return;
    m_message.parentId = parentId;
    emit parentIdChanged();
}

bool MessageInputController::canSend() const {
    return !m_message.text().trimmed().isEmpty() || !m_message.attachments.isEmpty();
}

void MessageInputController::addAttachment(Attachment attachment) {
    if (m_message.attachments.size() >= m_maxAttachments)
        throw ChatError(ChatError::Kind::Client,
                        QStringLiteral("You can attach at most %1 files.").arg(m_maxAttachments));
    const qint64 size = attachment.file ? attachment.file->size : attachment.extraData.integer("file_size").value_or(0);
    if (size > m_maxAttachmentSize)
        throw ChatError(ChatError::Kind::Client,
                        QStringLiteral("The file is too large to upload. The file size limit is %1 MB.")
                            .arg(m_maxAttachmentSize / (1024 * 1024)));
    if (attachment.id.isEmpty())
        attachment.id = randomUuid();
    if (attachment.file && attachment.uploadState == Attachment::UploadState::None)
        attachment.uploadState = Attachment::UploadState::Preparing;
    const bool could = canSend();
    m_message.attachments.append(std::move(attachment));
    emit attachmentsChanged();
    if (could != canSend())
        emit canSendChanged();
}

void MessageInputController::removeAttachment(const QString &attachmentId) {
    const bool could = canSend();
    if (m_message.attachments.removeIf([&](const Attachment &a) { return a.id == attachmentId; }) == 0)
        return;
    emit attachmentsChanged();
    if (could != canSend())
        emit canSendChanged();
}

void MessageInputController::setQuotedMessage(const Message &message) {
    m_quoted = message;
    emit quotedMessageChanged();
}

void MessageInputController::clearQuotedMessage() {
    if (!m_quoted)
        return;
    m_quoted.reset();
    emit quotedMessageChanged();
}

void MessageInputController::clear() {
    const QString parent = m_message.parentId;
    const bool showInChannel = m_message.showInChannel;
    m_message = Message();
    m_message.parentId = parent;  // a thread's composer stays in its thread
    m_message.showInChannel = showInChannel;
    m_quoted.reset();
    emit textChanged();
    emit attachmentsChanged();
    emit quotedMessageChanged();
    emit canSendChanged();
}

Message MessageInputController::message() const {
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
    Message draft = message();
    QPointer<MessageInputController> self(this);
    QPointer<Channel> target(channel);
    if (m_hook)
        draft = co_await m_hook(std::move(draft));
    if (!target)
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel was closed"));
    if (self)
        clear();
    const Message sent = co_await target->sendMessage(std::move(draft), options);
    if (self)
        emit messageSent(sent);
    co_return sent;
}

}  // namespace chatkit
