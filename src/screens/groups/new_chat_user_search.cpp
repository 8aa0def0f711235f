/*
 * Owns the user list of the people pickers: text typed through setText is applied only after the
 * debounce timer, or directly through applyNow, and becomes m_query. The UserListController is
 * built on first need from filterFor(viewer, m_query) and is refiltered and reloaded for each
 * applied query.
 */
#include "new_chat_user_search.h"

#include "app_localizations.h"
#include "user_search_filter.h"

#include "chatkit/core/detached.h"

using chatkit::Json;

NewChatUserSearch::NewChatUserSearch(QObject *parent) : QObject(parent) {
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // The timer dies with its screen, so a closed screen applies nothing.
    connect(&m_debounce, &QTimer::timeout, this, [this] { chatkit::runDetached(applyNow(), QStringLiteral("user search")); });
}

Json NewChatUserSearch::filterFor(const QString &viewerId, const QString &query) {
    // The $ne clause keeps the viewer out of every result, searching or not.
    return userSearchFilter(query, Json{{"id", {{"$ne", viewerId.toStdString()}}}});
}

Json NewChatUserSearch::nameOrder() { return userNameOrder(); }

chatkit::UserListController *NewChatUserSearch::users() {
    // The first page is requested only when the list is created here; later calls return the same
    // list without reloading it.
    if (!m_users && makeList())
        m_users->refresh();
    return m_users;
}

bool NewChatUserSearch::makeList() {
    if (m_users || !m_client)
        return false;
    m_users = new chatkit::UserListController(m_client, filterFor(m_client->currentUserId(), m_query), nameOrder(), this);
    m_users->setPageSizes(30, 25);
    m_users->setPresence(true);
    emit usersChanged();
    return true;
}

void NewChatUserSearch::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    m_debounce.start();
}

QString NewChatUserSearch::bandText() const {
    if (!m_texts)
        return {};
    if (searching())
        return m_texts->matchesFor() + QStringLiteral(" \"") + m_query + QLatin1Char('"');
    return m_texts->onThePlatorm();
}

QCoro::Task<> NewChatUserSearch::applyNow() {
    // Stopped so that a direct call does not also cause a second, timed application of the same
    // text.
    m_debounce.stop();
    if (m_query != m_text) {
        m_query = m_text;
        emit queryChanged();
    }
    // applyNow can run before users() was ever called; the list is then created here with the
    // current query and loaded below.
    makeList();
    chatkit::UserListController *list = m_users;
    if (!list || !m_client)
        co_return;
    list->setFilter(filterFor(m_client->currentUserId(), m_query));
    co_await list->doInitialLoad();
}
