/*
 * Handles the last step of making a group. attached() reads the chosen users from the route's
 * argument list. The view then edits the name and drops people, and create() runs createNow()
 * detached. createNow() builds the group's custom data with the creator first and watches a new
 * messaging channel under a random id. On success it opens that channel above the main page; on
 * failure it shows the error sheet and leaves the name and the members as they were, while the
 * busy flag refuses a second creation that starts during a running one.
 */
#include "group_chat_details_screen_state.h"

#include "channels/channel_navigation.h"

#include "app_localizations.h"
#include "chat/korvi_chat_client.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/core/error.h"

#include <QUuid>

using namespace chatkit;

namespace {

// Removes every page above the main page and opens the channel there. The main page is
// "/home" where this navigator holds it, else the bottom page of this (home) navigator.
void openAboveHome(Navigator &nav, Channel *channel) {
    // Without a route named "/home" the bottom route's name is used; with no route at all the name
    // is empty.
    QString home = QStringLiteral("/home");
    if (!nav.routeNames().contains(home))
        home = nav.routeAt(0) ? nav.routeAt(0)->name() : QString();
    openChannelPage(nav, channel, std::nullopt, {}, home);
}

// The new group's data: the creator first among the members, then the chosen users.
CustomData groupData(const QString &creatorId, const QList<User> &chosen, const QString &name) {
    // Example: creator "a" with chosen users "b" and "c" gives members ["a", "b", "c"], followed
    // by the group name.
    Json ids = Json::array({creatorId.toStdString()});
    for (const User &user : chosen)
        ids.push_back(user.id.toStdString());
    return CustomData(Json{{"members", ids}, {"name", name.toStdString()}});
}

}  // namespace

GroupChatDetailsScreenState::GroupChatDetailsScreenState(QObject *parent) : ScreenState(parent) {}

void GroupChatDetailsScreenState::attached() {
    if (!route())
        return;
    // The list is cleared first so a second attach rebuilds it rather than appending, and entries
    // whose User has an empty id are skipped.
    m_members.clear();
    for (const QVariant &user : route()->arguments().toList())
        if (const User u = user.value<User>(); !u.id.isEmpty())
            m_members.append(u);
    emit membersChanged();
}

QVariantList GroupChatDetailsScreenState::membersVariant() const {
    QVariantList out;
    for (const User &user : m_members)
        out << QVariant::fromValue(user);
    return out;
}

QString GroupChatDetailsScreenState::bandText() const {
    if (!scope())
        return {};
    const AppLocalizations &texts = scope()->texts();
    // Only a size below 2 takes the singular text, so zero and one members both read as "member"
    // and two or more as "members".
    return QString::number(m_members.size()) + QLatin1Char(' ') + (m_members.size() < 2 ? texts.member() : texts.members());
}

void GroupChatDetailsScreenState::setName(const QString &name) {
    if (m_name != name) {
        m_name = name;
        emit nameChanged();
    }
}

void GroupChatDetailsScreenState::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

void GroupChatDetailsScreenState::removeMember(const QString &userId) {
    // removeIf returns how many were removed, so an unknown id changes nothing and emits nothing;
    // emptying the list pops back with the empty list.
    if (m_members.removeIf([&](const User &u) { return u.id == userId; }) == 0)
        return;
    emit membersChanged();
    if (m_members.isEmpty())
        back();
}

void GroupChatDetailsScreenState::back() {
    if (Navigator *nav = route() ? route()->navigator() : nullptr)
        nav->pop(membersVariant());
}

QString GroupChatDetailsScreenState::newGroupId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void GroupChatDetailsScreenState::create() {
    platform::runDetached(createNow());
}

QCoro::Task<bool> GroupChatDetailsScreenState::createNow() {
    if (m_busy || nameEmpty())
        co_return false;
    // The screen may be destroyed during the await, so the guard, the dialogs pointer and the
    // failure text are all taken before suspending.
    QPointer<GroupChatDetailsScreenState> self(this);
    QPointer<Dialogs> dialogs = scope() ? scope()->dialogs() : nullptr;
    const QString failure = scope() ? scope()->texts().operationCouldNotBeCompleted() : QString();
    setBusy(true);
    QPointer<Channel> channel;
    try {
        ChatClient *client = scope() ? scope()->chatClient() : nullptr;
        const QString me = client ? client->currentUserId() : QString();
        if (me.isEmpty())
            throw ChatError(ChatError::Kind::Client, QStringLiteral("no user is connected"));
        channel = client->channel(QStringLiteral("messaging"), newGroupId(), groupData(me, m_members, m_name));
        co_await channel->watch();  // creates the group, the viewer its creator
        // The QPointer becomes null if the channel object was deleted while watch() ran, and that
        // case is turned into a failure.
        if (!channel)
            throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("the channel went away"));
    } catch (const std::exception &) {
        // The busy flag is reset only while the screen still exists, and the error sheet runs
        // detached so this task does not wait for it.
        if (self)
            setBusy(false);
        if (dialogs)
            platform::runDetached(dialogs->errorSheet(failure));
        co_return false;
    }
    if (!self)
        co_return false;
    setBusy(false);
    // Without a navigator the group exists on the service but is not opened, and the result is
    // false.
    Navigator *nav = route() ? route()->navigator() : nullptr;
    if (!nav)
        co_return false;
    openAboveHome(*nav, channel);
    co_return true;
}
