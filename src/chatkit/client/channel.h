#pragma once
// A handle of one channel: what the user can do with it. Its state (ChannelState) is
// shared by every handle of the same channel and exists once the channel was loaded
// (watched, queried, or returned by a channel list query).

#include "chatkit/client/channel_state.h"
#include "chatkit/client/options.h"
#include "chatkit/models/channel_data.h"
#include "chatkit/transport/api_client.h"
#include "chatkit/wire/responses.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

namespace chatkit {

class ChatClient;
class ClientContext;

class Channel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(QString id READ id NOTIFY cidChanged)
    Q_PROPERTY(QString cid READ cid NOTIFY cidChanged)
    Q_PROPERTY(chatkit::ChannelState *state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY stateChanged)

public:
    // Handles are made by ChatClient::channel().
    Channel(ClientContext &context, QString type, QString id, CustomData data);

    // A handle with a state of its own that holds only `data` (not shared, not known to
    // the client): for a channel that exists only on this device until it is watched.
    static Channel *withLocalState(ChatClient *client, const ChannelData &data);

    ChatClient *client() const { return m_client; }
    QString type() const { return m_type; }
    QString id() const { return m_id; }
    QString cid() const { return m_id.isEmpty() ? QString() : m_type + QLatin1Char(':') + m_id; }
    // The state once the channel was loaded, else null.
    ChannelState *state() const;
    bool isInitialized() const { return state() != nullptr; }
    // The channel's custom data: the state's when loaded, else the data it was made with.
    CustomData extraData() const;

    // --- loading ---

    // Loads the channel (creating it on the service when needed) and follows its events.
    QCoro::Task<ChannelState *> watch(ChannelQueryOptions options = {});
    QCoro::Task<ChannelState *> query(ChannelQueryOptions options);
    // Creates the channel on the service without loading or following it.
    QCoro::Task<ChannelState *> create();
    QCoro::Task<> stopWatching();
    // Loads up to `limit` messages older than the oldest loaded one; returns how many came.
    QCoro::Task<int> loadOlderMessages(int limit = 30);
    // Loads up to `limit` messages newer than the newest loaded one, when the window is
    // not at the newest (ChannelState::hasNewerMessages).
    QCoro::Task<int> loadNewerMessages(int limit = 30);
    // Jumps: the loaded messages become the `limit` around `messageId` (about half
    // before it), or the newest `limit`. Returns the change of the loaded count.
    QCoro::Task<int> loadMessagesAround(QString messageId, int limit = 30);
    QCoro::Task<int> loadLatestMessages(int limit = 30);
    // A page of members, merged into the channel's state unless `merge` is No (a caller
    // gathering every page hands the whole list over once with ChannelState::replaceMembers).
    enum class MergeMembers { Yes, No };
    QCoro::Task<QList<Member>> queryMembers(Json filter = Json::object(), Json sort = Json::array(),
                                            PageOptions page = {}, MergeMembers merge = MergeMembers::Yes);

    // --- members and moderation ---

    QCoro::Task<> addMembers(QStringList userIds, std::optional<Message> systemMessage = std::nullopt);
    QCoro::Task<> removeMembers(QStringList userIds, std::optional<Message> systemMessage = std::nullopt);
    QCoro::Task<> banMember(QString userId, BanOptions options = {});
    QCoro::Task<> shadowBanMember(QString userId, BanOptions options = {});
    QCoro::Task<> unbanMember(QString userId);
    QCoro::Task<> removeShadowBan(QString userId);
    // Mutes notifications of this channel for the user; `expiration` in milliseconds.
    QCoro::Task<> mute(std::optional<qint64> expirationMs = std::nullopt);
    QCoro::Task<> unmute();
    QCoro::Task<> deleteChannel();
    QCoro::Task<> truncate();
    QCoro::Task<> hide(bool clearHistory = false);
    QCoro::Task<> show();

    // --- channel data ---

    // Replaces the whole custom data (keys not given are removed).
    QCoro::Task<> update(Json data, std::optional<Message> systemMessage = std::nullopt);
    QCoro::Task<> updateName(QString name);
    QCoro::Task<> updateImage(QString image);
    QCoro::Task<> updatePartial(Json set, QStringList unset = {});

    // --- messages ---

    // Sends a message. It shows at once (status Sending) with an id made here, so that a
    // retry can never post it twice; its files are uploaded first. Returns the message
    // as the service stored it; on failure it stays with status Failed and the error is
    // thrown (network failures are sent again when the connection returns).
    QCoro::Task<Message> sendMessage(Message message, SendMessageOptions options = {});
    QCoro::Task<Message> retryMessage(QString messageId);
    QCoro::Task<Message> updateMessage(Message message);
    QCoro::Task<Message> partialUpdateMessage(QString messageId, Json set, QStringList unset = {});
    QCoro::Task<Message> deleteMessage(QString messageId, bool hard = false);
    QCoro::Task<Message> pinMessage(QString messageId, std::optional<int> forSeconds = std::nullopt);
    QCoro::Task<Message> unpinMessage(QString messageId);
    // Replies of a thread, oldest first; also merged into the state's thread.
    QCoro::Task<QList<Message>> getReplies(QString parentId, std::optional<int> limit = std::nullopt,
                                           QString idLt = {});
    QCoro::Task<Message> sendReaction(QString messageId, QString type, bool enforceUnique = false);
    QCoro::Task<Message> deleteReaction(QString messageId, QString type);
    // Marks the channel read (only when the channel's config allows read events).
    QCoro::Task<> markRead();
    // Typing: start at most every 2 s while typing; stop once typing ended.
    QCoro::Task<> keystroke(QString parentId = {});
    QCoro::Task<> stopTyping(QString parentId = {});

    // --- attachments ---

    QCoro::Task<UploadResult> uploadFile(AttachmentFile file, QString kind, ProgressCallback progress = {},
                                         QPointer<CancelToken> cancel = nullptr);
    // Uploads again a failed attachment of a failed message, then sends the message when
    // nothing else is missing.
    QCoro::Task<Message> retryAttachmentUpload(QString messageId, QString attachmentId);
    void cancelAttachmentUpload(const QString &attachmentId);

signals:
    void cidChanged();
    void stateChanged();

private:
    QString path(const QString &suffix = {}) const;
    QCoro::Task<int> loadPage(ChannelQueryOptions options);
    ChannelState *ensureState();
    ChannelState *adopt(const ChannelStateData &data, bool watched, const MessagePage &page = {});
    void requireId(const char *operation) const;
    QCoro::Task<Message> uploadAndPost(Message message, SendMessageOptions options);
    QCoro::Task<std::optional<ChatError>> uploadAttachments(Message &message);
    QCoro::Task<Message> post(Message message, SendMessageOptions options);
    QCoro::Task<Message> applyMessageAnswer(QByteArray body);
    void putLocal(const Message &message);
    void noteMuted(bool muted, const QList<ChannelMute> &channelMutes);
    Message withReactions(const QString &messageId, const Message &answer,
                          const std::function<void(QList<Reaction> &)> &editOwn);
    // Adds ("add_members") or removes ("remove_members") members; none when closed meanwhile.
    QCoro::Task<std::optional<ChannelUpdateResult>> changeMembers(const char *key, QStringList userIds,
                                                                  std::optional<Message> systemMessage);

    ClientContext &m_context;
    ChatClient *m_client;
    QString m_type;
    QString m_id;
    CustomData m_data;
    QPointer<ChannelState> m_localState;  // owned until the channel is registered
    QHash<QString, QPointer<CancelToken>> m_uploads;  // attachment id -> its running upload
    qint64 m_lastKeystroke = 0;
    bool m_typing = false;
};

}  // namespace chatkit
