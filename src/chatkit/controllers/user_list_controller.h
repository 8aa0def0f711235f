/*
 * Declares a PagedListModel over shared UserPtr objects. The setters only store the filter, sort,
 * presence and page sizes, which take effect on the next page load or refresh. pageSize(first)
 * serves both as the query limit and as the base's test for whether more pages remain.
 */
#pragma once
// Paged list of users that match a filter, in a given order: a first page of 30, then
// pages of 25, with presence by default.

#include "chatkit/client/chat_client.h"
#include "chatkit/controllers/paged_list_model.h"

#include <QPointer>

namespace chatkit {

class UserListController : public PagedListModel {
    Q_OBJECT

public:
    enum Role { UserRole = Qt::UserRole + 1, IdRole, NameRole, ImageRole, OnlineRole, RoleRole, ExtraDataRole };

    UserListController(ChatClient *client, Json filter, Json sort = Json::array(), QObject *parent = nullptr);

    void setFilter(Json filter) { m_filter = std::move(filter); }
    void setSort(Json sort) { m_sort = std::move(sort); }
    void setPresence(bool presence) { m_presence = presence; }
    // Each size is also the threshold the base uses: a page shorter than its own size ends paging.
    void setPageSizes(int first, int later) {
        m_firstPage = first;
        m_laterPages = later;
    }

    const QList<UserPtr> &users() const { return m_users; }
    // Out-of-range rows give a null pointer, which data() turns into an empty QVariant.
    UserPtr userAt(int row) const { return row >= 0 && row < m_users.size() ? m_users.at(row) : nullptr; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QCoro::Task<int> loadPage(bool first) override;
    int pageSize(bool first) const override { return first ? m_firstPage : m_laterPages; }

private:
    QPointer<ChatClient> m_client;
    Json m_filter;
    Json m_sort;
    bool m_presence = true;
    int m_firstPage = 30;
    int m_laterPages = 25;
    QList<UserPtr> m_users;
};

}  // namespace chatkit
