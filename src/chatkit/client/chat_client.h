#pragma once
// The chat client: one connected user, its socket with reconnects, the REST calls of the
// client side of the service, the channels it holds and the events it hears.
//
// Threading: everything runs on the thread that made the client (the user-interface
// thread); calls are coroutines (QCoro::Task) that throw ChatError on failure.

#include "chatkit/client/client_state.h"
#include "chatkit/client/event_bus.h"
#include "chatkit/client/options.h"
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

class ApiClient;
class AttachmentUploader;
class Channel;
class ChannelState;
class Decoder;
class DraftStore;
class OfflineWriter;
class SocketConnection;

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
    bool connectionPaused() const { return m_paused; }

    ConnectionState connectionState() const { return m_connectionState; }
    bool isConnected() const { return m_connectionState == ConnectionState::Connected; }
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
    ChannelState *channelState(const QString &cid) const { return m_states.value(cid); }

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
    PersistenceClient *persistenceClient() const { return m_persistence; }
    // The user's drafts (read from the store at connectUser).
    DraftStore *drafts() const { return m_drafts; }
    // Removes every draft of the user, here and in the store: for signing out, before
    // disconnectUser.
    QCoro::Task<> forgetDrafts();

    // --- for the kit's own parts ---

    ApiClient &api() const { return *m_api; }
    Decoder &decoder() const { return *m_decoder; }
    AttachmentUploader &uploader() const { return *m_uploader; }
    OfflineWriter *offlineWriter() const { return m_offlineWriter.get(); }
    // The registered state of a channel, made (empty) when unknown.
    ChannelState *ensureState(const ChannelData &data);
    // Registers a channel's local state as the client's state of that channel (owned).
    void adoptState(ChannelState *state);
    // Merges a channel answer into the registered state of its channel.
    ChannelState *applyChannelState(const ChannelStateData &data, bool watched, const MessagePage &page = {});
    void registerHandle(Channel *channel);
    // Messages waiting for the service: sent again after every (re)connect until accepted.
    void outboxAdd(const Message &message);
    void outboxRemove(const QString &messageId);

    // Handles one raw socket frame as if it had arrived on the socket. The socket path
    // uses it; tests and benchmarks feed recorded frames through it.
    void handleFrame(const QByteArray &frame);
    // Handles a decoded event (socket or local).
    void handleEvent(const Event &event);

signals:
    void connectionStateChanged();
    void currentUserChanged();
    void unreadCountsChanged();
    // Every event, after the state took it in.
    void eventReceived(const chatkit::Event &event);
    // After a reconnect, once the held channels were brought up to date.
    void connectionRecovered();
    // A known user changed (presence, profile, ban); views showing it redraw.
    void userUpdated(const chatkit::UserPtr &user);
    // A channel the client held was deleted, or the user left it.
    void channelRemoved(const QString &cid);

private:
    QCoro::Task<OwnUser> openSocket(bool reconnecting);
    void onSocketDropped(int code);
    void scheduleReconnect();
    QCoro::Task<> reconnect();
    QCoro::Task<> recover();
    QCoro::Task<> fillGap(Channel *channel, QString afterId, QString untilId);
    QCoro::Task<> sendOutbox();
    void setConnectionState(ConnectionState state);
    void dropSocket();
    void forgetChannels();
    void routeToChannel(const Event &event);
    void onNetworkReachability(int reachability);
    // A held distinct channel of exactly the members in `data`, else null.
    Channel *knownDistinctChannel(const QString &type, const CustomData &data);
    void connectStateSignals();

    ChatClientOptions m_options;
    ClientLog m_log;
    std::unique_ptr<Decoder> m_decoder;
    ApiClient *m_api;
    std::shared_ptr<AttachmentUploader> m_uploader;
    ClientState *m_state;
    EventBus m_events;
    QPointer<SocketConnection> m_socket;
    ConnectionState m_connectionState = ConnectionState::Disconnected;
    bool m_wantConnection = false;
    bool m_paused = false;
    bool m_disposed = false;
    bool m_recovering = false;
    int m_failures = 0;
    quint64 m_connectGeneration = 0;  // bumped by each connect/disconnect; stale tasks stop
    QString m_token;
    Json m_userDetails;
    QTimer m_reconnectTimer;
    QTimer m_offlineNotice;  // connection.changed(online: false) after 5 s unhealthy
    QHash<QString, ChannelState *> m_states;
    QHash<QString, Channel *> m_handles;
    QHash<QString, Message> m_outbox;
    QPointer<PersistenceClient> m_persistence;
    DraftStore *m_drafts;
    std::unique_ptr<OfflineWriter> m_offlineWriter;
};

}  // namespace chatkit
