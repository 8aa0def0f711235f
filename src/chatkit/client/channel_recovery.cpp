#include "chatkit/client/channel_recovery.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/transport/api_client.h"
#include "chatkit/wire/decoder.h"

#include <algorithm>

namespace chatkit {

namespace {
constexpr int kRecoveryPage = 30;     // channels per recovery query (the service's maximum)
constexpr int kGapPage = 100;         // messages per gap query
constexpr int kMaxGapPages = 50;
}  // namespace

QCoro::Task<> ChannelRecovery::recover() {
    if (m_running)
        co_return;
    m_running = true;
    ChatClient &client = m_context.client;
    QPointer<ChatClient> self(&client);
    const ClientConnection &connection = m_context.connection;
    const quint64 generation = connection.generation();
    ChannelRegistry &channels = m_context.channels;
    // A recovery overtaken by a disconnect ends here; the next reconnect recovers again.
    const auto overtaken = [&] {
        if (!self)
            return true;
        if (generation == connection.generation())
            return false;
        m_running = false;
        return true;
    };

    // Where each watched channel stood when the socket was lost: its newest delivered message.
    struct Mark {
        QString id;
        Timestamp at = 0;
    };
    QHash<QString, Mark> marks;
    QStringList cids;
    for (ChannelState *s : channels.states()) {
        if (!s->isWatched())
            continue;
        cids.append(s->cid());
        const MessageList &items = s->messages();
        for (int row = items.size() - 1; row >= 0; --row) {
            if (items.at(row).status == Message::Status::Sent) {
                marks.insert(s->cid(), {items.at(row).id, items.at(row).createdAt});
                break;
            }
        }
    }

    try {
        for (qsizetype start = 0; start < cids.size(); start += kRecoveryPage) {
            const QStringList chunk = cids.mid(start, kRecoveryPage);
            Json in = Json::array();
            for (const QString &cid : chunk)
                in.push_back(cid.toStdString());
            const Json payload = {{"filter_conditions", {{"cid", {{"$in", in}}}}},
                                  {"sort", Json::array({{{"field", "last_message_at"}, {"direction", -1}}})},
                                  {"state", true},
                                  {"watch", true},
                                  {"presence", false},
                                  {"limit", kRecoveryPage},
                                  {"message_limit", 25}};
            const QByteArray body = co_await m_context.api.post(QStringLiteral("/channels"), payload);
            if (overtaken())
                co_return;
            const QList<ChannelStateData> states = m_context.decoder.channelStates(body);
            if (OfflineWriter *writer = m_context.offline.writer())
                writer->channelStates(states);
            for (const ChannelStateData &data : states) {
                // Messages missed between the mark and this newest page come first, so
                // that the page then continues the loaded messages without a gap.
                const Mark mark = marks.value(data.channel.cid);
                const ChannelState *known = channels.state(data.channel.cid);
                const bool atNewest = known && !known->hasNewerMessages();
                if (atNewest && !mark.id.isEmpty() && !data.messages.isEmpty()) {
                    const bool reached = std::any_of(data.messages.cbegin(), data.messages.cend(),
                                                     [&](const Message &m) { return m.id == mark.id; });
                    if (!reached && data.messages.first().createdAt > mark.at) {
                        co_await fillGap(channels.channel(data.channel.type, data.channel.id, CustomData()), mark.id,
                                         data.messages.first().id);
                        if (overtaken())
                            co_return;
                    }
                }
                channels.applyChannelState(data, true);
            }
        }
    } catch (const ChatError &e) {
        // The socket is probably gone again; the next reconnect recovers once more.
        if (self) {
            qCWarning(client.log()) << "recovering the channels failed:" << e.message();
            m_running = false;
        }
        co_return;
    }
    m_running = false;
    co_await m_context.outbox.resend();
    if (!self || generation != connection.generation())
        co_return;
    Event recovered;
    recovered.type = EventType::ConnectionRecovered;
    recovered.createdAt = nowTimestamp();
    m_context.events.handleEvent(recovered);
    emit client.connectionRecovered();
}

// Loads the messages between `afterId` (the last one known before the socket was lost)
// and `untilId` (the oldest of the page just loaded), page by page.
QCoro::Task<> ChannelRecovery::fillGap(Channel *channel, QString afterId, QString untilId) {
    QPointer<ChatClient> self(&m_context.client);
    const QString path = QStringLiteral("/channels/%1/%2/query").arg(channel->type(), channel->id());
    QString cursor = afterId;
    for (int page = 0; page < kMaxGapPages; ++page) {
        const Json payload = {{"data", Json::object()},
                              {"state", true},
                              {"messages", {{"limit", kGapPage}, {"id_gt", cursor.toStdString()}}}};
        const QByteArray body = co_await m_context.api.post(path, payload);
        if (!self)
            co_return;
        const ChannelStateData data = m_context.decoder.channelState(body);
        m_context.channels.applyChannelState(data, false, {MessagePage::Kind::Newer, kGapPage, {}});
        if (OfflineWriter *writer = m_context.offline.writer())
            writer->channelStates({data});
        const QList<Message> &got = data.messages;
        const bool reached = std::any_of(got.cbegin(), got.cend(), [&](const Message &m) { return m.id == untilId; });
        if (reached || got.size() < kGapPage || got.last().id == cursor)
            co_return;
        cursor = got.last().id;
    }
}

}  // namespace chatkit
