/*
 * Builds the title of a group's info screen. groupTitleParts() reads the channel's state and
 * client into parts. groupTitle() then picks, in order, the loading text, the support name, the
 * custom name, the no-title text, and finally the walk over the other members' names.
 */
#include "group_info_title.h"

#include "chat/korvi_chat_client.h"
#include "presenters/member_title.h"
#include "util/channel_kinds.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"

QString memberWalkTitle(const QStringList &names, double availableWidth) {
    // The width becomes a length budget by dividing by 16; for example, a width of 320 gives 20.
    const MemberWalk walk = walkMemberNames(names, availableWidth / 16.0);
    // The trailing blank stays even when nobody was left out; "Ann" and "Bo" taken with 3 left
    // give "Ann, Bo + 3".
    QString title = walk.taken.join(QStringLiteral(", ")) + QLatin1Char(' ');
    if (walk.left > 0)
        title += QStringLiteral("+ ") + QString::number(walk.left);
    return title;
}

QString groupTitle(const GroupTitleParts &parts, double availableWidth, const QString &loading, const QString &noTitle) {
    if (!parts.loaded)
        return loading;
    if (parts.supportName)
        return *parts.supportName;
    if (parts.name)
        return *parts.name;
    if (parts.otherMemberNames.isEmpty())
        return noTitle;
    return memberWalkTitle(parts.otherMemberNames, availableWidth);
}

GroupTitleParts groupTitleParts(const chatkit::Channel &channel) {
    GroupTitleParts parts;
    const chatkit::ChannelState *state = channel.state();
    const chatkit::ChatClient *client = channel.client();
    if (!state || !client)
        return parts;
    parts.loaded = true;
    if (isCustomerService(channel)) {
        // A missing support name becomes an empty string, which is still set and so wins over the
        // other parts.
        parts.supportName = supportName(channel, *client, helpAssistantOf(client)).value_or(QString());
        return parts;
    }
    const chatkit::Json &name = state->extraData().value("name");
    if (!name.is_null())
        parts.name = name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString::fromStdString(name.dump());
    const QString me = client->currentUserId();
    for (const chatkit::Member &member : state->members())
        if (member.id() != me)
            parts.otherMemberNames << (member.user ? member.user->displayName() : member.id());
    return parts;
}
