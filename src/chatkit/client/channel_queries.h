#pragma once
// The client's queries across channels: channel lists (from the service or the offline
// store), message search, and one message by id.

#include "chatkit/client/options.h"
#include "chatkit/core/custom_data.h"
#include "chatkit/wire/responses.h"

#include <QCoroTask>

namespace chatkit {

class Channel;
class ClientContext;

class ChannelQueries {
public:
    explicit ChannelQueries(ClientContext &context) : m_context(context) {}

    QCoro::Task<QList<Channel *>> queryChannels(Json filter, Json sort, QueryChannelsOptions options);
    QCoro::Task<QList<Channel *>> queryChannelsOffline(Json filter, Json sort, QueryChannelsOptions options);
    QCoro::Task<SearchPage> search(Json channelFilter, QString query, Json messageFilter, SearchOptions options);
    QCoro::Task<Message> getMessage(QString messageId);

private:
    ClientContext &m_context;
};

}  // namespace chatkit
