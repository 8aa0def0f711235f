#pragma once
// The channel page's message list for a bottom-to-top list view: the kit's list (oldest
// first) turned round, so row 0 is the newest message and neither a new message nor an
// older page moves what the reader is looking at. It adds what the page decides about
// each message: bold for staff in the bolder mode, dimming of shadowed messages for
// moderators, the author line (with the e-mail for staff readers), the shadowed marker,
// the note under deleted messages and the opened message.

#include "message_filters.h"

#include "chatkit/controllers/message_list_model.h"

#include <QAbstractListModel>
#include <QPointer>

struct MessageDecoration {
    bool bolderMode = false;    // administrators' messages in bold
    QString highlightText;      // search term shown highlighted (no bold then)
    bool mayModerate = false;   // shadowed messages are dimmed
    bool showsEmail = false;    // "name<email>" in the author line
    QString openedMessageId;    // highlighted in the list
    MessageFilterContext filter;
    MembersMap members;
};

class ChannelMessagesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        BoldRole = Qt::UserRole + 200,
        DimmedRole,
        AuthorLineRole,
        AuthorShadowedRole,
        OnlyVisibleToYouRole,
        OpenedRole,
        HighlightedTextRole,
        DisplayTextRole,   // the text as rich text: escaped, line breaks kept
        DayStartRole,      // the oldest shown message of its day: a day divider above it
        DayRole,           // the message's local day
        GroupedRole,       // same author as the older neighbour, within a few minutes
        TimeRole,          // "hh:mm"
    };

    // Takes the kit's list model as its source (and owns it).
    explicit ChannelMessagesModel(chatkit::MessageListModel *source, QObject *parent = nullptr);

    chatkit::MessageListModel *source() const { return m_source; }
    void setDecoration(MessageDecoration decoration);
    const MessageDecoration &decoration() const { return m_decoration; }

    int count() const { return rowCount(); }
    // Row of a message by id (row 0 newest); -1 when not shown.
    Q_INVOKABLE int rowOf(const QString &messageId) const;
    const chatkit::Message *messageAt(int row) const;
    Q_INVOKABLE QString messageIdAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    int toSource(int row) const { return m_source->rowCount() - 1 - row; }
    QVariant decorationData(const chatkit::Message &message, int role) const;
    QString authorLine(const chatkit::Message &message) const;
    // Rows whose neighbour roles may have changed around rows [first, last].
    void neighboursChanged(int first, int last);

    chatkit::MessageListModel *m_source;
    MessageDecoration m_decoration;
    int m_sourceCount = 0;  // the source's count before its current change
};
