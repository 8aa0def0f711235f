/*
 * Runs channel-level queries against the service: channel lists (online or from the offline
 * store), message search and single-message lookup. Each method builds a JSON payload, sends it
 * through the API client and decodes the answer. Channel states are registered in the client's
 * channel registry before their handles are fetched, so each returned handle is already loaded.
 * After every await a QPointer on the client is checked, and a closed client yields an empty
 * result, or Cancelled for getMessage.
 */
#include "chatkit/client/channel_queries.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/transport/api_client.h"

namespace chatkit {

QCoro::Task<QList<Channel *>> ChannelQueries::queryChannels(Json filter, Json sort, QueryChannelsOptions options) {
    m_context.requireUser();
    ChatClient &client = m_context.client;
    // Watching is requested only while connected, and presence only when watching. A filter that
    // is not an object and a sort that is not an array are sent empty.
    const bool watch = options.watch && client.isConnected();
    Json payload = Json::object();
    payload["filter_conditions"] = filter.is_object() ? filter : Json::object();
    payload["sort"] = sort.is_array() ? sort : Json::array();
    payload["state"] = options.state;
    payload["watch"] = watch;
    payload["presence"] = options.presence && watch;
    if (options.limit)
        payload["limit"] = *options.limit;
    payload["offset"] = options.offset;
    if (options.messageLimit)
        payload["message_limit"] = *options.messageLimit;
    if (options.memberLimit)
        payload["member_limit"] = *options.memberLimit;
    QPointer<ChatClient> self(&client);
    const QByteArray body = co_await m_context.api.post(QStringLiteral("/channels"), payload);
    if (!self)
        co_return {};
    const QList<ChannelStateData> states = m_context.decoder.channelStates(body);
    QList<Channel *> channels;
    QStringList cids;
    channels.reserve(states.size());
    for (const ChannelStateData &data : states) {
        m_context.channels.applyChannelState(data, watch);
        channels.append(m_context.channels.channel(data.channel.type, data.channel.id, CustomData()));
        cids.append(data.channel.cid);
    }
    // Written offline only when a writer exists and states were requested. The third argument of
    // queryResult tells whether this was the first page (offset 0).
    if (OfflineWriter *writer = m_context.offline.writer(); writer && options.state) {
        writer->channelStates(states);
        writer->queryResult(queryKey(filter, sort), cids, options.offset == 0);
    }
    co_return channels;
}

QCoro::Task<QList<Channel *>> ChannelQueries::queryChannelsOffline(Json filter, Json sort,
                                                                 QueryChannelsOptions options) {
    PersistenceClient *store = m_context.offline.store();
    // Returns empty with no store, a disconnected store, a read error (which is logged) or a
    // closed client. The limit defaults to 30 channels and 25 messages.
    if (!store || !store->isConnected())
        co_return {};
    QPointer<ChatClient> self(&m_context.client);
    QList<ChannelStateData> states;
    try {
        states = co_await store->channelStates(queryKey(filter, sort), options.limit.value_or(30), options.offset,
                                               options.messageLimit.value_or(25));
    } catch (const std::exception &e) {
        if (self)
            qCWarning(m_context.client.log()) << "reading the offline store failed:" << e.what();
        co_return {};
    }
    if (!self)
        co_return {};
    QList<Channel *> channels;
    for (const ChannelStateData &data : states) {
        // What the network already gave wins over the stored copy.
        if (!m_context.channels.state(data.channel.cid))
            m_context.channels.applyChannelState(data, false);
        channels.append(m_context.channels.channel(data.channel.type, data.channel.id, CustomData()));
    }
    co_return channels;
}

QCoro::Task<SearchPage> ChannelQueries::search(Json channelFilter, QString query, Json messageFilter,
                                               SearchOptions options) {
    m_context.requireUser();
    Json payload = Json::object();
    payload["filter_conditions"] = channelFilter.is_object() ? channelFilter : Json::object();
    if (options.limit)
        payload["limit"] = *options.limit;
    // A "next" cursor takes precedence over offset. A non-empty message filter replaces the text
    // query, so `query` is not sent then.
    if (options.offset && options.next.isEmpty())
        payload["offset"] = *options.offset;
    if (options.sort.is_array() && !options.sort.empty())
        payload["sort"] = options.sort;
    if (!options.next.isEmpty())
        payload["next"] = options.next.toStdString();
    if (messageFilter.is_object() && !messageFilter.empty())
        payload["message_filter_conditions"] = messageFilter;
    else
        payload["query"] = query.toStdString();
    QPointer<ChatClient> self(&m_context.client);
    // The whole payload is sent as the single "payload" query parameter of a GET.
    const QueryItems items{{QStringLiteral("payload"), ApiClient::jsonQueryValue(payload)}};
    const QByteArray body = co_await m_context.api.get(QStringLiteral("/search"), items);
    if (!self)
        co_return {};
    co_return m_context.decoder.search(body);
}

QCoro::Task<Message> ChannelQueries::getMessage(QString messageId) {
    m_context.requireUser();
    QPointer<ChatClient> self(&m_context.client);
    const QByteArray body =
        co_await m_context.api.get(QStringLiteral("/messages/") + QUrl::toPercentEncoding(messageId));
    if (!self)
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the client was closed"));
    // Only the message is returned; the channel decoded with it is dropped.
    co_return m_context.decoder.messageWithChannel(body).message;
}

}  // namespace chatkit
