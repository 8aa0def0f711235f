/*
 * Keeps the group picker's choice as a list of Users, changed by row taps (toggleUser) and the
 * strip (removeUser). forwardNow passes the choice to "/new_group_chat_details" and adopts
 * whatever list that step returns.
 */
#include "new_group_chat_screen_state.h"

#include "error_reporter.h"
#include "navigator.h"
#include "app_localizations.h"
#include "chat/korvi_chat_client.h"

using chatkit::User;

NewGroupChatScreenState::NewGroupChatScreenState(QObject *parent)
    : ScreenState(parent), m_search(new NewChatUserSearch(this)) {}

void NewGroupChatScreenState::attached() {
    if (!scope())
        return;
    m_search->setClient(scope()->chatClient());
    m_search->setTexts(&scope()->texts());
    m_search->users();
}

QVariantList NewGroupChatScreenState::selectedUsersVariant() const {
    QVariantList out;
    for (const User &user : m_selected)
        out << QVariant::fromValue(user);
    return out;
}

QStringList NewGroupChatScreenState::selectedIds() const {
    QStringList ids;
    for (const User &user : m_selected)
        ids << user.id;
    return ids;
}

void NewGroupChatScreenState::toggleUser(const QVariant &user) {
    const User chosen = user.value<User>();
    // A variant that holds no User, or a User without id, changes nothing.
    if (chosen.id.isEmpty())
        return;
    // Membership is judged by id, so a fresh copy of a chosen user removes the chosen one.
    if (selectedIds().contains(chosen.id))
        m_selected.removeIf([&](const User &u) { return u.id == chosen.id; });
    else
        m_selected.append(chosen);
    emit selectionChanged();
}

void NewGroupChatScreenState::toggleRow(int row) {
    if (chatkit::UserListController *users = m_search->users())
        if (chatkit::UserPtr user = users->userAt(row))
            toggleUser(QVariant::fromValue(*user));
}

void NewGroupChatScreenState::removeUser(const QString &userId) {
    // selectionChanged is emitted only when something was actually removed; an unknown id changes
    // nothing.
    if (m_selected.removeIf([&](const User &u) { return u.id == userId; }) > 0)
        emit selectionChanged();
}

QString NewGroupChatScreenState::firstWord(const QString &name) {
    // Example: "  Ann Marie Lee" gives "Ann"; an empty or all-blank name gives an empty string.
    return name.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
}

void NewGroupChatScreenState::forward() {
    platform::runDetached(forwardNow());
}

QCoro::Task<> NewGroupChatScreenState::forwardNow() {
    Navigator *nav = route() ? route()->navigator() : nullptr;
    if (!nav || m_selected.isEmpty())
        co_return;
    QPointer<NewGroupChatScreenState> self(this);
    const QVariant result =
        co_await nav->pushNamedForResult(QStringLiteral("/new_group_chat_details"), selectedUsersVariant());
    // Anything other than a list, such as popping back without a result, keeps the current choice.
    if (!self || result.typeId() != QMetaType::QVariantList)
        co_return;
    m_selected.clear();
    for (const QVariant &user : result.toList())
        if (const User u = user.value<User>(); !u.id.isEmpty())
            m_selected.append(u);
    emit selectionChanged();
}

void NewGroupChatScreenState::back() {
    if (Navigator *nav = route() ? route()->navigator() : nullptr)
        nav->pop();
}
