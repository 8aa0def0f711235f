/*
 * Backs the chats tab. On the first attach with a signed-in client it creates a paged channel-list
 * controller and a newest-first message-search controller, both filtered to channels that list the
 * current user as a member. A change to the search text restarts a single-shot timer, and its
 * timeout pushes the text into the search filter. Each channel or status change reapplies the
 * customer-service-first order. The open, delete and leave actions run as detached coroutines that
 * re-check the tab and the channel after every await.
 */
#include "channel_list_state.h"

#include "channel_list_page_state.h"
#include "channel_navigation.h"

#include "app_localizations.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"
#include "util/roles.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/channel.h"

using namespace chatkit;

ChannelListState::ChannelListState(QObject *parent) : ScreenState(parent) {
    // Each keystroke restarts the single-shot timer, so runSearch fires once, 350 ms after the
    // last change.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kSearchDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &ChannelListState::runSearch);
}

ChannelListState::~ChannelListState() = default;

Json ChannelListState::memberFilter() const {
    const KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    const QString me = client ? client->currentUserId() : QString();
    // Without a scope or client the filter is built with an empty id. For user "u1" it is
    // {"members":{"$in":["u1"]}}.
    return Json{{"members", {{"$in", Json::array({me.toStdString()})}}}};
}

void ChannelListState::attached() {
    KorviChatClient *client = scope()->chatClient();
    // The controllers are made once. Until an attach finds a signed-in user, they stay null and
    // the properties expose nothing.
    if (!client || client->currentUserId().isEmpty() || m_channels)
        return;
    m_channels = new ChannelListController(client, memberFilter(), Json::array(), this);
    m_channels->setPresence(true);
    m_channels->setLimit(kPageSize);
    // Both signals reapply the order, because keepCustomerServiceOnTop acts only once the list
    // reports that it is loaded.
    connect(m_channels, &ChannelListController::channelsChanged, this, &ChannelListState::keepCustomerServiceOnTop);
    connect(m_channels, &PagedListModel::statusChanged, this, &ChannelListState::keepCustomerServiceOnTop);

    m_results = new MessageSearchController(client, memberFilter(), this);
    m_results->setPageSize(kSearchPageSize);
    m_results->setSort(Json::array({{{"field", "created_at"}, {"direction", -1}}}));
    emit controllersChanged();

    // Registered so that a back press first ends an open search; back() returns false when there
    // is none.
    if (PageRoute *r = route())
        r->addBackHandler(this, [this] { return back(); });
    m_channels->refresh();
}

void ChannelListState::keepCustomerServiceOnTop() {
    // m_reordering keeps the setChannels below from re-entering through channelsChanged; a list
    // that is not loaded is left alone.
    if (m_reordering || !m_channels || !m_channels->isLoaded())
        return;
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    // Admin users keep the service's order unchanged.
    if (!client || isAdminUser(client->currentUser()))
        return;
    // nullopt means the order already starts with customer service, or none is available, so
    // nothing is set.
    if (const auto reordered = withCustomerServiceFirst(m_channels->channels())) {
        m_reordering = true;
        m_channels->setChannels(*reordered);
        m_reordering = false;
    }
}

void ChannelListState::setSearchText(const QString &text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    m_debounce.start();
}

void ChannelListState::runSearch() {
    if (!m_results)
        return;
    // One text feeds both an autocomplete match and a full-text match, joined by $or. "hel"
    // becomes {"$or":[{"text":{"$autocomplete":"hel"}},{"text":{"$q":"hel"}}]}.
    const std::string text = m_searchText.toStdString();
    m_results->setMessageFilter(
        Json{{"$or", Json::array({{{"text", {{"$autocomplete", text}}}}, {{"text", {{"$q", text}}}}})}});
    // The filter is updated even for empty text, but results are refreshed only while searching.
    const bool searching = !m_searchText.isEmpty();
    if (searching != m_isSearching) {
        m_isSearching = searching;
        emit isSearchingChanged();
    }
    if (searching)
        m_results->refresh();  // a failure shows in the result list's error view
}

bool ChannelListState::back() {
    // With no search text and no active search there is nothing to end, so the press is left to
    // the route.
    if (!m_isSearching && m_searchText.isEmpty())
        return false;
    // Stopping the timer keeps a pending timeout from restarting the search after it was cleared.
    m_debounce.stop();
    m_searchText.clear();
    emit searchTextChanged();
    if (m_isSearching) {
        m_isSearching = false;
        emit isSearchingChanged();
    }
    return true;
}

Navigator *ChannelListState::navigator() const {
    return route() ? route()->navigator() : nullptr;
}

void ChannelListState::openChannel(Channel *channel) {
    Navigator *nav = navigator();
    if (!channel || !nav)
        return;
    openChannelPage(*nav, watchedHandle(*channel));
}

void ChannelListState::openResult(int row) {
    platform::runDetached(doOpenResult(row));
}

QCoro::Task<> ChannelListState::doOpenResult(int row) {
    const SearchResult *result = m_results ? m_results->resultAt(row) : nullptr;
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    if (!result || !client)
        co_return;
    const Message message = result->message;
    // The cid comes from the result's channel when there is one, else from the message; splitCid
    // breaks it into type and id.
    const QString cid = result->channel ? result->channel->cid : message.cid;
    const auto [type, id] = splitCid(cid);
    // Copied before the await, because the member may edit the search text meanwhile.
    const QString highlight = m_searchText;
    QPointer<ChannelListState> self(this);
    Channel *channel = client->channel(type, id);
    // An unwatched channel is watched first so the page opens with its state loaded; self covers
    // the tab going away during that wait.
    if (!channel->state())
        co_await channel->watch();
    if (!self)
        co_return;
    if (Navigator *nav = navigator())
        openChannelPage(*nav, channel, message, highlight);
}

void ChannelListState::deleteChannel(Channel *channel) {
    // The QPointers are passed by value, so the detached coroutine can tell whether the tab or the
    // channel was destroyed before it runs.
    platform::runDetached([](QPointer<ChannelListState> self, QPointer<Channel> channel) -> QCoro::Task<> {
        if (self && channel)
            co_await self->doDeleteChannel(channel);
    }(this, channel));
}

QCoro::Task<bool> ChannelListState::doDeleteChannel(Channel *channel) {
    // Returns false without asking when the channel has no state, lacks the capability, or the
    // list controller is gone.
    if (!channel || !channel->state() || !channel->state()->hasCapability(QStringLiteral("delete-channel")) ||
        !m_channels)
        co_return false;
    Dialogs *dialogs = scope()->dialogs();
    if (!dialogs)
        co_return false;
    const AppLocalizations &texts = scope()->texts();
    QPointer<ChannelListState> self(this);
    QPointer<Channel> guard(channel);
    const bool confirmed = co_await dialogs->confirm(texts.deleteConversationTitle(),
                                                     texts.deleteConversationAreYouSure(), texts.deleteText(),
                                                     texts.cancel());
    // Every guard is checked again after the dialog, because the tab, the channel or the
    // controller can go while it is open.
    if (!confirmed || !self || !guard || !m_channels)
        co_return false;
    try {
        co_await m_channels->deleteChannel(channel);
    } catch (...) {
        // The snackbar appears only if the tab still exists; the exception is rethrown to the
        // awaiting caller.
        if (self)
            dialogs->showSnackBar(texts.operationCouldNotBeCompleted(), 4);
        throw;
    }
    co_return true;
}

void ChannelListState::leaveChannel(Channel *channel) {
    platform::runDetached([](QPointer<ChannelListState> self, QPointer<Channel> channel) -> QCoro::Task<> {
        if (self && channel)
            co_await self->doLeaveChannel(channel);
    }(this, channel));
}

QCoro::Task<bool> ChannelListState::doLeaveChannel(Channel *channel) {
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    Dialogs *dialogs = scope() ? scope()->dialogs() : nullptr;
    if (!client || !dialogs || !channel || !channel->state() ||
        !channel->state()->hasCapability(QStringLiteral("leave-channel")))
        co_return false;
    const AppLocalizations &texts = scope()->texts();
    QPointer<ChannelListState> self(this);
    QPointer<Channel> guard(channel);
    const bool confirmed = co_await dialogs->confirm(texts.leaveConversation(), texts.leaveConversationAreYouSure(),
                                                     texts.leave(), texts.cancel());
    if (!confirmed || !self || !guard)
        co_return false;
    // Read before the await, because the channel may not survive it; the row is later removed by
    // this id.
    const QString cid = channel->cid();
    const QStringList leaving{client->currentUserId()};
    try {
        co_await channel->removeMembers(leaving);
    } catch (...) {
        if (self)
            dialogs->showSnackBar(texts.operationCouldNotBeCompleted(), 4);
        throw;
    }
    // The row is dropped from the list directly once the member has been removed, provided the tab
    // and controller remain.
    if (self && m_channels)
        m_channels->removeChannel(cid);
    co_return true;
}

void ChannelListState::viewInfo(Channel *channel) {
    if (Navigator *nav = navigator(); nav && channel)
        openChannelInfo(*nav, channel);
}

void ChannelListState::joinChannels() {
    // Switches the main page to the public channels tab; does nothing while no page is set.
    if (m_page)
        m_page->setCurrentTab(ChannelListPageState::kChannels);
}

double ChannelListState::actionPaneShare(Channel *channel) const {
    const bool canDelete = channel && channel->state() && channel->state()->hasCapability(QStringLiteral("delete-channel"));
    // With a delete action the actions take 0.4 of the row's width; otherwise they take 0.2.
    return canDelete ? 0.4 : 0.2;
}

void ChannelListState::setPage(ChannelListPageState *page) {
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}
