#include "chatkit/client/channel_recovery.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/transport/api_client.h"
#include "chatkit/transport/backoff.h"
#include "chatkit/wire/decoder.h"

#include <QCoroTimer>

#include <algorithm>

namespace chatkit {

namespace {
constexpr int kRecoveryPage = 30;     // channels per recovery query (the service's maximum)
constexpr int kGapPage = 100;         // messages per gap query
constexpr int kMaxGapPages = 50;
}  // namespace

void ChannelRecovery::markLost() {
    const quint64 generation = m_context.connection.generation();
    if (m_marked && m_markedGeneration == generation)
        return;  // still the first loss since the last recovery: that is where to load from
    m_marked = true;
    m_markedGeneration = generation;
    m_marks.clear();
    // The newest message of another member: it came with the socket's events (or a
    // query), so nothing before it was missed. This user's own newest may be newer than
    // events the dying socket never delivered: its copy came with the send's answer.
    const QString me = m_context.client.currentUserId();
    for (ChannelState *s : m_context.channels.states()) {
        if (!s->isWatched())
            continue;
        const MessageList &items = s->messages();
        std::optional<Mark> mark;
        for (int row = items.size() - 1; row >= 0; --row) {
            const Message &m = items.at(row);
            if (m.status != Message::Status::Sent)
                continue;
            if (!mark)
                mark = Mark{m.id, m.createdAt};  // no one else's: the newest of all
            if (m.user && m.user->id != me) {
                mark = Mark{m.id, m.createdAt};
                break;
            }
        }
        if (mark)
            m_marks.insert(s->cid(), *mark);
    }
}

bool ChannelRecovery::sameSocket(const QString &connectionId) const {
    return m_context.connection.isConnected() && m_context.api.connectionId() == connectionId;
}

QCoro::Task<> ChannelRecovery::recover() {
    m_asked = true;
    if (m_running)
        co_return;
    m_running = true;
    ChatClient &client = m_context.client;
    QPointer<ChatClient> self(&client);
    const quint64 generation = m_context.connection.generation();
    markLost();  // a reconnect with no drop seen (the network came back): load from here
    int failures = 0;
    bool recovered = false;
    while (m_asked && generation == m_context.connection.generation() && m_context.connection.isConnected()) {
        m_asked = false;
        const QString connectionId = m_context.api.connectionId();
        const bool done = co_await recoverOnce(connectionId);
        if (!self)
            co_return;
        if (done && !m_asked) {
            recovered = true;
            break;
        }
        if (!done && sameSocket(connectionId)) {
            // The service failed an answer on a healthy socket: try again after a pause.
            const auto pause = retryDelay(++failures);
            qCInfo(client.log()) << "recovering again in" << pause.count() << "ms";
            co_await QCoro::sleepFor(pause);
            if (!self)
                co_return;
            m_asked = true;
        }
    }
    m_running = false;
    if (!recovered || generation != m_context.connection.generation())
        co_return;  // the next reconnect recovers
    m_marked = false;
    m_marks.clear();
    co_await m_context.outbox.resend();
    if (!self || generation != m_context.connection.generation())
        co_return;
    Event event;
    event.type = EventType::ConnectionRecovered;
    event.createdAt = nowTimestamp();
    m_context.events.handleEvent(event);
    emit client.connectionRecovered();
}

QCoro::Task<bool> ChannelRecovery::recoverOnce(QString connectionId) {
    ChatClient &client = m_context.client;
    QPointer<ChatClient> self(&client);
    ChannelRegistry &channels = m_context.channels;
    QStringList cids;
    for (ChannelState *s : channels.states())
        if (s->isWatched())
            cids.append(s->cid());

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
            // Watched from a socket that is gone: the new one must watch again.
            if (!self || !sameSocket(connectionId))
                co_return false;
            const QList<ChannelStateData> states = m_context.decoder.channelStates(body);
            if (OfflineWriter *writer = m_context.offline.writer())
                writer->channelStates(states);
            for (const ChannelStateData &data : states) {
                // Messages missed between the mark and this newest page come first, so
                // that the page then continues the loaded messages without a gap.
                const Mark mark = m_marks.value(data.channel.cid);
                const ChannelState *known = channels.state(data.channel.cid);
                const bool atNewest = known && !known->hasNewerMessages();
                if (atNewest && !mark.id.isEmpty() && !data.messages.isEmpty()) {
                    const bool reached = std::any_of(data.messages.cbegin(), data.messages.cend(),
                                                     [&](const Message &m) { return m.id == mark.id; });
                    if (!reached && data.messages.first().createdAt > mark.at) {
                        co_await fillGap(channels.channel(data.channel.type, data.channel.id, CustomData()), mark.id,
                                         data.messages.first().id);
                        if (!self || !sameSocket(connectionId))
                            co_return false;
                    }
                }
                channels.applyChannelState(data, true);
            }
        }
    } catch (const ChatError &e) {
        if (self)
            qCWarning(client.log()) << "recovering the channels failed:" << e.message();
        co_return false;
    }
    co_return true;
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
