// After a reconnect: bring every channel that was watched up to date, so that nothing
// sent while the socket was down is missing and nothing appears twice; then send what
// waited in the outbox.

#include "chatkit/client/chat_client.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/offline/offline_writer.h"
#include "chatkit/offline/persistence_client.h"
#include "chatkit/transport/api_client.h"
#include "chatkit/wire/decoder.h"

#include <algorithm>

namespace chatkit {

namespace {
constexpr int kRecoveryPage = 30;     // channels per recovery query (the service's maximum)
constexpr int kGapPage = 100;         // messages per gap query
// With 100 messages per query, one gap fill reads at most 50 × 100 = 5,000 messages.
constexpr int kMaxGapPages = 50;
}  // namespace

void ChatClient::outboxAdd(const Message &message) {
    m_outbox.insert(message.id, message);
    if (m_offlineWriter)
        m_offlineWriter->outboxAdd(message);
}

void ChatClient::outboxRemove(const QString &messageId) {
    m_outbox.remove(messageId);
    if (m_offlineWriter)
        m_offlineWriter->outboxRemove(messageId);
}

QCoro::Task<> ChatClient::recover() {
    // A second call while one runs returns at once; the flag is cleared before the outbox is sent,
    // or when a request fails.
    if (m_recovering)
        co_return;
    m_recovering = true;
    QPointer<ChatClient> self(this);
    // Captured so each await can be checked: when m_connectGeneration differs afterwards, the
    // results are dropped and the run ends.
    const quint64 generation = m_connectGeneration;

    // Where each watched channel stood when the socket was lost: its newest delivered message.
    struct Mark {
        QString id;
        Timestamp at = 0;
    };
    QHash<QString, Mark> marks;
    QStringList cids;
    for (ChannelState *s : std::as_const(m_states)) {
        if (!s->isWatched())
            continue;
        cids.append(s->cid());
        const MessageList &items = s->messages();
        // Scans from the newest row down and keeps the first message with status Sent, skipping
        // any other status; a channel with none gets no mark and so no gap fill.
        for (int row = items.size() - 1; row >= 0; --row) {
            if (items.at(row).status == Message::Status::Sent) {
                marks.insert(s->cid(), {items.at(row).id, items.at(row).createdAt});
                break;
            }
        }
    }

    try {
        // Watched cids go to the service in chunks of kRecoveryPage: 65 channels make three
        // queries of 30, 30 and 5.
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
            const QByteArray body = co_await m_api->post(QStringLiteral("/channels"), payload);
            if (!self || generation != m_connectGeneration)
                co_return;
            const QList<ChannelStateData> states = m_decoder->channelStates(body);
            if (m_offlineWriter)
                m_offlineWriter->channelStates(states);
            for (const ChannelStateData &data : states) {
                // Messages missed between the mark and this newest page come first, so
                // that the page then continues the loaded messages without a gap.
                const Mark mark = marks.value(data.channel.cid);
                const ChannelState *known = channelState(data.channel.cid);
                // A gap is only filled for a channel already known whose loaded messages have no
                // newer ones pending; any other channel's page is applied without a gap fill.
                const bool atNewest = known && !known->hasNewerMessages();
                if (atNewest && !mark.id.isEmpty() && !data.messages.isEmpty()) {
                    const bool reached = std::any_of(data.messages.cbegin(), data.messages.cend(),
                                                     [&](const Message &m) { return m.id == mark.id; });
                    // Example: the mark was sent at time 100, the page's first message is at 200
                    // and the mark is not among them, so messages after the mark may be missing
                    // and fillGap loads from the mark up to that first message. A page starting at
                    // or before the mark's time is taken as covering it.
                    if (!reached && data.messages.first().createdAt > mark.at) {
                        co_await fillGap(channel(data.channel.type, data.channel.id), mark.id,
                                         data.messages.first().id);
                        if (!self || generation != m_connectGeneration)
                            co_return;
                    }
                }
                applyChannelState(data, true);
            }
        }
    } catch (const ChatError &e) {
        // The socket is probably gone again; the next reconnect recovers once more.
        qCWarning(m_log) << "recovering the channels failed:" << e.message();
        if (self)
            m_recovering = false;
        co_return;
    }
    m_recovering = false;
    // Sent only after the channels are current and every chunk succeeded; a failed recovery leaves
    // the outbox for the next one.
    co_await sendOutbox();
    if (!self || generation != m_connectGeneration)
        co_return;
    // The recovered event goes through handleEvent like one from the socket, before the signal is
    // emitted.
    Event recovered;
    recovered.type = EventType::ConnectionRecovered;
    recovered.createdAt = nowTimestamp();
    handleEvent(recovered);
    emit connectionRecovered();
}

// Loads the messages between `afterId` (the last one known before the socket was lost)
// and `untilId` (the oldest of the page just loaded), page by page.
QCoro::Task<> ChatClient::fillGap(Channel *channel, QString afterId, QString untilId) {
    QPointer<ChatClient> self(this);
    const QString path = QStringLiteral("/channels/%1/%2/query").arg(channel->type(), channel->id());
    // The cursor moves to the last id of each page, and each query asks for messages with an id
    // greater than it.
    QString cursor = afterId;
    for (int page = 0; page < kMaxGapPages; ++page) {
        const Json payload = {{"data", Json::object()},
                              {"state", true},
                              {"messages", {{"limit", kGapPage}, {"id_gt", cursor.toStdString()}}}};
        const QByteArray body = co_await m_api->post(path, payload);
        if (!self)
            co_return;
        const ChannelStateData data = m_decoder->channelState(body);
        // Each page is applied as a newer page of kGapPage messages, so it extends the channel's
        // messages forward.
        applyChannelState(data, false, {MessagePage::Kind::Newer, kGapPage, {}});
        if (m_offlineWriter)
            m_offlineWriter->channelStates({data});
        const QList<Message> &got = data.messages;
        const bool reached = std::any_of(got.cbegin(), got.cend(), [&](const Message &m) { return m.id == untilId; });
        // Stops when untilId arrives, when a page is short (nothing newer is left), or when the
        // last id did not move, which would otherwise ask for the same page again until
        // kMaxGapPages.
        if (reached || got.size() < kGapPage || got.last().id == cursor)
            co_return;
        cursor = got.last().id;
    }
}

QCoro::Task<> ChatClient::sendOutbox() {
    QPointer<ChatClient> self(this);
    // Same merge as Outbox::resend: in-memory entries win over the store's for the same id, the
    // store is skipped when not connected, and a failed read only logs and sends what memory
    // holds.
    QHash<QString, Message> pending = m_outbox;
    if (m_persistence && m_persistence->isConnected()) {
        try {
            for (const Message &m : co_await m_persistence->outbox())
                if (!pending.contains(m.id))
                    pending.insert(m.id, m);
        } catch (const std::exception &e) {
            qCWarning(m_log) << "reading the outbox failed:" << e.what();
        }
        if (!self)
            co_return;
    }
    QList<Message> ordered = pending.values();
    // Oldest first, so waiting messages reach their channels in the order they were written.
    std::sort(ordered.begin(), ordered.end(),
              [](const Message &a, const Message &b) { return a.createdAt < b.createdAt; });
    for (const Message &m : ordered) {
        // Checked before each send: losing the connection stops the loop, and the rest waits for
        // the next recovery.
        if (!self || !isConnected())
            co_return;
        const auto [type, id] = splitCid(m.cid);
        // A cid that splitCid cannot split yields an empty type, and that message is skipped.
        if (type.isEmpty())
            continue;
        Channel *handle = channel(type, id);
        try {
            co_await handle->sendMessage(m);
        } catch (const ChatError &e) {
            // One failed message is logged and the next is still sent.
            qCWarning(m_log) << "sending a waiting message failed:" << e.message();
        }
    }
}

}  // namespace chatkit
