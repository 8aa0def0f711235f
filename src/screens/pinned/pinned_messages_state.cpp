/*
 * Runs the search for one channel's pinned messages and exposes both the raw results and a proxy
 * that drops what the channel page would hide. attached() builds the controller with the static
 * filters and sort, wraps it in ShownResults and starts the first page. openResult() maps a shown
 * row back to the controller's row and hands the message to the open() coroutine, which pushes the
 * channel page at it.
 */
#include "pinned_messages_state.h"

#include "channel_page_args.h"
#include "dialogs/dialogs.h"
#include "message_filters.h"
#include "navigator.h"

#include "chatkit/core/error.h"
#include "chatkit/core/detached.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPinned, "korvi.pinned")

namespace {

// Leaves out the pinned messages the channel page hides from this reader (shadowed,
// deleted), with the reader's rights at the time each row is looked at.
class ShownResults : public QSortFilterProxyModel {
public:
    ShownResults(chatkit::MessageSearchController *results, chatkit::Channel *channel, QObject *parent)
        : QSortFilterProxyModel(parent), m_results(results), m_channel(channel) {
        setSourceModel(results);
    }

protected:
    // The row is used directly with resultAt(), so proxy source rows must match the controller's
    // result order; a missing result is rejected.
    bool filterAcceptsRow(int row, const QModelIndex &) const override {
        const chatkit::SearchResult *result = m_results->resultAt(row);
        return result && defaultFilter(result->message, filterContextOf(m_channel));
    }

private:
    chatkit::MessageSearchController *m_results;
    QPointer<chatkit::Channel> m_channel;
};

}  // namespace

chatkit::Json PinnedMessagesState::channelFilter(const QString &cid) {
    // The search is confined to this one cid, wrapped in an `$in` list.
    return {{"cid", {{"$in", chatkit::Json::array({cid.toStdString()})}}}};
}

chatkit::Json PinnedMessagesState::messageFilter() {
    return {{"pinned", {{"$eq", true}}}};
}

chatkit::Json PinnedMessagesState::sort() {
    return chatkit::Json::array({{{"field", "created_at"}, {"direction", 1}}});
}

void PinnedMessagesState::attached() {
    if (route())
        m_channel = route()->arguments().value<ChannelPageArgs>().channel;
    if (!m_channel || !m_channel->client())
        return;
    // Controller and proxy are both parented to this state, and the base class calls attached()
    // only once, so each is created once.
    m_results = new chatkit::MessageSearchController(m_channel->client(), channelFilter(m_channel->cid()), this);
    m_results->setMessageFilter(messageFilter());
    m_results->setSort(sort());
    m_results->setPageSize(kPageSize);
    m_shown = new ShownResults(m_results, m_channel, this);
    emit resultsChanged();
    // Failures show in the list's error view.
    m_results->refresh();
}

void PinnedMessagesState::openResult(int row) {
    // Hidden rows shift positions: if source row 1 is filtered out, shown row 1 maps to source row
    // 2; with no proxy the row becomes -1.
    const int source = m_shown ? m_shown->mapToSource(m_shown->index(row, 0)).row() : -1;
    const chatkit::SearchResult *result = m_results ? m_results->resultAt(source) : nullptr;
    if (!result)
        return;
    // The cid comes from the result's channel when present, else from the message, and is split
    // into type and id for client->channel().
    const auto [type, id] = chatkit::splitCid(result->channel ? result->channel->cid : result->message.cid);
    chatkit::runDetached(open(result->message, type, id), QStringLiteral("pinned message"));
}

QCoro::Task<> PinnedMessagesState::open(chatkit::Message message, QString type, QString id) {
    // Checked after the await, because the screen may be closed while the channel is being
    // watched.
    QPointer<PinnedMessagesState> self(this);
    chatkit::ChatClient *client = m_channel ? m_channel->client() : nullptr;
    if (!client)
        co_return;
    try {
        QPointer<chatkit::Channel> channel = client->channel(type, id);
        // Watching is skipped when the channel already has state, so only channels the client has
        // not loaded pay for a round trip.
        if (!channel->state())
            co_await channel->watch();
        Navigator *navigator = self && route() ? route()->navigator() : nullptr;
        if (channel && navigator)
            navigator->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{channel, message, {}}));
    } catch (const chatkit::ChatError &error) {
        qCWarning(lcPinned) << "the pinned message could not be opened:" << error.message();
        if (self && scope() && scope()->dialogs())
            scope()->dialogs()->showSnackBar(error.message(), 4);
    }
}
