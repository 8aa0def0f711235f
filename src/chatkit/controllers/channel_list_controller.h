#pragma once
// The paged list of channels that match a filter, in the service's order, kept current by
// events (see ChannelListEventHandler). Shows the offline store's copy of the same query
// first when the client has one. A QAbstractListModel for the views.

#include "chatkit/client/chat_client.h"
#include "chatkit/controllers/channel_list_event_handler.h"
#include "chatkit/controllers/paged_list_model.h"

#include <QPointer>

#include <memory>

namespace chatkit {

class Channel;

class ChannelListController : public PagedListModel {
    Q_OBJECT

public:
    enum Role {
        ChannelRole = Qt::UserRole + 1,  // the Channel handle
        StateRole,                       // its ChannelState
        CidRole,
        NameRole,
        ImageRole,
        ExtraDataRole,
        LastMessageRole,
        LastMessageAtRole,
        UnreadCountRole,
        MutedRole,
        MemberCountRole,
    };

    ChannelListController(ChatClient *client, Json filter, Json sort = Json::array(), QObject *parent = nullptr);
    ~ChannelListController() override;

    ChatClient *client() const { return m_client; }
    const Json &filter() const { return m_filter; }
    void setFilter(Json filter) { m_filter = std::move(filter); }
    void setPresence(bool presence) { m_presence = presence; }
    void setLimit(int limit) { m_limit = limit; }
    void setMessageLimit(std::optional<int> limit) { m_messageLimit = limit; }
    void setMemberLimit(std::optional<int> limit) { m_memberLimit = limit; }
    // Replaces the event handling (the controller owns it).
    void setEventHandler(std::unique_ptr<ChannelListEventHandler> handler);

    const QList<Channel *> &channels() const { return m_channels; }
    Q_INVOKABLE chatkit::Channel *channelAt(int row) const;
    int indexOf(const QString &cid) const;
    // Replaces the list (the screens reorder it).
    void setChannels(const QList<Channel *> &channels);
    // Inserts at `row` (moves it there when already listed).
    void insertChannel(Channel *channel, int row = 0);
    void removeChannel(const QString &cid);
    // Moves a listed channel to the top.
    void moveToTop(const QString &cid);
    // Deletes the channel on the service, then drops it from the list.
    QCoro::Task<> deleteChannel(Channel *channel);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // The list's content or order changed (also on loads).
    void channelsChanged();

protected:
    QCoro::Task<int> loadPage(bool first) override;
    int pageSize(bool first) const override { return m_limit; }

private:
    QueryChannelsOptions queryOptions(int offset) const;
    // The listed channels that the service's answers hold: the offset of the next page.
    int serviceRowCount() const;
    void follow(Channel *channel);
    void unfollow(Channel *channel);
    void rowChanged(Channel *channel);
    void onEvent(const Event &event);
    void replaceAll(const QList<Channel *> &channels);

    QPointer<ChatClient> m_client;
    Json m_filter;
    Json m_sort;
    bool m_presence = false;
    int m_limit = 30;
    std::optional<int> m_messageLimit;
    std::optional<int> m_memberLimit;
    std::unique_ptr<ChannelListEventHandler> m_handler;
    QList<Channel *> m_channels;
    QHash<Channel *, QList<QMetaObject::Connection>> m_follows;
    Subscription m_events;
    bool m_showedOffline = false;
};

}  // namespace chatkit
