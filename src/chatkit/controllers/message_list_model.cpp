#include "chatkit/controllers/message_list_model.h"

#include "chatkit/client/chat_client.h"

#include <algorithm>

namespace chatkit {

MessageListModel::MessageListModel(ChannelState *state, QString parentId, QObject *parent)
    : QAbstractListModel(parent), m_state(state), m_parentId(std::move(parentId)) {
    if (!state)
        return;
    if (m_parentId.isEmpty()) {
        connect(state, &ChannelState::messageInserted, this, &MessageListModel::onInserted);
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
    return m_parentId.isEmpty() ? &m_state->messages() : m_state->thread(m_parentId);
}

void MessageListModel::setFilter(Filter filter) {
    m_filter = std::move(filter);
    rebuild();
}

void MessageListModel::refilter() {
    rebuild();
}

void MessageListModel::rebuild() {
    beginResetModel();
    m_rows.clear();
    if (const MessageList *list = source())
        for (int row = 0; row < list->size(); ++row)
            if (accepts(list->at(row)))
                m_rows.append(row);
    endResetModel();
    emit countChanged();
}

void MessageListModel::onInserted(int sourceRow) {
    const MessageList *list = source();
    if (!list)
        return;
    auto at = std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow);
    for (auto it = at; it != m_rows.end(); ++it)
        ++*it;
    if (!accepts(list->at(sourceRow)))
        return;
    const int row = static_cast<int>(at - m_rows.begin());
    beginInsertRows({}, row, row);
    m_rows.insert(row, sourceRow);
    endInsertRows();
    emit countChanged();
}

void MessageListModel::onRemoved(int sourceRow) {
    auto at = std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow);
    const bool shown = at != m_rows.end() && *at == sourceRow;
    const int row = static_cast<int>(at - m_rows.begin());
    if (shown) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        emit countChanged();
    }
    for (auto it = m_rows.begin() + row; it != m_rows.end(); ++it)
        --*it;
}

void MessageListModel::onUpdated(int sourceRow) {
    const MessageList *list = source();
    if (!list)
        return;
    auto at = std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow);
    const bool shown = at != m_rows.end() && *at == sourceRow;
    const int row = static_cast<int>(at - m_rows.begin());
    const bool passes = accepts(list->at(sourceRow));
    if (shown && passes) {
        emit dataChanged(index(row), index(row));
    } else if (shown) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        emit countChanged();
    } else if (passes) {
        beginInsertRows({}, row, row);
        m_rows.insert(row, sourceRow);
        endInsertRows();
        emit countChanged();
    }
}

const Message *MessageListModel::messageAt(int row) const {
    const MessageList *list = source();
    if (!list || row < 0 || row >= m_rows.size())
        return nullptr;
    return &list->at(m_rows.at(row));
}

int MessageListModel::rowOf(const QString &messageId) const {
    for (int row = 0; row < m_rows.size(); ++row)
        if (messageAt(row)->id == messageId)
            return row;
    return -1;
}

int MessageListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
    return {{MessageRole, "message"},         {IdRole, "messageId"},       {TextRole, "text"},
            {TypeRole, "type"},               {UserRole, "user"},          {UserIdRole, "userId"},
            {CreatedAtRole, "createdAt"},     {StatusRole, "status"},      {IsOwnRole, "isOwn"},
            {AttachmentsRole, "attachments"}, {ExtraDataRole, "extraData"}, {QuotedMessageRole, "quotedMessage"},
            {ReplyCountRole, "replyCount"},   {ShadowedRole, "shadowed"},  {DeletedRole, "deleted"},
            {PinnedRole, "pinned"},           {ReactionCountsRole, "reactionCounts"}};
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const {
    const Message *m = messageAt(index.row());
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
    default:
        return {};
    }
}

}  // namespace chatkit
