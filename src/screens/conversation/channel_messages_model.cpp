#include "channel_messages_model.h"

#include "message_text.h"

ChannelMessagesModel::ChannelMessagesModel(chatkit::MessageListModel *source, QObject *parent)
    : QIdentityProxyModel(parent), m_source(source) {
    source->setParent(this);
    source->setNewestFirst(true);
    setSourceModel(source);
    connect(source, &chatkit::MessageListModel::countChanged, this, &ChannelMessagesModel::countChanged);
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
                  {TimeRole, "time"}});
    return names;
}
