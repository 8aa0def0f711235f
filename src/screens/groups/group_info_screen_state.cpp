/*
 * Drives a group's info screen from the channel named in the route's arguments. attached() sets
 * the role texts, makes the mute state and follows the channel: each new ChannelState is wired by
 * follow(), which recomputes rights, refreshes the member model and re-emits the channel and title
 * signals. The full member list is fetched only on demand by loadAllChannelMember(), guarded by
 * m_loading. allMembers() and showMore() either start that load or wait for its membersLoaded
 * signal, and a search typed meanwhile is replayed when the load ends. The options push further
 * pages on the route's navigator, and leave() removes the viewer after a confirmation.
 */
#include "group_info_screen_state.h"

#include "add_member_state.h"
#include "channel_mute_state.h"
#include "group_info_title.h"
#include "group_routes.h"

#include "app_localizations.h"
#include "channel_page_args.h"
#include "conversation/conversation_routes.h"
#include "dialogs/dialogs.h"
#include "gallery/gallery_navigation.h"
#include "navigator.h"
#include "util/channel_kinds.h"
#include "util/channel_rights.h"
#include "util/roles.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

#include <QCoroSignal>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGroupInfo, "korvi.groupinfo")

using namespace chatkit;

GroupInfoScreenState::GroupInfoScreenState(QObject *parent)
    : ScreenState(parent), m_members(new MemberListModel(this)), m_addMember(new AddMemberState(this)) {}

GroupInfoScreenState::~GroupInfoScreenState() = default;

void GroupInfoScreenState::attached() {
    if (route())
        m_channel = route()->arguments().value<ChannelPageArgs>().channel;
    if (!m_channel)
        return;
    if (scope()) {
        const AppLocalizations &texts = scope()->texts();
        // The role keys map to localized labels for the member model, together with its loading
        // and "more" texts.
        m_members->setTexts({{{QStringLiteral("owner"), texts.owner()},
                              {QStringLiteral("admin"), texts.admin()},
                              {QStringLiteral("customer_service"), texts.customerService()}},
                             texts.loading(),
                             texts.more()});
    }
    m_mute = new ChannelMuteState(m_channel, this);
    connect(m_mute, &ChannelMuteState::failed, this, &GroupInfoScreenState::report);
    // stateChanged can bring a new ChannelState object, so follow() reconnects to it each time;
    // the direct call below covers a state already held.
    connect(m_channel, &Channel::stateChanged, this, &GroupInfoScreenState::follow);
    follow();
    // Opened for a channel the client does not hold yet: load it (and follow it).
    if (!m_channel->state())
        runDetached(
            [](QPointer<Channel> channel) -> QCoro::Task<> {
                // The channel may already be gone when the task starts, hence the QPointer check.
                if (channel)
                    co_await channel->watch();
            }(m_channel),
            QStringLiteral("group info channel"));
}

void GroupInfoScreenState::follow() {
    // Connections to the previous state are dropped first, so an old ChannelState no longer drives
    // this screen and nothing gets connected twice.
    for (const auto &c : std::as_const(m_follow))
        disconnect(c);
    m_follow.clear();
    if (ChannelState *state = m_channel ? m_channel->state() : nullptr) {
        m_follow << connect(state, &ChannelState::channelChanged, this, &GroupInfoScreenState::channelChanged);
        m_follow << connect(state, &ChannelState::channelChanged, this, &GroupInfoScreenState::titleChanged);
        m_follow << connect(state, &ChannelState::extraDataChanged, this, &GroupInfoScreenState::titleChanged);
        // A member change affects rights, the model, the add-member list and the title, which
        // lists the other members' names.
        m_follow << connect(state, &ChannelState::membersChanged, this, [this] {
            recomputeRights();
            refreshMembers();
            m_addMember->membersChanged();
            emit titleChanged();
        });
        m_follow << connect(state, &ChannelState::membershipChanged, this, &GroupInfoScreenState::recomputeRights);
        m_follow << connect(state, &ChannelState::ownCapabilitiesChanged, this, &GroupInfoScreenState::recomputeRights);
    }
    // This also runs with no state, so rights, members and title fall back to their empty values.
    recomputeRights();
    refreshMembers();
    emit channelChanged();
    emit titleChanged();
}

QString GroupInfoScreenState::viewerId() const {
    return m_channel && m_channel->client() ? m_channel->client()->currentUserId() : QString();
}

void GroupInfoScreenState::recomputeRights() {
    // With no channel the default-constructed rights are used.
    const ChannelRights rights = m_channel ? channelRights(*m_channel) : ChannelRights{};
    const bool staff = m_channel && m_channel->client() && isAdminUser(m_channel->client()->currentUser());
    // The model gets the viewer's rights on every call, but the signal and the add-member rebuild
    // follow only when one of the two stored flags changed.
    m_members->setViewer(rights.mayManageMembers, staff);
    if (rights.mayManageMembers == m_mayManageMembers && rights.mayUpdateChannel == m_mayUpdateChannel)
        return;
    m_mayManageMembers = rights.mayManageMembers;
    m_mayUpdateChannel = rights.mayUpdateChannel;
    emit rightsChanged();
    m_addMember->rebuild();
}

void GroupInfoScreenState::refreshMembers() {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    if (!state) {
        m_members->setMembers({}, std::nullopt);
        return;
    }
    // memberCount is optional and goes to the model as it is.
    m_members->setMembers(state->members(), state->data().memberCount);
}

QString GroupInfoScreenState::title() const {
    if (!m_channel || !scope())
        return {};
    const AppLocalizations &texts = scope()->texts();
    return groupTitle(groupTitleParts(*m_channel), m_titleWidth, texts.loading(), texts.noTitle());
}

void GroupInfoScreenState::setTitleWidth(double width) {
    // A width that is practically unchanged emits nothing, so repeated layout passes do not
    // re-emit the title.
    if (qFuzzyCompare(m_titleWidth, width))
        return;
    m_titleWidth = width;
    emit titleChanged();
}

bool GroupInfoScreenState::distinct() const {
    return m_channel && m_channel->state() && m_channel->state()->isDistinct();
}

bool GroupInfoScreenState::showsMemberList() const {
    // A customer-service channel shows its member list only to a viewer who may manage members.
    return m_channel && (m_mayManageMembers || !isCustomerService(*m_channel));
}

bool GroupInfoScreenState::showsGroupSettings() const {
    return m_channel && m_mayUpdateChannel && !isCustomerService(*m_channel);
}

void GroupInfoScreenState::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    // The model is told as well, apart from the view's membersLoadingChanged signal.
    m_members->setLoading(loading);
    emit membersLoadingChanged();
}

void GroupInfoScreenState::report(const QString &why) const {
    if (scope() && scope()->dialogs())
        scope()->dialogs()->showSnackBar(why, 4);
}

// --- members ---

QCoro::Task<bool> GroupInfoScreenState::loadAllChannelMember() {
    // self and channel are kept as QPointers because either may be deleted at any await below.
    QPointer<GroupInfoScreenState> self(this);
    QPointer<Channel> channel = m_channel;
    if (m_loading || !channel)
        co_return false;
    const ChannelState *held = channel->state();
    const std::optional<int> count = held ? held->data().memberCount : std::nullopt;
    // When the held state already has memberCount members nothing is fetched; for example, a count
    // of 42 with 42 held returns true at once.
    if (held && count && *count == held->members().size())
        co_return true;
    setLoading(true);
    QList<Member> all;
    bool complete = false;
    try {
        // Without a known count no page is fetched, and the load counts as complete with whatever
        // the state holds.
        if (count) {
            for (;;) {
                // Each page starts at the number already gathered, and MergeMembers::No keeps the
                // pages from reaching the state one by one.
                const QList<Member> page = co_await channel->queryMembers(
                    Json::object(), Json::array(), PageOptions{kMemberPage, int(all.size())}, Channel::MergeMembers::No);
                if (!self || !channel)
                    co_return false;
                all += page;
                // A page shorter than kMemberPage ends the loop, so 250 members come as 100, 100
                // and 50; an exact multiple such as 200 needs a third, empty page to stop.
                if (page.size() != kMemberPage)
                    break;
            }
            // One replaceMembers call hands over the whole list, so the state changes only once.
            if (ChannelState *state = channel->state())
                state->replaceMembers(all);
        }
        complete = true;
    } catch (const ChatError &error) {
        if (!self)
            co_return false;
        // Errors other than ChatError are not caught here.
        qCWarning(lcGroupInfo) << "member page failed:" << error.message();
        // The pages that came join what the state held.
        if (ChannelState *state = channel ? channel->state() : nullptr; state && !all.isEmpty())
            state->upsertMembers(all);
        report(error.message());
    }
    if (!self)
        co_return false;
    setLoading(false);
    // A search typed while the load ran (never a new load: that one may fail again).
    if (m_fieldText != m_members->searchText())
        applySearch(m_fieldText);
    // This is emitted on success and on failure, so every allMembers() waiter resumes either way.
    emit membersLoaded(complete);
    co_return complete;
}

QCoro::Task<bool> GroupInfoScreenState::allMembers() {
    // With no load running this starts one; otherwise it waits for the running load's
    // membersLoaded signal and returns its flag.
    if (!m_loading)
        co_return co_await loadAllChannelMember();
    const bool complete = co_await qCoro(this, &GroupInfoScreenState::membersLoaded);
    co_return complete;
}

void GroupInfoScreenState::searchFieldEdited(const QString &text) {
    m_fieldText = text;
    // During a load only m_fieldText is stored, and loadAllChannelMember() applies it at the end;
    // retyping the text already applied does nothing.
    if (m_loading || text == m_members->searchText())
        return;
    // The full load starts in the background while the filter applies at once to the members
    // already held.
    runDetached([](GroupInfoScreenState *s) -> QCoro::Task<> { co_await s->loadAllChannelMember(); }(this),
                QStringLiteral("member load"));
    applySearch(text);
}

void GroupInfoScreenState::applySearch(const QString &text) {
    m_members->setSearchText(text);
    emit searchTextChanged();
}

void GroupInfoScreenState::showMore() {
    runDetached(
        [](QPointer<GroupInfoScreenState> self) -> QCoro::Task<> {
            // All members are shown only when the load completed; a failed load leaves the list as
            // it was, so the row can be tapped again.
            const bool complete = co_await self->allMembers();
            if (self && complete)
                self->m_members->setShowAll(true);
        }(this),
        QStringLiteral("member load"));
}

// --- options ---

void GroupInfoScreenState::openGroupSettings() {
    // Each option acts only with a channel and a navigator; otherwise the tap is ignored.
    if (m_channel && route() && route()->navigator())
        route()->navigator()->push(group_routes::groupSettings(m_channel));
}

void GroupInfoScreenState::openPinnedMessages() {
    if (m_channel && route() && route()->navigator())
        route()->navigator()->push(conversation_routes::pinnedMessages(m_channel));
}

void GroupInfoScreenState::openMedia() {
    if (m_channel && route() && route()->navigator())
        openChannelMedia(*route()->navigator(), m_channel);
}

void GroupInfoScreenState::openFiles() {
    if (m_channel && route() && route()->navigator())
        openChannelFiles(*route()->navigator(), m_channel);
}

void GroupInfoScreenState::leaveGroup() {
    runDetached([](GroupInfoScreenState *s) -> QCoro::Task<> { co_await s->leave(); }(this), QStringLiteral("leave group"));
}

QCoro::Task<bool> GroupInfoScreenState::leave() {
    QPointer<GroupInfoScreenState> self(this);
    QPointer<Channel> channel = m_channel;
    if (!channel || !scope() || !scope()->dialogs())
        co_return false;
    const AppLocalizations &texts = scope()->texts();
    // Both button labels are upper-cased, and a refusal returns false with nothing changed.
    const bool yes = co_await scope()->dialogs()->confirm(texts.leaveConversation(), texts.leaveConversationAreYouSure(),
                                                          texts.leave().toUpper(), texts.cancel().toUpper(),
                                                          QStringLiteral("person_remove"));
    if (!yes || !self || !channel)
        co_return false;
    try {
        // The viewer leaves by being removed from the members under its own id.
        const QStringList leaving{viewerId()};
        co_await channel->removeMembers(leaving);
    } catch (const ChatError &error) {
        if (self)
            report(error.message());
        co_return false;
    }
    if (!self || !route() || !route()->navigator())
        co_return false;
    // After leaving, the group's pages are dropped by popping back to the conversation list.
    route()->navigator()->popUntil(QStringLiteral("/channel_list_page"));
    co_return true;
}
