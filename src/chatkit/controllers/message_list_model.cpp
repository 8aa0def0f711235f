/*
 * Presents a ChannelState's channel messages, or one thread's replies, as a filtered list model.
 * m_rows holds the source indices of accepted messages in ascending order. Lookups binary-search
 * it, and the state's insert, remove and update signals shift those indices and emit row-level
 * changes. A thread, a reset or a new filter rebuilds it whole. Model rows and positions in m_rows
 * are converted through toView, and their order differs when newest first. Day starts and grouping
 * are worked out from the neighbouring shown messages, and display text is cached per message id.
 */
#include "chatkit/controllers/message_list_model.h"

#include "chatkit/client/chat_client.h"

#include <algorithm>

namespace chatkit {

namespace {
QDate localDay(Timestamp t) {
    // The day is taken in local time, so two messages on one UTC day can fall on different local
    // days.
    return toDateTime(t).toLocalTime().date();
}
bool isConversation(const Message &m) {
    // System and error messages never join an author group.
    return m.type != QLatin1String("system") && m.type != QLatin1String("error");
}
}  // namespace

MessageListModel::MessageListModel(ChannelState *state, QString parentId, QObject *parent)
    : QAbstractListModel(parent), m_state(state), m_parentId(std::move(parentId)) {
    if (!state)
        return;
    // The channel list gets row-level signals. A thread only reports that it changed, so any
    // change rebuilds the model.
    if (m_parentId.isEmpty()) {
        // A single insertion is treated as the range row..row.
        connect(state, &ChannelState::messageInserted, this, [this](int row) { onInserted(row, row); });
        connect(state, &ChannelState::messagesInserted, this, &MessageListModel::onInserted);
        connect(state, &ChannelState::messageRemoved, this, &MessageListModel::onRemoved);
        connect(state, &ChannelState::messageUpdated, this, &MessageListModel::onUpdated);
        connect(state, &ChannelState::messagesReset, this, &MessageListModel::rebuild);
    } else {
        connect(state, &ChannelState::threadChanged, this, [this](const QString &parent) {
            if (parent == m_parentId)
                rebuild();
        });
    }
    rebuild();
}

const MessageList *MessageListModel::source() const {
    if (!m_state)
        return nullptr;
    // A thread unknown to the state gives null, and the model is then empty.
    return m_parentId.isEmpty() ? &m_state->messages() : m_state->thread(m_parentId);
}

void MessageListModel::setNewestFirst(bool newestFirst) {
    if (newestFirst == m_newestFirst)
        return;
    // Every row's model index changes with the order, so the whole model resets.
    beginResetModel();
    m_newestFirst = newestFirst;
    endResetModel();
    emit newestFirstChanged();
}

void MessageListModel::setFilter(Filter filter) {
    m_filter = std::move(filter);
    rebuild();
}

void MessageListModel::setTextFormatter(TextFormatter formatter) {
    m_formatter = std::move(formatter);
    // Cached texts came from the old formatter, so they are dropped and every row's display text
    // is reported as changed.
    m_texts.clear();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {DisplayTextRole});
}

void MessageListModel::refilter() {
    rebuild();
}

void MessageListModel::rebuild() {
    beginResetModel();
    m_rows.clear();
    // Rows are appended in source order, which keeps m_rows sorted for the binary searches.
    if (const MessageList *list = source())
        for (int row = 0; row < list->size(); ++row)
            if (accepts(list->at(row)))
                m_rows.append(row);
    endResetModel();
    emit countChanged();
}

void MessageListModel::insertPositions(int position, const QList<int> &sourceRows) {
    const int count = static_cast<int>(sourceRows.size());
    const int shownBefore = static_cast<int>(m_rows.size());
    // The model's rows of the new items, counted in the model as it will be.
    const int first = m_newestFirst ? shownBefore - position : position;
    beginInsertRows({}, first, first + count - 1);
    for (int i = 0; i < count; ++i)
        m_rows.insert(position + i, sourceRows.at(i));
    endInsertRows();
    emit countChanged();
    // The shown messages just before and after the new ones may change their day start or
    // grouping.
    neighboursChanged(position - 1);
    neighboursChanged(position + count);
}

void MessageListModel::removePosition(int position) {
    const int row = toView(position);
    beginRemoveRows({}, row, row);
    m_rows.removeAt(position);
    endRemoveRows();
    emit countChanged();
    // The message that moved into the freed position is the one after the removed one.
    neighboursChanged(position - 1);
    neighboursChanged(position);
}

// The roles a neighbour's change alters, for the shown message at `position`.
void MessageListModel::neighboursChanged(int position) {
    // Positions outside the list, such as -1 before the first, are ignored.
    if (position < 0 || position >= m_rows.size())
        return;
    const QModelIndex at = index(toView(position));
    emit dataChanged(at, at, {StartsDayRole, GroupedWithPreviousRole, GroupedWithNextRole});
}

void MessageListModel::onInserted(int first, int last) {
    const MessageList *list = source();
    if (!list)
        return;
    const int count = last - first + 1;
    // Shown rows at or after `first` shift up by the inserted count. With m_rows [0,2,5] and rows
    // 3..4 inserted, 5 becomes 7; if both are accepted, m_rows becomes [0,2,3,4,7].
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), first);
    const int position = static_cast<int>(at - m_rows.begin());
    for (auto it = m_rows.begin() + position; it != m_rows.end(); ++it)
        *it += count;
    QList<int> shown;
    for (int row = first; row <= last; ++row)
        if (accepts(list->at(row)))
            shown.append(row);
    if (!shown.isEmpty())
        insertPositions(position, shown);
}

void MessageListModel::onRemoved(int sourceRow) {
    // The position is taken before removal. The decrement then runs from that same position, over
    // the rows after the removed one, whether it was shown or not.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow);
    const bool shown = at != m_rows.end() && *at == sourceRow;
    const int position = static_cast<int>(at - m_rows.begin());
    if (shown)
        removePosition(position);
    for (auto it = m_rows.begin() + position; it != m_rows.end(); ++it)
        --*it;
}

void MessageListModel::onUpdated(int sourceRow) {
    const MessageList *list = source();
    if (!list)
        return;
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow);
    const bool shown = at != m_rows.end() && *at == sourceRow;
    const int position = static_cast<int>(at - m_rows.begin());
    // An update can make a message start or stop passing the filter, so it is shown, hidden or
    // refreshed.
    const bool passes = accepts(list->at(sourceRow));
    if (shown && passes) {
        const QModelIndex changed = index(toView(position));
        emit dataChanged(changed, changed);
        neighboursChanged(position - 1);
        // The neighbours' grouping depends on this message's author and time.
        neighboursChanged(position + 1);
    } else if (shown) {
        removePosition(position);
    } else if (passes) {
        // The lower_bound position is where the newly accepted row keeps m_rows sorted.
        insertPositions(position, {sourceRow});
    }
}

const Message *MessageListModel::shownAt(int position) const {
    const MessageList *list = source();
    if (!list || position < 0 || position >= m_rows.size())
        return nullptr;
    return &list->at(m_rows.at(position));
}

const Message *MessageListModel::messageAt(int row) const {
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    // A model row is converted to a position in m_rows before the message is read.
    return shownAt(toView(row));
}

int MessageListModel::rowOf(const QString &messageId) const {
    const MessageList *list = source();
    const int sourceRow = list ? list->indexOf(messageId) : -1;
    if (sourceRow < 0)
        return -1;
    // A message that exists in the source but is filtered out gives -1, like an unknown id.
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), sourceRow);
    if (at == m_rows.cend() || *at != sourceRow)
        return -1;
    return toView(static_cast<int>(at - m_rows.cbegin()));
}

// Two shown messages (by position, older first) read as one group: same author, same
// day, close in time, neither a system or error message.
bool MessageListModel::grouped(int olderPosition, int newerPosition) const {
    const Message *older = shownAt(olderPosition);
    const Message *newer = shownAt(newerPosition);
    // Messages with an empty user id never group.
    if (!older || !newer || older->userId().isEmpty() || older->userId() != newer->userId())
        return false;
    if (!isConversation(*older) || !isConversation(*newer))
        return false;
    // Both conditions are needed: messages within the window but across local midnight stay apart.
    return newer->createdAt - older->createdAt <= kGroupWindow && localDay(older->createdAt) == localDay(newer->createdAt);
}

QString MessageListModel::sendStateName(Message::Status status) {
    // Eight statuses map to three names: pending work reads as "sending", any failure as "failed".
    switch (status) {
    case Message::Status::Sent:
        return QStringLiteral("sent");
    case Message::Status::Sending:
    case Message::Status::Updating:
    case Message::Status::Deleting:
        return QStringLiteral("sending");
    case Message::Status::Failed:
    case Message::Status::FailedUpdate:
    case Message::Status::FailedDelete:
        return QStringLiteral("failed");
    }
    // A value outside the listed statuses reads as "sent".
    return QStringLiteral("sent");
}

QString MessageListModel::displayText(const Message &m) const {
    auto it = m_texts.find(m.id);
    // The cache entry is used only while both updatedAt and the UTF-8 text match; a change to
    // either formats the text again.
    if (it != m_texts.end() && it->updatedAt == m.updatedAt && it->source == m.textUtf8())
        return it->text;
    // Without a formatter the text is HTML-escaped, so markup in a message shows literally.
    const QString text = m_formatter ? m_formatter(m) : m.text().toHtmlEscaped();
    m_texts.insert(m.id, {m.updatedAt, m.textUtf8(), text});
    return text;
}

int MessageListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
    return {{MessageRole, "message"},
            {IdRole, "messageId"},
            {TextRole, "text"},
            {TypeRole, "type"},
            {UserRole, "user"},
            {UserIdRole, "userId"},
            {CreatedAtRole, "createdAt"},
            {StatusRole, "status"},
            {IsOwnRole, "isOwn"},
            {AttachmentsRole, "attachments"},
            {ExtraDataRole, "extraData"},
            {QuotedMessageRole, "quotedMessage"},
            {ReplyCountRole, "replyCount"},
            {ShadowedRole, "shadowed"},
            {DeletedRole, "deleted"},
            {PinnedRole, "pinned"},
            {ReactionCountsRole, "reactionCounts"},
            {DisplayTextRole, "displayText"},
            {DayRole, "day"},
            {StartsDayRole, "startsDay"},
            {GroupedWithPreviousRole, "groupedWithPrevious"},
            {GroupedWithNextRole, "groupedWithNext"},
            {EditedRole, "edited"},
            {SendStateRole, "sendState"},
            {UpdatedAtRole, "updatedAt"}};
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const {
    if (index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const int position = toView(index.row());
    const Message *m = shownAt(position);
    if (!m)
        return {};
    switch (role) {
    case MessageRole:
        return QVariant::fromValue(*m);
    case IdRole:
        return m->id;
    case TextRole:
        return m->text();
    case TypeRole:
        return m->type;
    case UserRole:
        return m->userVariant();
    case UserIdRole:
        return m->userId();
    case CreatedAtRole:
        return m->createdAtTime();
    case StatusRole:
        return QVariant::fromValue(m->status);
    case IsOwnRole:
        // False when the state or its client is missing.
        return m_state && m_state->client() && m->userId() == m_state->client()->currentUserId();
    case AttachmentsRole:
        return m->attachmentList();
    case ExtraDataRole:
        return m->extraDataMap();
    case QuotedMessageRole:
        return m->details().quotedMessage ? QVariant::fromValue(*m->details().quotedMessage) : QVariant();
    case ReplyCountRole:
        return m->replyCount;
    case ShadowedRole:
        return m->shadowed;
    case DeletedRole:
        return m->isDeleted();
    case PinnedRole:
        return m->pinned;
    case ReactionCountsRole:
        return m->reactionCountMap();
    case DisplayTextRole:
        return displayText(*m);
    case DayRole:
        return localDay(m->createdAt);
    case StartsDayRole: {
        const Message *older = shownAt(position - 1);
        // The first shown message always starts a day.
        return !older || localDay(older->createdAt) != localDay(m->createdAt);
    }
    case GroupedWithPreviousRole:
        return grouped(position - 1, position);
    case GroupedWithNextRole:
        return grouped(position, position + 1);
    case EditedRole:
        // Only a text edit marks a message edited, and a deleted message never shows as edited.
        return m->details().textUpdatedAt != 0 && !m->isDeleted();
    case SendStateRole:
        return sendStateName(m->status);
    case UpdatedAtRole:
        return m->updatedAtTime();
    default:
        return {};
    }
}

}  // namespace chatkit
