/*
 * Runs a message search as a paged model. setSearchText and setMessageFilter change the query and
 * drop the old rows. The PagedListModel base then calls loadPage, which asks the client for one
 * page and either replaces or appends the results. The search text and a non-empty object message
 * filter exclude each other: setting one clears the other. The service's cursor is kept in m_next
 * between pages, and an empty cursor after a load ends paging.
 */
#include "chatkit/controllers/message_search_controller.h"

namespace chatkit {

MessageSearchController::MessageSearchController(ChatClient *client, Json channelFilter, QObject *parent)
    : PagedListModel(parent), m_client(client), m_channelFilter(std::move(channelFilter)) {}

// Returns early when there is nothing to drop, so views get no needless reset or count signal.
void MessageSearchController::dropResults() {
    if (m_results.isEmpty() && m_next.isEmpty())
        return;
    beginResetModel();
    m_results.clear();
    m_next.clear();
    endResetModel();
    emit countChanged();
}

void MessageSearchController::setMessageFilter(Json filter) {
    // Rows of another search never show under this one, not even when it fails.
    if (filter != m_messageFilter)
        dropResults();
    m_messageFilter = std::move(filter);
    // Only a non-empty JSON object clears the text; a null or empty filter leaves the current
    // search text in place.
    if (m_messageFilter.is_object() && !m_messageFilter.empty())
        m_searchText.clear();
    emit searchChanged();
}

void MessageSearchController::setSearchText(const QString &text) {
    if (text == m_searchText)
        return;
    dropResults();
    m_searchText = text;
    if (!text.isEmpty())
        m_messageFilter = Json();
    emit searchChanged();
}

const SearchResult *MessageSearchController::resultAt(int row) const {
    return row >= 0 && row < m_results.size() ? &m_results.at(row) : nullptr;
}

int MessageSearchController::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_results.size());
}

QHash<int, QByteArray> MessageSearchController::roleNames() const {
    return {{MessageRole, "message"},         {IdRole, "messageId"},
            {TextRole, "text"},               {UserRole, "user"},
            {CreatedAtRole, "createdAt"},     {CidRole, "cid"},
            {ChannelTypeRole, "channelType"}, {ChannelIdRole, "channelId"},
            {ChannelNameRole, "channelName"}, {ChannelImageRole, "channelImage"}};
}

QVariant MessageSearchController::data(const QModelIndex &index, int role) const {
    const SearchResult *r = resultAt(index.row());
    if (!r)
        return {};
    const Message &m = r->message;
    // Takes the cid of the attached channel when the result has one, else the message's own cid;
    // the type and id roles split this same value.
    const QString cid = r->channel ? r->channel->cid : m.cid;
    switch (role) {
    case MessageRole:
        return QVariant::fromValue(m);
    case IdRole:
        return m.id;
    case TextRole:
        return m.text();
    case UserRole:
        return m.userVariant();
    case CreatedAtRole:
        return m.createdAtTime();
    case CidRole:
        return cid;
    case ChannelTypeRole:
        return splitCid(cid).first;
    case ChannelIdRole:
        return splitCid(cid).second;
    case ChannelNameRole:
        return r->channel ? r->channel->name() : QString();
    case ChannelImageRole:
        return r->channel ? r->channel->image() : QString();
    default:
        return {};
    }
}

QCoro::Task<int> MessageSearchController::loadPage(bool first) {
    if (!m_client)
        co_return 0;
    // A later page with no cursor has nothing to fetch; returning 0 is below any positive page
    // size, so the base sets hasMore to false.
    if (!first && m_next.isEmpty())
        co_return 0;
    // The QPointer lets the code notice if the controller was destroyed during the await. The
    // generation taken here lets it notice if a newer initial load began meanwhile.
    QPointer<MessageSearchController> self(this);
    const quint64 generation = loadGeneration();
    SearchOptions options;
    options.limit = m_pageSize;
    options.sort = m_sort;
    if (!first)
        options.next = m_next;
    const SearchPage page = co_await m_client->search(m_channelFilter, m_searchText, m_messageFilter, options);
    // For a stale or orphaned page, the rows and the cursor are left untouched and only the size
    // is reported; the base runs the same generation check and ignores it as well.
    if (!self || generation != loadGeneration())
        co_return static_cast<int>(page.results.size());
    m_next = page.next;
    if (first) {
        beginResetModel();
        m_results = page.results;
        endResetModel();
    } else if (!page.results.isEmpty()) {
        const int start = static_cast<int>(m_results.size());
        beginInsertRows({}, start, start + static_cast<int>(page.results.size()) - 1);
        m_results.append(page.results);
        endInsertRows();
    }
    // Example: with m_pageSize 20, a page of 12 that still carries a cursor returns 20, so the
    // base's check 20 >= 20 keeps hasMore true. With no cursor it returns 0, and paging stops.
    emit countChanged();
    // Without a cursor there is no next page, whatever the page's size.
    co_return m_next.isEmpty() ? 0 : std::max<int>(static_cast<int>(page.results.size()), m_pageSize);
}

}  // namespace chatkit
