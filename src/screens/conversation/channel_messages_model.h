#pragma once
// The channel page's messages: the kit's list model (newest first, for a bottom-to-top
// list; display text, day and grouping roles from the kit) with what the page decides
// about each message on top: bold for staff in the bolder mode, dimming of shadowed
// messages for moderators, the author line (with the e-mail for staff readers), the
// shadowed marker, the note under deleted messages, the opened message and where the
// reader's unread messages begin.

#include "message_filters.h"

#include "chatkit/controllers/message_list_model.h"

#include <QIdentityProxyModel>

#include <optional>

struct MessageDecoration {
    bool bolderMode = false;    // administrators' messages in bold
    QString highlightText;      // search term shown highlighted (no bold then)
    bool mayModerate = false;   // shadowed messages are dimmed
    bool showsEmail = false;    // "name<email>" in the author line
    QString openedMessageId;    // highlighted in the list
    MessageFilterContext filter;
    MembersMap members;
};

class ChannelMessagesModel : public QIdentityProxyModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int firstUnreadRow READ firstUnreadRow NOTIFY firstUnreadChanged)
public:
    enum Role {
        BoldRole = Qt::UserRole + 200,
        DimmedRole,
        AuthorLineRole,
        AuthorShadowedRole,
        OnlyVisibleToYouRole,
        OpenedRole,
        HighlightedTextRole,
        TimeRole,         // "hh:mm"
        FirstUnreadRole,  // "firstUnread": the unread messages begin here
    };

    // Takes the kit's list model as its source (and owns it), newest first.
    explicit ChannelMessagesModel(chatkit::MessageListModel *source, QObject *parent = nullptr);

    chatkit::MessageListModel *source() const { return m_source; }
    // New decoration: the page roles and the display text (the highlight) follow.
    void setDecoration(MessageDecoration decoration);
    const MessageDecoration &decoration() const { return m_decoration; }

    // Messages of others created after `readUpTo` are unread; the oldest shown one of them
    // carries FirstUnreadRole. Set once when the channel is opened, so the marker stays
    // where it was while the reader reads on; nullopt: nothing is unread. `edgeId` names a
    // message on the boundary when one is known (the last read message, or the first
    // unread one found by counting): while it is loaded, no unread message lies before
    // the loaded ones, whatever the service holds further back.
    void setUnreadBoundary(std::optional<chatkit::Timestamp> readUpTo, const QString &ownUserId,
                           const QString &edgeId = {});
    bool hasUnreadBoundary() const { return m_readUpTo.has_value(); }
    // Row of the first unread message; -1 when there is none or it is not loaded.
    int firstUnreadRow() const { return m_firstUnreadId.isEmpty() ? -1 : rowOf(m_firstUnreadId); }
    QString firstUnreadId() const { return m_firstUnreadId; }
    // The first unread message lies before the loaded ones (every loaded message from
    // the oldest on is unread, and the service holds older ones).
    bool firstUnreadBeforeLoaded() const { return m_unreadBeforeLoaded; }

    int count() const { return rowCount(); }
    // Row of a message by id (row 0 newest); -1 when not shown.
    Q_INVOKABLE int rowOf(const QString &messageId) const { return m_source->rowOf(messageId); }
    const chatkit::Message *messageAt(int row) const { return m_source->messageAt(row); }
    QString messageIdAt(int row) const;

    using QIdentityProxyModel::index;
    QModelIndex index(int row) const { return index(row, 0); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void firstUnreadChanged();

private:
    QString authorLine(const chatkit::Message &message) const;
    bool isUnread(const chatkit::Message &message) const;
    void findFirstUnread();

    chatkit::MessageListModel *m_source;
    MessageDecoration m_decoration;
    std::optional<chatkit::Timestamp> m_readUpTo;
    QString m_ownUserId;
    QString m_unreadEdgeId;
    QString m_firstUnreadId;
    bool m_unreadBeforeLoaded = false;
};
