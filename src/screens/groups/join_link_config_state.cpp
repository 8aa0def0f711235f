/*
 * Drives the join-link field as a ChannelTextField on the "joinLink" key: shown follows the
 * channel's "public" flag, and the switch runs a detached coroutine that stores the configured
 * default link or unsets the key through the field's update.
 */
#include "join_link_config_state.h"

#include "app_config.h"
#include "group_settings_update.h"

#include "chatkit/client/channel.h"
#include "chatkit/core/detached.h"

JoinLinkConfigState::JoinLinkConfigState(QObject *parent) : ChannelTextField("joinLink", parent) {}

bool JoinLinkConfigState::shown() const {
    return channel() && channel()->extraData().boolean("public").value_or(false);
}

void JoinLinkConfigState::setProChannel(bool on) {
    chatkit::runDetached([](QPointer<JoinLinkConfigState> self, bool on) -> QCoro::Task<> {
        if (self)
            co_await self->switchProChannel(on);
    }(this, on), QStringLiteral("pro channel"));
}

QCoro::Task<bool> JoinLinkConfigState::switchProChannel(bool on) {
    // A switch to the state already stored, a save in progress or a missing scope does nothing and
    // gives false.
    if (saving() || !scope() || on == proChannel())
        co_return false;
    if (on)
        co_return co_await update(keyValue("joinLink", scope()->config().defaultJoinLink.toStdString()), QStringList());
    co_return co_await update(chatkit::Json::object(), QStringList(QStringLiteral("joinLink")));
}
