#include "channel_messages_model.h"

#include "message_text.h"

ChannelMessagesModel::ChannelMessagesModel(chatkit::MessageListModel *source, QObject *parent)
    : QIdentityProxyModel(parent), m_source(source) {
    source->setParent(this);
    source->setNewestFirst(true);
    setSourceModel(source);
    connect(source, &chatkit::MessageListModel::countChanged, this, &ChannelMessagesModel::countChanged);
    // Loading older messages may reveal where the unread ones begin; a filter change may
    // hide or show it.
    connect(this, &QAbstractItemModel::rowsInserted, this, &ChannelMessagesModel::findFirstUnread);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ChannelMessagesModel::findFirstUnread);
    connect(this, &QAbstractItemModel::modelReset, this, &ChannelMessagesModel::findFirstUnread);
    connect(this, &QAbstractItemModel::layoutChanged, this, &ChannelMessagesModel::findFirstUnread);
    if (chatkit::ChannelState *state = source->channelState())
        connect(state, &chatkit::ChannelState::messageWindowChanged, this, &ChannelMessagesModel::findFirstUnread);
}

void ChannelMessagesModel::setUnreadBoundary(std::optional<chatkit::Timestamp> readUpTo, const QString &ownUserId,
                                             const QString &edgeId) {
    m_readUpTo = readUpTo;
    m_ownUserId = ownUserId;
    m_unreadEdgeId = edgeId;
    findFirstUnread();
}

bool ChannelMessagesModel::isUnread(const chatkit::Message &m) const {
    return m_readUpTo && m.createdAt > *m_readUpTo && m.userId() != m_ownUserId;
}

void ChannelMessagesModel::findFirstUnread() {
    QString found;
    bool beforeLoaded = false;
    if (m_readUpTo) {
        // Rows run newest first: walk back while the messages are newer than the last
        // read, which costs as many steps as there are unread messages.
        const int rows = rowCount();
        int oldestAfter = -1;
        for (int row = 0; row < rows; ++row) {
            const chatkit::Message *m = messageAt(row);
            if (!m || m->createdAt <= *m_readUpTo)
                break;
            oldestAfter = row;
        }
        const chatkit::ChannelState *state = m_source->channelState();
        // Looked up only when every loaded message is unread: a loaded edge ends the question.
        if (oldestAfter == rows - 1 && rows > 0 && state && state->hasOlderMessages() &&
            (m_unreadEdgeId.isEmpty() || rowOf(m_unreadEdgeId) < 0)) {
            beforeLoaded = true;
        } else {
            for (int row = oldestAfter; row >= 0 && found.isEmpty(); --row)
                if (const chatkit::Message *m = messageAt(row); m && isUnread(*m))
                    found = m->id;
        }
    }
    if (found == m_firstUnreadId && beforeLoaded == m_unreadBeforeLoaded)
        return;
    const int oldRow = firstUnreadRow();
    m_firstUnreadId = found;
    m_unreadBeforeLoaded = beforeLoaded;
    for (int row : {oldRow, firstUnreadRow()})
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, 0), {FirstUnreadRole});
    emit firstUnreadChanged();
}

void ChannelMessagesModel::setDecoration(MessageDecoration decoration) {
    const bool highlightChanged = decoration.highlightText != m_decoration.highlightText;
    m_decoration = std::move(decoration);
    // Bold is a font weight of the view (the BoldRole), not part of the text.
    if (highlightChanged)
        m_source->setTextFormatter(message_text::formatter(m_decoration.highlightText, {}));
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                         {BoldRole, DimmedRole, AuthorLineRole, AuthorShadowedRole, OnlyVisibleToYouRole, OpenedRole,
                          HighlightedTextRole});
}

QString ChannelMessagesModel::messageIdAt(int row) const {
    const chatkit::Message *m = messageAt(row);
    return m ? m->id : QString();
}

QVariant ChannelMessagesModel::data(const QModelIndex &index, int role) const {
    if (role < BoldRole)
        return QIdentityProxyModel::data(index, role);
    const chatkit::Message *m = index.isValid() ? messageAt(index.row()) : nullptr;
    if (!m)
        return {};
    const MessageDecoration &d = m_decoration;
    switch (role) {
    case BoldRole:
        return d.bolderMode && d.highlightText.isEmpty() && adminOnlyFilter(*m, d.filter, d.members);
    case DimmedRole:
        return d.mayModerate && isShadowedMessage(*m);
    case AuthorLineRole:
        return authorLine(*m);
    case AuthorShadowedRole:
        return isShadowedMessage(*m);
    case OnlyVisibleToYouRole:
        return m->isDeleted();
    case OpenedRole:
        return !d.openedMessageId.isEmpty() && m->id == d.openedMessageId;
    case HighlightedTextRole:
        return d.highlightText;
    case TimeRole:
        return m->createdAtTime().toLocalTime().toString(QStringLiteral("hh:mm"));
    case FirstUnreadRole:
        return !m_firstUnreadId.isEmpty() && m->id == m_firstUnreadId;
    default:
        return {};
    }
}

QString ChannelMessagesModel::authorLine(const chatkit::Message &m) const {
    if (!m.user)
        return {};
    return message_text::authorLine(m.user->displayName(), m.user->extraData.text("email").value_or(QString()),
                                    m_decoration.showsEmail);
}

QHash<int, QByteArray> ChannelMessagesModel::roleNames() const {
    QHash<int, QByteArray> names = m_source->roleNames();
    names.insert({{BoldRole, "bold"},
                  {DimmedRole, "dimmed"},
                  {AuthorLineRole, "authorLine"},
                  {AuthorShadowedRole, "authorShadowed"},
                  {OnlyVisibleToYouRole, "onlyVisibleToYou"},
                  {OpenedRole, "opened"},
                  {HighlightedTextRole, "highlightText"},
                  {TimeRole, "time"},
                  {FirstUnreadRole, "firstUnread"}});
    return names;
}
