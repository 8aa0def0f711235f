#pragma once
// The messages of a channel (or of one thread) for a list view, optionally filtered by a
// predicate (display modes, hiding deleted or shadowed messages). Follows the channel's
// state row by row: a page of messages arrives as one ranged insert and never as a
// reset, so a view keeps its place; only a jump to another part of the history resets.
//
// Rows run oldest first, or newest first (`newestFirst`) for a bottom-to-top list whose
// row 0 is the newest message. Roles that depend on neighbours (day dividers, grouping)
// are announced again for the neighbours of every inserted or removed row.

#include "chatkit/client/channel_state.h"

#include <QAbstractListModel>
#include <QPointer>

#include <functional>

namespace chatkit {

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool newestFirst READ newestFirst WRITE setNewestFirst NOTIFY newestFirstChanged)

public:
    using Filter = std::function<bool(const Message &)>;
    // Makes the rich text shown for a message (escaped, links and mentions marked).
    using TextFormatter = std::function<QString(const Message &)>;

    // Messages of one author closer in time than this are drawn as one group.
    static constexpr Timestamp kGroupWindow = 5LL * 60 * 1000000;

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
        DisplayTextRole,           // "displayText": the formatter's rich text, cached
        DayRole,                   // "day": the local date of the message
        StartsDayRole,             // "startsDay": first shown message of its local day
        GroupedWithPreviousRole,   // "groupedWithPrevious": the older neighbour is the same author, close in time
        GroupedWithNextRole,       // "groupedWithNext": so is the newer neighbour
        EditedRole,                // "edited": the text was edited after sending
        SendStateRole,             // "sendState": "sent", "sending" or "failed"
        UpdatedAtRole,             // "updatedAt"
    };

    // `parentId` empty: the channel's list; else that thread's replies.
    explicit MessageListModel(ChannelState *state, QString parentId = {}, QObject *parent = nullptr);

    ChannelState *channelState() const { return m_state; }
    bool newestFirst() const { return m_newestFirst; }
    void setNewestFirst(bool newestFirst);
    void setFilter(Filter filter);
    // A new formatter (the highlight or display mode changed): every display text is
    // made again when next shown.
    void setTextFormatter(TextFormatter formatter);
    // Re-applies the filter (when what it depends on changed).
    Q_INVOKABLE void refilter();
    const Message *messageAt(int row) const;
    Q_INVOKABLE int rowOf(const QString &messageId) const;
    // The newest shown message the current user wrote and may edit (delivered, not
    // deleted, not a system message), for "Up edits the last message"; null when none.
    Q_INVOKABLE QVariant lastEditableMessage() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString sendStateName(Message::Status status);

signals:
    void countChanged();
    void newestFirstChanged();

private:
    const MessageList *source() const;
    bool accepts(const Message &m) const { return !m_filter || m_filter(m); }
    // Between the positions of m_rows (oldest first) and the model's rows.
    int toView(int position) const { return m_newestFirst ? static_cast<int>(m_rows.size()) - 1 - position : position; }
    const Message *shownAt(int position) const;
    bool grouped(int olderPosition, int newerPosition) const;
    QString displayText(const Message &m) const;
    void rebuild();
    void onInserted(int first, int last);
    void onRemoved(int sourceRow);
    void onUpdated(int sourceRow);
    void insertPositions(int position, const QList<int> &sourceRows);
    void removePosition(int position);
    void neighboursChanged(int position);

    QPointer<ChannelState> m_state;
    QString m_parentId;
    Filter m_filter;
    TextFormatter m_formatter;
    bool m_newestFirst = false;
    QList<int> m_rows;  // source rows shown, ascending
    struct CachedText {
        Timestamp updatedAt = 0;
        QByteArray source;
        QString text;
    };
    mutable QHash<QString, CachedText> m_texts;
};

}  // namespace chatkit
