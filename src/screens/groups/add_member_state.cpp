/*
 * Backs the add-member dialog with a user list that leaves out the viewer and the channel's
 * current members, filtered by a debounced search field. open() runs prepare() detached: it waits
 * for the group to load every member, then builds the UserListController and runs its first load.
 * Typing restarts a single-shot timer; its timeout copies the field text into the query, rebuilds
 * the filter and refreshes the list. pick() runs add() detached, which clears the field and asks
 * the service; on success it requests the dialog's close, otherwise it shows the reason in a snack
 * bar. While m_preparing or m_adding is set, membersChanged only rebuilds the filter and leaves
 * the refresh to those steps.
 */
#include "add_member_state.h"

#include "group_info_screen_state.h"
#include "user_search_filter.h"

#include "dialogs/dialogs.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"


using namespace chatkit;

AddMemberState::AddMemberState(GroupInfoScreenState *group) : QObject(group), m_group(group) {
    // Single shot, so each keystroke restarts the wait and only the last one applies its text,
    // kDebounceMs after it.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &AddMemberState::applyQuery);
}

Json AddMemberState::filter(const QString &query, const QStringList &excluded) {
    Json ids = Json::array();
    for (const QString &id : excluded)
        ids.push_back(id.toStdString());
    // Example: query "ann" and excluded ["me", "u1"] give userSearchFilter the name match plus
    // {"id": {"$nin": ["me", "u1"]}}.
    return userSearchFilter(query, Json{{"id", {{"$nin", ids}}}});
}

QStringList AddMemberState::excludedIds() const {
    Channel *channel = m_group->channel();
    // Without a client there is no viewer id, and rebuild returns early in the same case.
    if (!channel || !channel->client())
        return {};
    // The viewer goes in first, so they are left out even before the channel's state is loaded.
    QStringList ids{channel->client()->currentUserId()};
    if (const ChannelState *state = channel->state()) {
        // The +1 makes room for the viewer already in the list.
        ids.reserve(state->members().size() + 1);
        for (const Member &member : state->members())
            ids << member.id();
    }
    return ids;
}

void AddMemberState::rebuild() {
    Channel *channel = m_group->channel();
    if (!channel || !channel->client())
        return;
    const Json f = filter(m_query, excludedIds());
    // The controller is made on the first rebuild that has a client, with this as its parent.
    // usersChanged fires only then; later rebuilds swap the filter in place.
    if (!m_users) {
        m_users = new UserListController(channel->client(), f, userNameOrder(), this);
        emit usersChanged();
    } else {
        m_users->setFilter(f);
    }
}

void AddMemberState::reload() {
    if (m_users)
        m_users->refresh();
}

void AddMemberState::open() {
    m_open = true;
    // open returns at once; members and list load in the background.
    runDetached(prepare(), QStringLiteral("add member list"));
}

void AddMemberState::close() {
    m_open = false;
    // A search still pending is of no use once the dialog is gone.
    m_debounce.stop();
}

void AddMemberState::membersChanged() {
    rebuild();
    // Somebody who just became a member leaves the open list now.
    if (m_open && !m_preparing && !m_adding)
        reload();
}

QCoro::Task<> AddMemberState::prepare() {
    QPointer<AddMemberState> self(this);
    m_preparing = true;
    emit preparingChanged();
    // The list may leave out only the members the state holds: all of them, first.
    co_await m_group->allMembers();
    // If this was destroyed during the await, nothing more is touched.
    if (!self)
        co_return;
    m_preparing = false;
    emit preparingChanged();
    rebuild();
    // m_users is still null only when rebuild returned early for a missing channel or client.
    if (m_users)
        co_await m_users->doInitialLoad();
}

void AddMemberState::setFieldText(const QString &text) {
    if (m_fieldText != text) {
        m_fieldText = text;
        emit fieldTextChanged();
    }
    // This compares with the applied query, not the old field text. Typing back to the applied
    // query starts no new wait, and a wait already running then applies the same text.
    if (text != m_query)
        m_debounce.start();
}

void AddMemberState::applyQuery() {
    m_query = m_fieldText;
    rebuild();
    reload();
}

void AddMemberState::pick(int row) {
    const UserPtr user = m_users ? m_users->userAt(row) : nullptr;
    // A second pick while an add is in flight does nothing, and so does a row with no user.
    if (!user || m_adding)
        return;
    runDetached([](AddMemberState *s, QString id) -> QCoro::Task<> { co_await s->add(id); }(this, user->id),
                QStringLiteral("add member"));
}

QCoro::Task<bool> AddMemberState::add(QString userId) {
    QPointer<AddMemberState> self(this);
    QPointer<Channel> channel = m_group->channel();
    if (!channel)
        co_return false;
    // The cleared field is applied once the add is over, so the list that follows leaves
    // the new member out.
    setFieldText(QString());
    // setFieldText may just have started the timer; stopping it keeps the empty query from
    // applying before the add finishes.
    m_debounce.stop();
    m_adding = true;
    emit addingChanged();
    bool added = false;
    QString why;
    try {
        const QStringList adding{userId};
        co_await channel->addMembers(adding);
        added = true;
    } catch (const ChatError &error) {
        why = error.message();
    }
    // If the state was destroyed meanwhile, only the result is returned.
    if (!self)
        co_return added;
    m_adding = false;
    emit addingChanged();
    if (added) {
        emit closeRequested();
    } else if (Dialogs *dialogs = m_group->scope() ? m_group->scope()->dialogs() : nullptr) {
        dialogs->showSnackBar(why, 4);
    }
    // Runs after success and failure alike: it applies the cleared query and reloads, so a user
    // just added is no longer offered.
    applyQuery();
    co_return added;
}
