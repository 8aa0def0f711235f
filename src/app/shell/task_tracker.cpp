/*
 * Holds a flat list model of (name, status) pairs. setStatus updates an existing pair in place or
 * appends a new one, raising the model signals views depend on. Both data and lines render a row
 * as "name status".
 */
#include "task_tracker.h"

int TaskTracker::rowCount(const QModelIndex &parent) const {
    // Only the invisible root has rows, so the model stays flat.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant TaskTracker::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const auto &[name, status] = m_entries[index.row()];
    switch (role) {
    case NameRole: return name;
    case StatusRole: return status;
    case LineRole:
    // Views using either role get the same combined line.
    case Qt::DisplayRole: return name + QLatin1Char(' ') + status;
    default: return {};
    }
}

QHash<int, QByteArray> TaskTracker::roleNames() const {
    return {{NameRole, "name"}, {StatusRole, "status"}, {LineRole, "line"}};
}

QString TaskTracker::status(const QString &name) const {
    for (const auto &[n, s] : m_entries)
        if (n == name)
            return s;
    return {};
}

QStringList TaskTracker::lines() const {
    QStringList out;
    for (const auto &[name, status] : m_entries)
        out << name + QLatin1Char(' ') + status;
    return out;
}

void TaskTracker::setStatus(const QString &name, const QString &status) {
    // A name is found by linear search. Names stay unique because a known name is updated, never
    // appended again.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == name) {
            m_entries[i].second = status;
            emit dataChanged(index(i), index(i));
            return;
        }
    }
    // The append is bracketed so attached views insert the new last row.
    beginInsertRows({}, static_cast<int>(m_entries.size()), static_cast<int>(m_entries.size()));
    m_entries.append({name, status});
    endInsertRows();
}
