#pragma once
// The message being written: text, attachments, a quoted message, the thread it answers,
// custom data. send() hands it to a channel (through an optional send-time hook) and
// starts a fresh message.

#include "chatkit/client/options.h"
#include "chatkit/models/message.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <optional>

namespace chatkit {

class Channel;

class MessageInputController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QVariantList attachments READ attachmentList NOTIFY attachmentsChanged)
    Q_PROPERTY(QVariant quotedMessage READ quotedMessageVariant NOTIFY quotedMessageChanged)
    Q_PROPERTY(QString parentId READ parentId WRITE setParentId NOTIFY parentIdChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)

public:
    // Runs just before sending; returns the message to send (it may rewrite it, or wait
    // for something first). A failure cancels the send.
    using SendHook = std::function<QCoro::Task<Message>(Message)>;

    explicit MessageInputController(QObject *parent = nullptr);

    QString text() const { return m_message.text(); }
    void setText(const QString &text);
    const QList<Attachment> &attachments() const { return m_message.attachments; }
    QVariantList attachmentList() const { return m_message.attachmentList(); }
    const std::optional<Message> &quotedMessage() const { return m_quoted; }
    QVariant quotedMessageVariant() const;
    QString parentId() const { return m_message.parentId; }
    void setParentId(const QString &parentId);
    void setShowInChannel(bool show) { m_message.showInChannel = show; }
    void setExtraData(const CustomData &data) { m_message.extraData = data; }
    void setMentionedUsers(const QList<UserPtr> &users) { m_message.editDetails().mentionedUsers = users; }
    bool canSend() const;

    // Limits checked by addAttachment.
    void setMaxAttachments(int count) { m_maxAttachments = count; }
    void setMaxAttachmentSize(qint64 bytes) { m_maxAttachmentSize = bytes; }
    int maxAttachments() const { return m_maxAttachments; }
    qint64 maxAttachmentSize() const { return m_maxAttachmentSize; }

    // Adds an attachment (a local file to upload when sent, or a ready one). Throws
    // ChatError(Client) when it breaks the count or size limit; nothing is added then.
    void addAttachment(Attachment attachment);
    Q_INVOKABLE void removeAttachment(const QString &attachmentId);
    void setQuotedMessage(const Message &message);
    Q_INVOKABLE void clearQuotedMessage();
    Q_INVOKABLE void clear();

    void setSendHook(SendHook hook) { m_hook = std::move(hook); }
    // The message as it would be sent now.
    Message message() const;
    // Sends the message to `channel` and clears the input at once (the message shows in
    // the channel while it is sent). On failure the message stays in the channel as
    // failed; the input is not restored.
    QCoro::Task<Message> send(Channel *channel, SendMessageOptions options = {});

signals:
    void textChanged();
    void attachmentsChanged();
    void quotedMessageChanged();
    void parentIdChanged();
    void canSendChanged();
    void messageSent(const chatkit::Message &message);

private:
    Message m_message;
    std::optional<Message> m_quoted;
    SendHook m_hook;
    int m_maxAttachments = 10;
    qint64 m_maxAttachmentSize = 100LL * 1024 * 1024;
};

}  // namespace chatkit
