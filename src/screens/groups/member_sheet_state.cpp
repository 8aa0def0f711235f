/*
 * Backs the sheet of actions on one channel member. setChannel and setUserId re-read the member's
 * user and channel ban from the channel state; tiles lists the actions offered, each with kind,
 * text and colour, from whether the member is someone else, whether the channel is distinct,
 * whether the viewer may manage members and whether the viewer is staff. activate runs the chosen
 * kind detached through run, which checks it against tiles, confirms bans and removals, performs
 * the call and then asks the sheet to close.
 */
#include "member_sheet_state.h"

#include "app_localizations.h"
#include "channels/channel_navigation.h"
#include "chat_info_args.h"
#include "dialogs/dialogs.h"
#include "navigator.h"
#include "util/roles.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

using namespace chatkit;

namespace {

const QString kErrorColour = QStringLiteral("error");
const QString kGreen = QStringLiteral("#20e070");
const QString kGrey = QStringLiteral("#7a7a7a");

QVariantMap tile(const QString &kind, const QString &text, const QString &colour = {}) {
    // The colour stays empty when none is given, as for the view and message tiles.
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("text"), text}, {QStringLiteral("colour"), colour}};
}

}  // namespace

void MemberSheetState::setChannel(Channel *channel) {
    if (m_channel == channel)
        return;
    m_channel = channel;
    read();
}

void MemberSheetState::setUserId(const QString &userId) {
    if (m_userId == userId)
        return;
    m_userId = userId;
    read();
}

void MemberSheetState::setMayManageMembers(bool may) {
    if (m_mayManage == may)
        return;
    m_mayManage = may;
    emit memberChanged();
}

// A member missing from the state leaves no user and no ban, and memberChanged is still emitted.
void MemberSheetState::read() {
    m_user.reset();
    m_memberBanned = false;
    if (const ChannelState *state = m_channel ? m_channel->state() : nullptr) {
        if (const Member *member = state->member(m_userId)) {
            m_user = member->user;
            m_memberBanned = member->banned;
        }
    }
    emit memberChanged();
}

QString MemberSheetState::viewerId() const {
    return m_channel && m_channel->client() ? m_channel->client()->currentUserId() : QString();
}

bool MemberSheetState::viewerIsStaff() const {
    return m_channel && m_channel->client() && isAdminUser(m_channel->client()->currentUser());
}

QString MemberSheetState::name() const {
    return m_user ? m_user->name : QString();
}

QString MemberSheetState::email() const {
    // The email goes only to staff viewers, and is empty when "email" is not text.
    return m_user && viewerIsStaff() ? m_user->extraData.text("email").value_or(QString()) : QString();
}

QString MemberSheetState::image() const {
    return m_user ? m_user->image : QString();
}

bool MemberSheetState::online() const {
    return m_user && m_user->online;
}

QDateTime MemberSheetState::lastActive() const {
    return m_user ? toDateTime(m_user->lastActive) : QDateTime();
}

QVariantList MemberSheetState::tiles() const {
    if (!m_channel || !scope())
        return {};
    const AppLocalizations &t = scope()->texts();
    // The viewer's own entry, or an empty user id, gets only the cancel tile.
    const bool other = !m_userId.isEmpty() && m_userId != viewerId();
    const bool distinct = m_channel->state() && m_channel->state()->isDistinct();
    const bool userBanned = m_user && m_user->banned;
    QVariantList out;
    if (other) {
        out << tile(QStringLiteral("viewInfo"), t.viewInfo());
        out << tile(QStringLiteral("message"), t.message());
    }
    // Distinct channels get no ban, user-ban or remove tiles; e.g. a manager who is not staff,
    // looking at another unbanned member of a non-distinct channel, gets viewInfo, message,
    // banFromGroup, removeFromGroup and cancel.
    if (other && !distinct && m_mayManage)
        out << (m_memberBanned ? tile(QStringLiteral("unbanFromGroup"), t.unbanFromGroup(), kGreen)
                               : tile(QStringLiteral("banFromGroup"), t.banFromGroup(), kErrorColour));
    // The application-wide ban depends only on the viewer being staff, not on the manage right.
    if (other && !distinct && viewerIsStaff())
        out << (userBanned ? tile(QStringLiteral("unbanUser"), t.unbanUser(), kGreen)
                           : tile(QStringLiteral("banUser"), t.banUser(), kErrorColour));
    if (other && !distinct && m_mayManage)
        out << tile(QStringLiteral("removeFromGroup"), t.removeFromGroup(), kErrorColour);
    out << tile(QStringLiteral("cancel"), t.cancel(), kGrey);
    return out;
}

void MemberSheetState::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

void MemberSheetState::activate(const QString &kind) {
    // A second action is refused while one runs, since run sets busy for its whole course.
    if (m_busy)
        return;
    runDetached(
        [](QPointer<MemberSheetState> self, QString k) -> QCoro::Task<> {
            const bool close = co_await self->run(k);
            if (self && close)
                emit self->closeRequested();
        }(this, kind),
        QStringLiteral("member action"));
}

QCoro::Task<bool> MemberSheetState::run(QString kind) {
    QPointer<MemberSheetState> self(this);
    bool offered = false;
    // Each kind is matched against the current tiles, so a kind these rights do not offer, such as
    // "banUser" from a viewer who is not staff, gives false.
    for (const QVariant &t : tiles())
        offered = offered || t.toMap().value(QStringLiteral("kind")).toString() == kind;
    if (!offered || !scope())
        co_return false;
    // Cancel closes at once, without setting busy.
    if (kind == QLatin1String("cancel"))
        co_return true;
    const AppLocalizations &t = scope()->texts();
    setBusy(true);
    bool close = false;
    try {
        if (kind == QLatin1String("viewInfo") || kind == QLatin1String("message")) {
            co_await openDirect(kind == QLatin1String("viewInfo"));
            close = true;
        } else if (kind == QLatin1String("banFromGroup")) {
            close = co_await confirmAndDo(t.banMember(), t.banMemberAreYouSure(), t.ban().toUpper(), kind);
        } else if (kind == QLatin1String("banUser")) {
            close = co_await confirmAndDo(t.banUser(), t.banUserAreYouSure(), t.ban().toUpper(), kind);
        } else if (kind == QLatin1String("removeFromGroup")) {
            close = co_await confirmAndDo(t.removeMember(), t.removeMemberAreYouSure(), t.remove().toUpper(), kind);
        } else {
            // Unbans need no confirmation.
            co_await perform(kind);
            close = true;
        }
    } catch (const ChatError &error) {
        if (self && scope() && scope()->dialogs())
            scope()->dialogs()->showSnackBar(error.message(), 4);
        close = false;
    }
    // Busy is cleared only when the sheet still exists.
    if (self)
        setBusy(false);
    co_return close;
}

QCoro::Task<bool> MemberSheetState::confirmAndDo(QString title, QString question, QString accept, QString kind) {
    QPointer<MemberSheetState> self(this);
    const bool yes = co_await scope()->dialogs()->confirm(title, question, accept, scope()->texts().cancel().toUpper());
    if (!self)
        co_return false;
    // A declined confirmation still returns true, so the sheet closes either way.
    if (yes)
        co_await perform(kind);
    // Declined or done, the sheet closes.
    co_return true;
}

QCoro::Task<> MemberSheetState::perform(QString kind) {
    QPointer<Channel> channel = m_channel;
    const QString target = m_userId;
    if (!channel || !channel->client())
        co_return;
    if (kind == QLatin1String("banFromGroup"))
        co_await channel->banMember(target, {});
    else if (kind == QLatin1String("unbanFromGroup"))
        co_await channel->unbanMember(target);
    else if (kind == QLatin1String("banUser"))
        co_await channel->client()->banUser(target, {});
    else if (kind == QLatin1String("unbanUser"))
        co_await channel->client()->unbanUser(target);
    else if (kind == QLatin1String("removeFromGroup"))
        co_await channel->removeMembers(QStringList(target));
}

QCoro::Task<> MemberSheetState::openDirect(bool info) {
    QPointer<MemberSheetState> self(this);
    ChatClient *client = m_channel ? m_channel->client() : nullptr;
    if (!client)
        co_return;
    // The direct channel is asked for as a "messaging" channel with no id, named only by its two
    // members, the target and the viewer.
    const Json members = Json::array({m_userId.toStdString(), viewerId().toStdString()});
    QPointer<Channel> direct = client->channel(QStringLiteral("messaging"), QString(), CustomData(Json{{"members", members}}));
    co_await direct->watch();
    if (!self || !direct || !route() || !route()->navigator())
        co_return;
    Navigator &navigator = *route()->navigator();
    // message opens the conversation; viewInfo pushes the info screen with the direct channel and
    // the target user.
    if (!info) {
        openChannelPage(navigator, direct);
        co_return;
    }
    // Without a loaded user, an empty User carrying only the id still tells the info screen who is
    // meant.
    User target = m_user ? *m_user : User{};
    target.id = m_userId;
    navigator.pushNamed(QStringLiteral("/chat_info_screen"), QVariant::fromValue(ChatInfoArgs{direct, target}));
}
