#pragma once
// The messages of a channel (or of one thread) for a list view, oldest first, optionally
// filtered by a predicate (display modes, hiding deleted or shadowed messages). Follows
// the channel's state row by row.

#include "chatkit/client/channel_state.h"

#include <QAbstractListModel>
#include <QPointer>

#include <functional>

namespace chatkit {

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    using Filter = std::function<bool(const Message &)>;

    enum Role {
        MessageRole = Qt::UserRole + 1,  // the Message
        IdRole,
        TextRole,
        TypeRole,
        UserRole,
        UserIdRole,
        CreatedAtRole,
        StatusRole,
        IsOwnRole,
        AttachmentsRole,
        ExtraDataRole,
        QuotedMessageRole,
        ReplyCountRole,
        ShadowedRole,
        DeletedRole,
        PinnedRole,
        ReactionCountsRole,
    };

    // `parentId` empty: the channel's list; else that thread's replies.
    explicit MessageListModel(ChannelState *state, QString parentId = {}, QObject *parent = nullptr);

    void setFilter(Filter filter);
    // Re-applies the filter (when what it depends on changed).
    Q_INVOKABLE void refilter();
    const Message *messageAt(int row) const;
    int rowOf(const QString &messageId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    const MessageList *source() const;
    bool accepts(const Message &m) const { return !m_filter || m_filter(m); }
    void rebuild();
    void onInserted(int sourceRow);
    void onRemoved(int sourceRow);
    void onUpdated(int sourceRow);

    QPointer<ChannelState> m_state;
    QString m_parentId;
    Filter m_filter;
    QList<int> m_rows;  // source rows shown, ascending
};

}  // namespace chatkit
