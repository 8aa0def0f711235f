#include "channel_messages_model.h"

#include "roles.h"

#include <algorithm>

namespace {
constexpr qint64 kGroupingMs = 5 * 60 * 1000;
}

ChannelMessagesModel::ChannelMessagesModel(chatkit::MessageListModel *source, QObject *parent)
    : QAbstractListModel(parent), m_source(source) {
    source->setParent(this);
    m_sourceCount = source->rowCount();
    using M = chatkit::MessageListModel;
    // Source rows [first, last] among n rows are rows [n-1-last, n-1-first] here.
    connect(source, &M::rowsAboutToBeInserted, this, [this](const QModelIndex &, int first, int last) {
        const int n = m_sourceCount + (last - first + 1);
        beginInsertRows({}, n - 1 - last, n - 1 - first);
    });
    connect(source, &M::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        m_sourceCount = m_source->rowCount();
        endInsertRows();
        emit countChanged();
        neighboursChanged(m_sourceCount - 1 - last, m_sourceCount - 1 - first);
    });
    connect(source, &M::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        beginRemoveRows({}, m_sourceCount - 1 - last, m_sourceCount - 1 - first);
    });
    connect(source, &M::rowsRemoved, this, [this](const QModelIndex &, int first, int) {
        m_sourceCount = m_source->rowCount();
        endRemoveRows();
        emit countChanged();
        const int at = m_sourceCount - first;  // the row just older than the removed ones
        neighboursChanged(at - 1, at);
    });
    connect(source, &M::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &M::modelReset, this, [this] {
        m_sourceCount = m_source->rowCount();
        endResetModel();
        emit countChanged();
    });
    connect(source, &M::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                const int n = m_source->rowCount();
                emit dataChanged(index(n - 1 - bottomRight.row()), index(n - 1 - topLeft.row()), roles);
            });
}

void ChannelMessagesModel::neighboursChanged(int first, int last) {
    const int from = std::max(0, first - 1);
    const int to = std::min(rowCount() - 1, last + 1);
    if (from <= to)
        emit dataChanged(index(from), index(to), {DayStartRole, GroupedRole});
}

void ChannelMessagesModel::setDecoration(MessageDecoration decoration) {
    m_decoration = std::move(decoration);
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1),
                         {BoldRole, DimmedRole, AuthorLineRole, AuthorShadowedRole, OnlyVisibleToYouRole, OpenedRole,
                          HighlightedTextRole});
}

int ChannelMessagesModel::rowOf(const QString &messageId) const {
    const int sourceRow = m_source->rowOf(messageId);
    return sourceRow < 0 ? -1 : toSource(sourceRow);
}

const chatkit::Message *ChannelMessagesModel::messageAt(int row) const {
    return row < 0 || row >= rowCount() ? nullptr : m_source->messageAt(toSource(row));
}

QString ChannelMessagesModel::messageIdAt(int row) const {
    const chatkit::Message *m = messageAt(row);
    return m ? m->id : QString();
}

int ChannelMessagesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_source->rowCount();
}

QVariant ChannelMessagesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role >= BoldRole) {
        const chatkit::Message *m = messageAt(index.row());
        if (!m)
            return {};
        if (role == DayStartRole || role == GroupedRole) {
            const chatkit::Message *older = messageAt(index.row() + 1);
            const QDate day = m->createdAtTime().toLocalTime().date();
            if (role == DayStartRole)
                return !older || older->createdAtTime().toLocalTime().date() != day;
            return older && older->userId() == m->userId() && older->type != QLatin1String("system") &&
                   older->createdAtTime().toLocalTime().date() == day && m->createdAt - older->createdAt < kGroupingMs * 1000;
        }
        return decorationData(*m, role);
    }
    return m_source->data(m_source->index(toSource(index.row())), role);
}

QVariant ChannelMessagesModel::decorationData(const chatkit::Message &m, int role) const {
    const MessageDecoration &d = m_decoration;
    switch (role) {
    case BoldRole:
        return d.bolderMode && d.highlightText.isEmpty() && adminOnlyFilter(m, d.filter, d.members);
    case DimmedRole:
        return d.mayModerate && isShadowedMessage(m);
    case AuthorLineRole:
        return authorLine(m);
    case AuthorShadowedRole:
        return isShadowedMessage(m);
    case OnlyVisibleToYouRole:
        return m.isDeleted();
    case OpenedRole:
        return !d.openedMessageId.isEmpty() && m.id == d.openedMessageId;
    case HighlightedTextRole:
        return d.highlightText;
    case DisplayTextRole:
        return m.text().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    case DayRole:
        return m.createdAtTime().toLocalTime().date();
    case TimeRole:
        return m.createdAtTime().toLocalTime().toString(QStringLiteral("hh:mm"));
    default:
        return {};
    }
}

QString ChannelMessagesModel::authorLine(const chatkit::Message &m) const {
    if (!m.user)
        return {};
    QString line = m.user->displayName();
    if (m_decoration.showsEmail) {
        if (const auto email = m.user->extraData.text("email"))
            line += QLatin1Char('<') + *email + QLatin1Char('>');
    }
    return line;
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
                  {DisplayTextRole, "displayText"},
                  {DayStartRole, "dayStart"},
                  {DayRole, "day"},
                  {GroupedRole, "grouped"},
                  {TimeRole, "time"}});
    return names;
}
