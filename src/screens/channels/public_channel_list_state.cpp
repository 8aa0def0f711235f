/*
 * Backs the public channels tab. On the first attach it creates a channel-list controller filtered
 * to public channels, without presence, whose event handler keeps removed channels and takes in
 * only public ones. After each change to a loaded list, a non-admin member's customer-service
 * channel is moved first. When none is listed and none is held locally, the customer-service users
 * are queried and a local channel with them and the member is placed first. Tapping a channel
 * opens it for members and for customer service, and opens the join page otherwise.
 */
#include "public_channel_list_state.h"

#include "channel_navigation.h"

#include "error_reporter.h"
#include "navigator.h"
#include "util/channel_kinds.h"
#include "util/roles.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/channel.h"
#include "chatkit/controllers/channel_list_event_handler.h"

using namespace chatkit;

namespace {

Json customerServiceFilter() {
    return Json{{"role", {{"$eq", "customer_service"}}}};
}

bool isPublic(const Channel &channel) {
    // A channel whose extra data has no "public" boolean counts as not public.
    return channel.extraData().boolean("public").value_or(false);
}

// Public channels stay listed when the member is removed from them, and only public
// channels come in by events (a new one-to-one chat belongs under "Chats").
class PublicChannelEvents : public ChannelListEventHandler {
public:
    // Left empty so the channel stays in the list after the member is removed.
    void onRemovedFromChannel(ChannelListController &, const Event &) override {}
    bool takesIn(const Channel &channel) const override { return isPublic(channel); }
};

}  // namespace

PublicChannelListState::PublicChannelListState(QObject *parent) : ScreenState(parent) {}

PublicChannelListState::~PublicChannelListState() = default;

void PublicChannelListState::attached() {
    KorviChatClient *client = scope()->chatClient();
    if (!client || client->currentUserId().isEmpty() || m_channels)
        return;
    m_channels = new ChannelListController(client, Json{{"public", {{"$eq", true}}}}, Json::array(), this);
    m_channels->setPresence(false);
    m_channels->setLimit(kPageSize);
    m_channels->setEventHandler(std::make_unique<PublicChannelEvents>());
    connect(m_channels, &ChannelListController::channelsChanged, this, &PublicChannelListState::keepCustomerServiceFirst);
    connect(m_channels, &PagedListModel::statusChanged, this, &PublicChannelListState::keepCustomerServiceFirst);
    emit controllersChanged();
    m_channels->refresh();
}

void PublicChannelListState::keepCustomerServiceFirst() {
    if (m_reordering || !m_channels || !m_channels->isLoaded())
        return;
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    if (!client || isAdminUser(client->currentUser()))
        return;
    const QList<Channel *> &listed = m_channels->channels();
    // Taken from the list as loaded, before reordering, so a help channel is requested only when
    // the list itself has none.
    const bool hasCustomerService =
        std::any_of(listed.begin(), listed.end(), [](Channel *c) { return c && isCustomerService(*c); });
    if (const auto reordered = withCustomerServiceFirst(listed, m_helpChannel)) {
        m_reordering = true;
        m_channels->setChannels(*reordered);
        m_reordering = false;
        return;
    }
    // A failed request is tried again on a later change; one at a time, none once made.
    if (!hasCustomerService && !m_helpChannel && !m_helpChannelPending) {
        m_helpChannelRequested = true;
        platform::runDetached(createHelpChannel());
    }
}

QCoro::Task<> PublicChannelListState::createHelpChannel() {
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    // Returns when a help channel exists or a query is already in flight, so overlapping calls
    // make a single channel.
    if (!client || m_helpChannel || m_helpChannelPending)
        co_return;
    m_helpChannelPending = true;
    QPointer<PublicChannelListState> self(this);
    const QString me = client->currentUserId();
    QList<UserPtr> staff;
    const Json customerService = customerServiceFilter();
    try {
        staff = co_await client->queryUsers(customerService);
    } catch (...) {
        // Clearing the flag on failure lets a later list change try again; the exception goes on
        // to the caller.
        if (self)
            m_helpChannelPending = false;
        throw;
    }
    if (!self)
        co_return;
    m_helpChannelPending = false;
    Json members = Json::array({me.toStdString()});
    for (const UserPtr &user : staff)
        if (user && user->id != me)
            members.push_back(user->id.toStdString());
    ChannelData data;
    data.type = QStringLiteral("messaging");
    // The id is derived from the member's id: "u1" gives "customer_service-u1" and the cid
    // "messaging:customer_service-u1".
    data.id = QStringLiteral("customer_service-") + me;
    data.cid = data.type + QLatin1Char(':') + data.id;
    data.extraData = CustomData(Json{{"members", members}});
    // Only on this device until the member opens it: watching the opened handle creates it.
    Channel *help = Channel::withLocalState(client, data);
    // Parented to the tab, so the local channel is freed along with it.
    help->setParent(this);
    m_helpChannel = help;
    emit helpChannelChanged();
    if (m_channels) {
        QList<Channel *> listed = m_channels->channels();
        // Nulls and any listed customer-service channels are removed before the local channel is
        // put first.
        listed.removeIf([](Channel *c) { return !c || isCustomerService(*c); });
        listed.prepend(help);
        // m_reordering keeps keepCustomerServiceFirst from reacting to the channelsChanged this
        // set causes.
        m_reordering = true;
        m_channels->setChannels(listed);
        m_reordering = false;
    }
}

Navigator *PublicChannelListState::navigator() const {
    return route() ? route()->navigator() : nullptr;
}

void PublicChannelListState::openChannel(Channel *channel) {
    Navigator *nav = navigator();
    if (!channel || !nav)
        return;
    const ChannelState *state = channel->state();
    // Customer-service channels open directly without membership; any other channel needs state
    // showing membership, or the join page opens.
    if (!isCustomerService(*channel) && !(state && state->isMember())) {
        openJoinGroupPage(*nav, channel);
        return;
    }
    openChannelPage(*nav, watchedHandle(*channel));
}

QString PublicChannelListState::badgeFor(Channel *channel) const {
    // Any channel with a non-empty join link gets the "Pro" badge; a null channel gets none.
    return channel && !channelJoinLink(*channel).isEmpty() ? QStringLiteral("Pro") : QString();
}
