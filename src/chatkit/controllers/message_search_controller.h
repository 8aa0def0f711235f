#pragma once
// Paged search of messages across the channels that match a channel filter, by a text or
// a message filter, in a given order; the next page follows the service's cursor.

#include "chatkit/client/chat_client.h"
#include "chatkit/controllers/paged_list_model.h"

#include <QPointer>

namespace chatkit {

class MessageSearchController : public PagedListModel {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchChanged)

public:
    enum Role {
        MessageRole = Qt::UserRole + 1,  // the Message
        IdRole,
        TextRole,
        UserRole,
        CreatedAtRole,
        CidRole,
        ChannelTypeRole,
        ChannelIdRole,
        ChannelNameRole,
        ChannelImageRole,
    };

    MessageSearchController(ChatClient *client, Json channelFilter, QObject *parent = nullptr);

    void setChannelFilter(Json filter) { m_channelFilter = std::move(filter); }
    // A message filter replaces the search text (and the other way round).
    void setMessageFilter(Json filter);
    Json messageFilter() const { return m_messageFilter; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    void setSort(Json sort) { m_sort = std::move(sort); }
    void setPageSize(int size) { m_pageSize = size; }

    const QList<SearchResult> &results() const { return m_results; }
    const SearchResult *resultAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void searchChanged();

protected:
    QCoro::Task<int> loadPage(bool first) override;
    int pageSize(bool) const override { return m_pageSize; }

private:
    void dropResults();

    QPointer<ChatClient> m_client;
    Json m_channelFilter;
    Json m_messageFilter;
    QString m_searchText;
    Json m_sort = Json::array();
    int m_pageSize = 20;
    QString m_next;
    QList<SearchResult> m_results;
};

}  // namespace chatkit
