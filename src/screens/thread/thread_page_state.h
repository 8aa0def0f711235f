#pragma once
// The thread of one message: the parent message, its replies and a composer whose
// messages are replies in that thread. It writes under the same rules as the channel
// page (the channel's "session_permission", joining, a ban) and shows the replies that
// the channel page's filter lets through. It reads the channel from its channel scope.

#include "channel_messages_model.h"
#include "channel_page_state.h"
#include "channel_scope_state.h"

#include "chatkit/controllers/message_input_controller.h"

#include <QPointer>

class Dialogs;

class ThreadPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChannelScopeState *channelScope READ channelScope WRITE setChannelScope NOTIFY channelScopeChanged)
    Q_PROPERTY(chatkit::Channel *channel READ channel NOTIFY channelScopeChanged)
    Q_PROPERTY(QString channelTitle READ channelTitle NOTIFY channelScopeChanged)
    Q_PROPERTY(ChannelMessagesModel *messages READ messages NOTIFY channelScopeChanged)
    Q_PROPERTY(chatkit::MessageInputController *input READ input CONSTANT)
    Q_PROPERTY(QString parentId READ parentId NOTIFY channelScopeChanged)
    Q_PROPERTY(QVariant parentMessage READ parentMessage NOTIFY parentChanged)
    Q_PROPERTY(QString parentAuthor READ parentAuthor NOTIFY parentChanged)
    Q_PROPERTY(bool parentDeleted READ parentDeleted NOTIFY parentChanged)
    Q_PROPERTY(ChannelPageState::ComposerCase composerCase READ composerCase NOTIFY composerChanged)
    Q_PROPERTY(bool showsComposer READ showsComposer NOTIFY composerChanged)
    Q_PROPERTY(bool sendPermissionMissing READ sendPermissionMissing NOTIFY composerChanged)
    Q_PROPERTY(QVariantList mentionCandidates READ mentionCandidates NOTIFY mentionCandidatesChanged)
    Q_PROPERTY(bool loadingReplies READ loadingReplies NOTIFY loadingRepliesChanged)

public:
    static constexpr int kRepliesPageSize = 25;

    explicit ThreadPageState(QObject *parent = nullptr);
    ~ThreadPageState() override;

    ChannelScopeState *channelScope() const { return m_scope; }
    void setChannelScope(ChannelScopeState *scope);
    chatkit::Channel *channel() const { return m_channel; }
    QString channelTitle() const { return ChannelPageState::titleOf(m_channel); }
    ChannelMessagesModel *messages() const { return m_messages; }
    chatkit::MessageInputController *input() const { return m_input; }

    QString parentId() const { return m_parent.id; }
    // The parent as the channel knows it now (it may have been edited or deleted).
    const chatkit::Message &parent() const;
    QVariant parentMessage() const { return QVariant::fromValue(parent()); }
    QString parentAuthor() const;
    bool parentDeleted() const { return parent().type == QLatin1String("deleted"); }

    ChannelPageState::ComposerCase composerCase() const { return ChannelPageState::composerCaseIn(m_channel); }
    // No composer under a deleted parent; else the channel page's cases.
    bool showsComposer() const { return m_channel && !parentDeleted(); }
    // As on the channel page, a ban counts as a missing "send-message" (the thread may be
    // open without the channel page that takes it from the capabilities).
    bool sendPermissionMissing() const {
        return ChannelPageState::sendPermissionMissingIn(m_channel) ||
               (composerCase() == ChannelPageState::ComposerCase::Composer &&
                ChannelPageState::bannedIn(m_channel).value_or(false));
    }

    // The channel page's filter: others' deleted and shadowed replies are hidden.
    bool accepts(const chatkit::Message &message) const;

    // Sends what the composer holds as a reply in this thread.
    Q_INVOKABLE void send();
    // Quotes the message, then the composer takes the focus.
    Q_INVOKABLE void reply(const QString &messageId);
    Q_INVOKABLE void joinGroup();
    Q_INVOKABLE void textEdited();
    Q_INVOKABLE void retry(const QString &messageId);
    // Loads the replies before the oldest loaded one.
    Q_INVOKABLE void loadOlder();
    bool loadingReplies() const { return m_loading; }

    // Mention suggestions among the channel's members.
    Q_INVOKABLE void requestMentions(const QString &query);
    Q_INVOKABLE void chooseMention(const QString &userId, const QString &query);
    QVariantList mentionCandidates() const { return m_mentionCandidates; }

    // The menu of a reply, as maps {"key", "label", "icon"}.
    Q_INVOKABLE QVariantList messageActions(const QString &messageId) const;
    Q_INVOKABLE void runMessageAction(const QString &messageId, const QString &key);

signals:
    void channelScopeChanged();
    void parentChanged();
    void composerChanged();
    void mentionCandidatesChanged();
    void loadingRepliesChanged();
    void focusComposer();
    void closeContextMenu();

private:
    void begin();
    chatkit::ChatClient *client() const { return m_channel ? m_channel->client() : nullptr; }
    Dialogs *dialogs() const;
    QString currentUserId() const;
    void refreshDecoration();
    QCoro::Task<> loadReplies(QString olderThan);
    QCoro::Task<> sendNow();
    void showFailure(const QString &message);

    QPointer<ChannelScopeState> m_scope;
    QPointer<chatkit::Channel> m_channel;
    chatkit::Message m_parent;
    ChannelMessagesModel *m_messages = nullptr;
    chatkit::MessageInputController *m_input;
    bool m_canDeleteAnyMessage = false;
    bool m_banned = false;
    bool m_loading = false;
    bool m_hasOlder = true;
    QVariantList m_mentionCandidates;
    QList<chatkit::UserPtr> m_mentioned;
    QList<QMetaObject::Connection> m_connections;
};
