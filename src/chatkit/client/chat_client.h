#pragma once
// The chat client: one connected user, its socket with reconnects, the REST calls of the
// client side of the service, the channels it holds and the events it hears. This class
// is what the program sees; the work is done by the client's parts (client_context.h).
//
// Threading: everything runs on the thread that made the client (the user-interface
// thread); calls are coroutines (QCoro::Task) that throw ChatError on failure.

#include "chatkit/client/client_state.h"
#include "chatkit/client/event_bus.h"
#include "chatkit/client/options.h"
#include "chatkit/client/token_provider.h"
#include "chatkit/core/error.h"
#include "chatkit/core/log.h"
#include "chatkit/offline/persistence_client.h"
#include "chatkit/wire/responses.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

namespace chatkit {

class AttachmentUploader;
class Channel;
class ChannelState;
class ClientContext;
class DraftStore;

struct ChatClientOptions {
    QUrl baseUrl = QUrl(QStringLiteral("https://chat.stream-io-api.com"));
    // Longest wait for the socket's first health check.
    std::chrono::milliseconds connectTimeout{6000};
    // Longest silence while waiting for a REST answer.
    std::chrono::milliseconds receiveTimeout{6000};
    LogLevel logLevel = LogLevel::Warning;
    // Null: the standard uploader (the channel's image and file endpoints).
    std::shared_ptr<AttachmentUploader> uploader;
    // Hosts besides *.stream-io-cdn.com that accept image resize parameters.
    QStringList resizableImageHosts;
    // Null: an expired token ends the connection (signInRequired); else asked once for a
    // fresh one before giving up.
    std::shared_ptr<TokenProvider> tokenProvider;
};

class ChatClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(ConnectionState connectionState READ connectionState NOTIFY connectionStateChanged)
    Q_PROPERTY(QVariant currentUser READ currentUserVariant NOTIFY currentUserChanged)
    Q_PROPERTY(QString currentUserId READ currentUserId NOTIFY currentUserChanged)
    Q_PROPERTY(int totalUnreadCount READ totalUnreadCount NOTIFY unreadCountsChanged)

public:
    enum class ConnectionState { Disconnected, Connecting, Connected };
    Q_ENUM(ConnectionState)

    ChatClient(QString apiKey, ChatClientOptions options = {}, QObject *parent = nullptr);
    ~ChatClient() override;

    QString apiKey() const;
    const ChatClientOptions &options() const { return m_options; }

    // --- the user and the connection ---

    // Sets the current user at once (before the network answers), opens the socket and
    // completes with the service's own record of the user. Fails with the service's error
    // (code 16: the user does not exist; 40: token expired). A failure other than the
    // service's refusal leaves the client retrying in the background.
    QCoro::Task<OwnUser> connectUser(User user, QString token);
    // Closes the socket, forgets the user and every channel; events stop.
    virtual QCoro::Task<> disconnectUser();
    // Disconnects and releases everything; the client is unusable afterwards.
    virtual QCoro::Task<> dispose();

    // Closes the socket while the program is away, keeping the user and every channel;
    // nothing reconnects until resumeConnection, which reconnects and recovers what was
    // missed meanwhile.
    void pauseConnection();
    void resumeConnection();
    bool connectionPaused() const;

    ConnectionState connectionState() const;
    bool isConnected() const;
    QString connectionId() const;

    // This client's log category; its thresholds are the options' log level.
    const ClientLog &log() const { return m_log; }

    ClientState *state() const { return m_state; }
    // Replaces the state holder: the old one is disposed and deleted; the current user
    // and totals carry over. The client takes ownership.
    void installState(ClientState *state);
    const std::optional<OwnUser> &currentUser() const { return m_state->currentUser(); }
    QVariant currentUserVariant() const { return m_state->currentUserVariant(); }
    QString currentUserId() const;
    int totalUnreadCount() const { return m_state->totalUnreadCount(); }
    // A known user by id (the users cache); null when unknown.
    UserPtr user(const QString &id) const { return m_state->user(id); }

    // --- events ---

    // Listens to events of the given types (all of them when empty).
    [[nodiscard]] Subscription on(const QStringList &types, EventHandler handler);

    // --- queries ---

    QCoro::Task<QList<UserPtr>> queryUsers(Json filter, Json sort = Json::array(), QueryUsersOptions options = {});
    // Channels from the service; each returned handle has its state loaded.
    QCoro::Task<QList<Channel *>> queryChannels(Json filter, Json sort = Json::array(),
                                               QueryChannelsOptions options = {});
    // Channels that the same query answered last time, from the offline store (empty
    // without one).
    QCoro::Task<QList<Channel *>> queryChannelsOffline(Json filter, Json sort = Json::array(),
                                                      QueryChannelsOptions options = {});
    // Messages matching `query` (a search text) or `messageFilter`, in the channels that
    // match `channelFilter`. Give exactly one of the two.
    QCoro::Task<SearchPage> search(Json channelFilter, QString query, Json messageFilter = {},
                                   SearchOptions options = {});
    QCoro::Task<Message> getMessage(QString messageId);

    // --- channels ---

    // A handle of the channel with this type and id; one handle per channel. Without an
    // id, `data` must hold "members": the service picks the id when it is watched.
    Q_INVOKABLE chatkit::Channel *channel(const QString &type, const QString &id = {});
    Channel *channel(const QString &type, const QString &id, const CustomData &data);
    // The handle of an already known channel id ("type:id"), or null.
    Channel *knownChannel(const QString &cid) const;
    // States of every channel the client holds.
    QList<ChannelState *> channelStates() const;
    ChannelState *channelState(const QString &cid) const;

    // --- users and moderation ---

    QCoro::Task<> banUser(QString userId, BanOptions options = {});
    QCoro::Task<> unbanUser(QString userId);
    QCoro::Task<> shadowBan(QString userId, BanOptions options = {});
    QCoro::Task<> removeShadowBan(QString userId);
    QCoro::Task<> muteUser(QString userId);
    QCoro::Task<> unmuteUser(QString userId);
    QCoro::Task<UserPtr> partialUpdateUser(QString userId, Json set, QStringList unset = {});
    QCoro::Task<> addDevice(QString id, QString pushProvider);
    QCoro::Task<> removeDevice(QString id);

    // A CDN image address resized (see image_url.h); other addresses unchanged.
    Q_INVOKABLE QString resizedImageUrl(const QString &url, int width, int height) const;
    QString resizedImageUrl(const QString &url, int width, int height, ImageResize resize, ImageCrop crop) const;

    // --- offline store ---

    // Attaches the store (not owned). Connected with the user at connectUser.
    void setPersistenceClient(PersistenceClient *persistence);
    PersistenceClient *persistenceClient() const;
    // The user's drafts (read from the store at connectUser).
    DraftStore *drafts() const { return m_drafts; }
    // Removes every draft of the user, here and in the store: for signing out, before
    // disconnectUser.
    QCoro::Task<> forgetDrafts();

signals:
    void connectionStateChanged();
    void currentUserChanged();
    void unreadCountsChanged();
    // Every event, after the state took it in.
    void eventReceived(const chatkit::Event &event);
    // After a reconnect, once the held channels were brought up to date.
    void connectionRecovered();
    // The service refused the user's token (expired, and no fresh one came, or refused
    // outright): the connection is closed for good, nothing reconnects; the user must
    // sign in again.
    void signInRequired(const chatkit::ChatError &error);
    // A known user changed (presence, profile, ban); views showing it redraw.
    void userUpdated(const chatkit::UserPtr &user);
    // A channel the client held was deleted, or the user left it.
    void channelRemoved(const QString &cid);

private:
    void connectStateSignals();

    ChatClientOptions m_options;
    ClientLog m_log;
    ClientState *m_state;
    DraftStore *m_drafts;
    // The client's parts (transport, connection, channels, outbox), for the kit's classes.
    std::unique_ptr<ClientContext> m_context;

    friend ClientContext &clientContext(ChatClient &client);
};

}  // namespace chatkit
