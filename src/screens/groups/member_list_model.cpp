/*
 * Builds and filters the rows behind a group's member list. setMembers and setViewer rebuild the
 * entries: the rights filter, owners first and lower-case search keys. refilter then picks which
 * entry indices are shown, as a full model reset, from the search or the collapse rule;
 * setSearchText and setShowAll only refilter. memberAt maps a row through m_shown to its entry,
 * and data, userIdAt and shownIds all read through it.
 */
#include "member_list_model.h"

#include "presenters/chat_text.h"
#include "util/roles.h"

#include "chatkit/core/timestamp.h"

#include <numeric>

using chatkit::Member;

namespace {

QString emailOf(const chatkit::User &user) {
    return user.extraData.text("email").value_or(QString());
}

}  // namespace

MemberListModel::MemberListModel(QObject *parent) : QAbstractListModel(parent) {}

void MemberListModel::setTexts(Texts texts) {
    m_texts = std::move(texts);
    // Only titles and role labels depend on these texts, so only those roles are refreshed;
    // moreChanged covers the loading and more labels.
    if (!m_shown.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {TitleRole, RoleLabelRole});
    emit moreChanged();
}

void MemberListModel::setViewer(bool mayManageMembers, bool staffViewer) {
    if (m_mayManage == mayManageMembers && m_staffViewer == staffViewer)
        return;
    m_mayManage = mayManageMembers;
    m_staffViewer = staffViewer;
    // The manage right decides which members enter the entries, so any change rebuilds them.
    rebuildEntries();
}

void MemberListModel::setMembers(const QList<Member> &members, std::optional<int> memberCount) {
    m_members = members;
    m_memberCount = memberCount;
    rebuildEntries();
}

void MemberListModel::setSearchText(const QString &text) {
    if (m_search == text)
        return;
    m_search = text;
    m_searchKey = text.toLower();
    refilter();
}

void MemberListModel::setShowAll(bool showAll) {
    if (m_showAll == showAll)
        return;
    m_showAll = showAll;
    refilter();
}

void MemberListModel::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit moreChanged();
}

void MemberListModel::rebuildEntries() {
    m_entries.clear();
    m_entries.reserve(size_t(m_members.size()));
    const auto add = [this](const Member &member) {
        // Viewers who may not manage members keep only those isAdmin accepts.
        if (!m_mayManage && !isAdmin(member))
            return;
        // A member without a user keeps empty keys and hasUser false, so no search ever matches
        // it.
        Entry entry{member, {}, {}, member.user != nullptr};
        if (member.user) {
            entry.nameKey = member.user->name.toLower();
            entry.emailKey = emailOf(*member.user).toLower();
        }
        m_entries.push_back(std::move(entry));
    };
    // Owners first; everyone else keeps the channel's order.
    for (const Member &member : m_members)
        if (member.channelRole == QLatin1String("owner"))
            add(member);
    for (const Member &member : m_members)
        if (member.channelRole != QLatin1String("owner"))
            add(member);
    refilter();
}

void MemberListModel::refilter() {
    // The old count is kept so countChanged fires only when the number of rows really changes.
    const int before = rowCount();
    beginResetModel();
    m_shown.clear();
    const int listed = listedCount();
    if (!m_searchKey.isEmpty()) {
        // A search walks every listed entry and ignores the collapse, e.g. key "ann" keeps a
        // member named "Joanna" through the name key "joanna".
        for (int i = 0; i < listed; ++i) {
            const Entry &e = m_entries[size_t(i)];
            if (e.hasUser && (e.nameKey.contains(m_searchKey) || e.emailKey.contains(m_searchKey)))
                m_shown.push_back(i);
        }
    } else {
        // With 7 listed and show-all off this gives 6 rows; with 6 listed, all 6; with show-all
        // on, every listed entry.
        const int rows = m_showAll || listed < kCollapseFrom ? listed : kCollapsedRows;
        m_shown.resize(size_t(rows));
        std::iota(m_shown.begin(), m_shown.end(), 0);
    }
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
    emit moreChanged();
}

bool MemberListModel::moreVisible() const {
    // It counts against total, which is the sent member_count when there is one, e.g. 5 listed
    // rows and member_count 20 keep the more row visible.
    return !m_showAll && m_search.isEmpty() && rowCount() < total();
}

QString MemberListModel::moreText() const {
    if (m_loading)
        return m_texts.loading;
    // Only managers see the count, e.g. total 20 with 6 rows gives "14 " followed by the more
    // text; others get a space before the more text.
    const QString count = m_mayManage ? QString::number(total() - rowCount()) : QString();
    return count + QLatin1Char(' ') + m_texts.more;
}

const Member *MemberListModel::memberAt(int row) const {
    // Out-of-range rows give null, so data and userIdAt return empty values for them.
    return row >= 0 && row < rowCount() ? &m_entries[size_t(m_shown[size_t(row)])].member : nullptr;
}

QString MemberListModel::userIdAt(int row) const {
    const Member *member = memberAt(row);
    return member ? member->id() : QString();
}

QStringList MemberListModel::shownIds() const {
    QStringList ids;
    for (int row = 0; row < rowCount(); ++row)
        ids << userIdAt(row);
    return ids;
}

int MemberListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QString MemberListModel::titleOf(const Entry &entry) const {
    const chatkit::User *user = entry.member.user.get();
    // A member without a user shows its id; staff viewers get the name together with the email
    // from the user's extra data.
    if (!user)
        return entry.member.id();
    return m_staffViewer ? ChatText().nameWithEmail(user->name, user->extraData.toVariantMap()) : user->name;
}

QString MemberListModel::roleLabelOf(const Member &member) const {
    // A label for the user's application role takes precedence over the channel role; with neither
    // labelled the result is empty.
    if (member.user && m_texts.roleLabels.contains(member.user->role))
        return m_texts.roleLabels.value(member.user->role);
    return m_texts.roleLabels.value(member.channelRole);
}

QVariant MemberListModel::data(const QModelIndex &index, int role) const {
    const Member *member = memberAt(index.row());
    if (!member)
        return {};
    const chatkit::User *user = member->user.get();
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return titleOf(m_entries[size_t(m_shown[size_t(index.row())])]);
    case UserIdRole:
        return member->id();
    case ImageRole:
        return user ? user->image : QString();
    case OnlineRole:
        return user && user->online;
    case LastActiveRole:
        return user ? chatkit::toDateTime(user->lastActive) : QDateTime();
    case RoleLabelRole:
        return roleLabelOf(*member);
    case BannedRole:
        return member->banned || (user && user->banned);
    case UserRole:
        // The user is copied into the variant, so a delegate reading it gets a value, not the
        // model's entry.
        return user ? QVariant::fromValue(*user) : QVariant();
    }
    return {};
}

QHash<int, QByteArray> MemberListModel::roleNames() const {
    return {{UserIdRole, "userId"},     {TitleRole, "title"},         {ImageRole, "image"},
            {OnlineRole, "online"},     {LastActiveRole, "lastActive"}, {RoleLabelRole, "roleLabel"},
            {BannedRole, "banned"},     {UserRole, "user"}};
}
