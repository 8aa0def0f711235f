#pragma once
// The message being written: text, attachments, a quoted message, the thread it answers,
// custom data. send() hands it to a channel (through an optional send-time hook) and
// starts a fresh message.
//
// It also edits one of the user's sent messages (startEdit: send() then updates that
// message), and keeps a draft (text and quote) per channel and thread in the client's
// draft store while it is attached to one (setDraftTarget).

#include "chatkit/client/options.h"
#include "chatkit/models/message.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <optional>

namespace chatkit {

class Channel;
class ChatClient;

class MessageInputController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QVariantList attachments READ attachmentList NOTIFY attachmentsChanged)
    Q_PROPERTY(QVariant quotedMessage READ quotedMessageVariant NOTIFY quotedMessageChanged)
    Q_PROPERTY(QString parentId READ parentId WRITE setParentId NOTIFY parentIdChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(bool editing READ isEditing NOTIFY editingChanged)
    Q_PROPERTY(QString editedMessageId READ editedMessageId NOTIFY editingChanged)
    Q_PROPERTY(int maxAttachments READ maxAttachments CONSTANT)

public:
    // Runs just before sending a message or an edit; returns the message to send (it may rewrite it, or wait
    // for something first). A failure cancels the send.
    using SendHook = std::function<QCoro::Task<Message>(Message)>;

    explicit MessageInputController(QObject *parent = nullptr);
    ~MessageInputController() override;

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

    // Limits checked when attachments are added.
    void setMaxAttachments(int count) { m_maxAttachments = count; }
    void setMaxAttachmentSize(qint64 bytes) { m_maxAttachmentSize = bytes; }
    int maxAttachments() const { return m_maxAttachments; }
    qint64 maxAttachmentSize() const { return m_maxAttachmentSize; }

    // Adds an attachment (a local file to upload when sent, or a ready one). Throws
    // ChatError(Client) when it breaks the count or size limit; nothing is added then.
    void addAttachment(Attachment attachment);
    // Adds local files (paths or "file:" URLs: picked or dropped) as far as the limits
    // allow; returns one refusal per file not added, naming it (also as
    // attachmentsRefused). `type` forces the attachment type, else told from the file.
    Q_INVOKABLE QStringList addFiles(const QStringList &pathsOrUrls, const QString &type = {});
    // A pasted image, saved as PNG in the temporary folder "korvi" and added as an image.
    Q_INVOKABLE QStringList addPastedImage(const QImage &image);
    // Takes what the clipboard holds when it is an image or files; false when it holds
    // neither (the text field pastes text itself).
    Q_INVOKABLE bool pasteFromClipboard();
    Q_INVOKABLE void removeAttachment(const QString &attachmentId);
    void setQuotedMessage(const Message &message);
    Q_INVOKABLE void setQuotedMessage(const QVariant &message);
    Q_INVOKABLE void clearQuotedMessage();
    Q_INVOKABLE void clear();

    // Edits `message` (one of the user's own, already sent): the composer takes its text
    // and quote; send() updates it. What was being written comes back after the edit.
    void startEdit(const Message &message);
    Q_INVOKABLE void startEdit(const QVariant &message);
    Q_INVOKABLE void cancelEdit();
    bool isEditing() const { return m_edited.has_value(); }
    QString editedMessageId() const { return m_edited ? m_edited->id : QString(); }

    // Keeps what is written as the draft of `cid` (this controller's thread) in the
    // client's draft store, and takes up that channel's draft now. The draft of the
    // previous target is saved first. A null client or empty cid detaches.
    void setDraftTarget(ChatClient *client, const QString &cid);
    // Writes the draft now (instead of a moment after the last change).
    void saveDraft();

    void setSendHook(SendHook hook) { m_hook = std::move(hook); }
    // The message as it would be sent now.
    Message message() const;
    // Sends the message to `channel` and clears the input at once (the message shows in
    // the channel while it is sent). On failure the message stays in the channel as
    // failed; the input is not restored. While editing, updates the edited message.
    QCoro::Task<Message> send(Channel *channel, SendMessageOptions options = {});

signals:
    void textChanged();
    void attachmentsChanged();
    void quotedMessageChanged();
    void parentIdChanged();
    void canSendChanged();
    void editingChanged();
    void messageSent(const chatkit::Message &message);
    void attachmentsRefused(const QStringList &refusals);

private:
    // What the composer holds apart from the edit: kept while editing.
    struct Composition {
        Message message;
        std::optional<Message> quoted;
    };
    void restore(Composition composition);
    void draftEdited();
    void loadDraft();
    QCoro::Task<Message> sendEdit(Channel *channel);

    Message m_message;
    std::optional<Message> m_quoted;
    std::optional<Message> m_edited;
    std::optional<Composition> m_beforeEdit;
    SendHook m_hook;
    int m_maxAttachments = 10;
    qint64 m_maxAttachmentSize = 100LL * 1024 * 1024;
    QPointer<ChatClient> m_draftClient;
    QString m_draftCid;
    QTimer m_draftTimer;
};

}  // namespace chatkit
