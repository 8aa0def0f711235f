/*
 * Lists users with offset-based paging. loadPage asks the client for the first page from offset 0,
 * or for a later page starting at the current row count, then replaces or appends rows. A handler
 * on the client's userUpdated signal swaps the new user object into matching rows, so presence and
 * profile changes redraw without a reload.
 */
#include "chatkit/controllers/user_list_controller.h"

namespace chatkit {

UserListController::UserListController(ChatClient *client, Json filter, Json sort, QObject *parent)
    : PagedListModel(parent), m_client(client), m_filter(std::move(filter)), m_sort(std::move(sort)) {
    // Presence changes and profile updates redraw the rows that show those users.
    connect(client, &ChatClient::userUpdated, this, [this](const UserPtr &user) {
        // Every row is checked, so a user listed more than once has each of its rows replaced and
        // announced.
        for (int row = 0; row < m_users.size(); ++row) {
            if (m_users.at(row)->id == user->id) {
                m_users[row] = user;
                emit dataChanged(index(row), index(row));
            }
        }
    });
}

int UserListController::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_users.size());
}

QHash<int, QByteArray> UserListController::roleNames() const {
    return {{UserRole, "user"},     {IdRole, "userId"}, {NameRole, "name"},          {ImageRole, "image"},
            {OnlineRole, "online"}, {RoleRole, "role"}, {ExtraDataRole, "extraData"}};
}

QVariant UserListController::data(const QModelIndex &index, int role) const {
    const UserPtr user = userAt(index.row());
    if (!user)
        return {};
    switch (role) {
    case UserRole:
        return QVariant::fromValue(*user);
    case IdRole:
        return user->id;
    case NameRole:
        return user->name;
    case ImageRole:
        return user->image;
    case OnlineRole:
        return user->online;
    case RoleRole:
        return user->role;
    case ExtraDataRole:
        return user->extraDataMap();
    default:
        return {};
    }
}

QCoro::Task<int> UserListController::loadPage(bool first) {
    if (!m_client)
        co_return 0;
    QPointer<UserListController> self(this);
    const quint64 generation = loadGeneration();
    QueryUsersOptions options;
    options.limit = pageSize(first);
    // The offset is the number of rows already held. For example, after pages of 30 and 25 users,
    // the third page is asked for from offset 55.
    options.offset = first ? 0 : static_cast<int>(m_users.size());
    options.presence = m_presence;
    const QList<UserPtr> page = co_await m_client->queryUsers(m_filter, m_sort, options);
    // A load that was superseded or whose controller is gone leaves the rows untouched and only
    // reports the page size.
    if (!self || generation != loadGeneration())
        co_return static_cast<int>(page.size());
    if (first) {
        beginResetModel();
        m_users = page;
        endResetModel();
    } else if (!page.isEmpty()) {
        const int start = static_cast<int>(m_users.size());
        beginInsertRows({}, start, start + static_cast<int>(page.size()) - 1);
        m_users.append(page);
        endInsertRows();
    }
    emit countChanged();
    // Returns the raw page size; the base compares it with pageSize(first), so a first page of
    // fewer than m_firstPage users ends paging.
    co_return static_cast<int>(page.size());
}

}  // namespace chatkit
