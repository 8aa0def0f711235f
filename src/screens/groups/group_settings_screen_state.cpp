/*
 * Runs the group settings screen for the channel its route names. attached() follows the channel's
 * state through follow(), which reconnects to each new ChannelState and recomputes the edit and
 * staff flags; a change of the current user recomputes them too. The view's actions for name,
 * avatar and visibility each start a detached coroutine that writes the channel's custom data
 * through updateChannelData(). Avatar and visibility each have a busy flag that refuses a second
 * start while one runs. The avatar upload reports its own failures through reportFailedChange().
 */
#include "group_settings_screen_state.h"

#include "group_settings_avatar_image.h"
#include "group_settings_text_input.h"
#include "group_settings_update.h"

#include "app_config.h"
#include "app_localizations.h"
#include "channel_page_args.h"
#include "dialogs/dialogs.h"
#include "navigator.h"
#include "util/channel_kinds.h"
#include "util/channel_rights.h"
#include "util/roles.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

#include <QFile>
#include <QFileInfo>

using namespace chatkit;

namespace {
// A public channel with a join link.
Json publicWithLink(const QString &link) {
    // For example, link L gives {"public": true, "joinLink": L}; going private passes publicKeys()
    // instead, with an empty object.
    return Json{{"public", true}, {"joinLink", link.toStdString()}};
}
QStringList publicKeys() {
    return {QStringLiteral("public"), QStringLiteral("joinLink")};
}
}  // namespace

GroupSettingsScreenState::GroupSettingsScreenState(QObject *parent) : ScreenState(parent) {}

void GroupSettingsScreenState::attached() {
    if (!route())
        return;
    m_channel = route()->arguments().value<ChannelPageArgs>().channel;
    if (m_channel) {
        connect(m_channel, &Channel::stateChanged, this, &GroupSettingsScreenState::follow);
        if (ChatClient *client = m_channel->client())
            connect(client, &ChatClient::currentUserChanged, this, &GroupSettingsScreenState::computeFlags);
        // A channel the client does not hold yet is watched so that its state gets loaded.
        if (!m_channel->state())
            runDetached([](QPointer<Channel> channel) -> QCoro::Task<> {
                if (channel)
                    co_await channel->watch();
            }(m_channel), QStringLiteral("group settings channel"));
    }
    follow();
}

void GroupSettingsScreenState::follow() {
    // Connections to a previous state are dropped, so only the current state drives the data and
    // flags.
    for (const auto &c : std::as_const(m_follow))
        disconnect(c);
    m_follow.clear();
    if (ChannelState *state = m_channel ? m_channel->state() : nullptr) {
        m_follow << connect(state, &ChannelState::extraDataChanged, this, &GroupSettingsScreenState::dataChanged)
                 << connect(state, &ChannelState::nameChanged, this, &GroupSettingsScreenState::dataChanged)
                 << connect(state, &ChannelState::ownCapabilitiesChanged, this, &GroupSettingsScreenState::computeFlags)
                 << connect(state, &ChannelState::membersChanged, this, &GroupSettingsScreenState::computeFlags)
                 << connect(state, &ChannelState::membershipChanged, this, &GroupSettingsScreenState::computeFlags);
    }
    computeFlags();
    emit channelChanged();
    emit dataChanged();
}

void GroupSettingsScreenState::computeFlags() {
    // Without a state nobody may edit.
    const bool mayEdit = m_channel && m_channel->state() && channelRights(*m_channel).mayUpdateChannel;
    const ChatClient *client = m_channel ? m_channel->client() : nullptr;
    const bool staff = client && client->currentUser() && isAdmin(*client->currentUser());
    // flagsChanged is emitted only when either flag actually changed.
    if (mayEdit != m_mayEditGroup || staff != m_viewerIsStaff) {
        m_mayEditGroup = mayEdit;
        m_viewerIsStaff = staff;
        emit flagsChanged();
    }
}

bool GroupSettingsScreenState::loaded() const {
    return m_channel && m_channel->state();
}

bool GroupSettingsScreenState::showsGroupName() const {
    return m_channel && !isCustomerService(*m_channel);
}

QString GroupSettingsScreenState::groupName() const {
    // With no name held the group name reads as empty.
    return m_channel ? m_channel->extraData().text("name").value_or(QString()) : QString();
}

bool GroupSettingsScreenState::isPublic() const {
    return m_channel && m_channel->extraData().boolean("public").value_or(false);
}

void GroupSettingsScreenState::setAvatarBusy(bool busy) {
    if (m_avatarBusy != busy) {
        m_avatarBusy = busy;
        emit busyChanged();
    }
}

void GroupSettingsScreenState::setVisibilityBusy(bool busy) {
    if (m_visibilityBusy != busy) {
        m_visibilityBusy = busy;
        emit busyChanged();
    }
}

void GroupSettingsScreenState::editName() {
    // self is checked because the screen may be gone by the time the task runs.
    runDetached([](QPointer<GroupSettingsScreenState> self) -> QCoro::Task<> {
        if (self)
            co_await self->changeName();
    }(this), QStringLiteral("group name"));
}

void GroupSettingsScreenState::pickAvatar() {
    runDetached([](QPointer<GroupSettingsScreenState> self) -> QCoro::Task<> {
        if (self)
            co_await self->changeAvatar();
    }(this), QStringLiteral("group avatar"));
}

void GroupSettingsScreenState::setVisible(bool visible) {
    runDetached([](QPointer<GroupSettingsScreenState> self, bool visible) -> QCoro::Task<> {
        if (self)
            co_await self->changeVisibility(visible);
    }(this, visible), QStringLiteral("group visibility"));
}

void GroupSettingsScreenState::back() {
    if (route() && route()->navigator())
        route()->navigator()->pop();
}

QCoro::Task<bool> GroupSettingsScreenState::changeName() {
    Navigator *nav = route() ? route()->navigator() : nullptr;
    if (!m_channel || !nav || !scope())
        co_return false;
    QPointer<GroupSettingsScreenState> self(this);
    QPointer<Channel> channel(m_channel);
    const std::optional<QString> name = co_await askText(*nav, scope()->texts().groupName(), groupName(), scope()->texts());
    // An empty optional from askText writes nothing, and neither does a screen or channel deleted
    // during the question.
    if (!self || !channel || !name)
        co_return false;
    // Only the "name" key is written.
    co_return co_await updateChannelData(channel, keyValue("name", name->toStdString()), QStringList(), scope());
}

QCoro::Task<bool> GroupSettingsScreenState::changeAvatar() {
    Dialogs *dialogs = scope() ? scope()->dialogs() : nullptr;
    // m_avatarBusy refuses a second pick while one runs.
    if (!m_channel || !dialogs || m_avatarBusy)
        co_return false;
    QPointer<GroupSettingsScreenState> self(this);
    QPointer<Channel> channel(m_channel);
    // The scope is kept separately so a failure can still be reported after the screen is gone.
    QPointer<Scope> scopeHeld(scope());
    setAvatarBusy(true);
    const QString path = co_await dialogs->pickFile(Dialogs::FileKind::Image);
    bool done = false;
    // An empty path means no file was picked, and nothing is changed.
    if (self && channel && !path.isEmpty()) {
        QString why;
        QString address;
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(file.errorString().toStdString());
            // The file is squared and re-encoded before upload; a picture that does not decode
            // goes up unchanged.
            const AvatarUpload picture = squareAvatar(file.readAll(), QFileInfo(path).fileName());
            AttachmentFile upload{{}, picture.fileName, picture.bytes, picture.bytes.size(), picture.mimeType};
            // Only the returned file address is kept, and it is stored under the "image" key.
            address = (co_await channel->uploadFile(std::move(upload), QStringLiteral("image"))).file;
        } catch (const ChatError &error) {
            why = error.message();
        } catch (const std::exception &error) {
            why = QString::fromUtf8(error.what());
        }
        // why is set only inside a catch, so a null why means the upload succeeded.
        if (!why.isNull())
            reportFailedChange(scopeHeld, why);
        else if (self && channel)
            done = co_await updateChannelData(channel, keyValue("image", address.toStdString()), QStringList(), scopeHeld);
    }
    // The busy flag is cleared on every path where the screen still exists, including failure and
    // cancel.
    if (self)
        setAvatarBusy(false);
    co_return done;
}

QCoro::Task<bool> GroupSettingsScreenState::changeVisibility(bool visible) {
    // Asking for the visibility already stored does nothing and returns false.
    if (!m_channel || !scope() || m_visibilityBusy || visible == isPublic())
        co_return false;
    QPointer<GroupSettingsScreenState> self(this);
    setVisibilityBusy(true);
    bool done = false;
    if (visible)
        done = co_await updateChannelData(m_channel, publicWithLink(scope()->config().defaultJoinLink), QStringList(),
                                          scope());
    else
        done = co_await updateChannelData(m_channel, Json::object(), publicKeys(), scope());
    // When the screen is gone, the result is returned without touching its state.
    if (!self)
        co_return done;
    setVisibilityBusy(false);
    emit dataChanged();  // the switch shows the stored value again
    co_return done;
}
