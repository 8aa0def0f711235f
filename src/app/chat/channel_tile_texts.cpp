/*
 * Computes the texts of a channel tile: its title, the state of the member's own last message, and
 * a short date. Titles prefer a customer-service label, then the channel's own name, then a list
 * of the other members.
 */
#include "chat/channel_tile_texts.h"

#include "util/channel_kinds.h"
#include "util/roles.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"

#include <QLocale>

using namespace chatkit;

// Members keep the order of the channel state. A member without loaded user data shows as its id.
// A channel where the current member is alone gives an empty text.
QString generatedChannelName(const ChannelState &state, const QString &currentUserId) {
    QStringList names;
    for (const Member &member : state.members()) {
        if (member.id() == currentUserId)
            continue;
        names << (member.user ? member.user->displayName() : member.id());
    }
    return names.join(QStringLiteral(", "));
}

QString channelTileTitle(const Channel &channel, const ChatClient &client, const QString &noTitle,
                         const QString &assistantName) {
    if (isCustomerService(channel)) {
        // Members who are not admins see every customer-service channel under the assistant's
        // name.
        if (!isAdminUser(client.currentUser()))
            return assistantName;
        const std::optional<QString> customerId = customerUserId(channel);
        QString name;
        if (customerId) {
            const Member *member = channel.state() ? channel.state()->member(*customerId) : nullptr;
            // The customer's name is taken first from the channel's members, then from the
            // client's known users, and otherwise falls back to the raw id.
            if (member && member->user && !member->user->name.isEmpty())
                name = member->user->name;
            else if (const UserPtr known = client.user(*customerId); known && !known->name.isEmpty())
                name = known->name;
            else
                name = *customerId;
        }
        // Without a customer id, the title is the no-title text plus the suffix.
        return (name.isEmpty() ? noTitle : name) + kCustomerSupportSuffix;
    }
    const ChannelState *state = channel.state();
    if (!state)
        return noTitle;
    if (!state->name().isEmpty())
        return state->name();
    const QString generated = generatedChannelName(*state, client.currentUserId());
    return generated.isEmpty() ? noTitle : generated;
}

SendingState sendingState(const ChannelState &state, const QString &currentUserId) {
    const Message *last = nullptr;
    const MessageList &messages = state.messages();
    // Walks back from the newest message and skips shadowed and deleted ones, so the tile reflects
    // the last visible message.
    for (int i = messages.size() - 1; i >= 0; --i) {
        const Message &m = messages.at(i);
        if (!m.shadowed && m.type != QLatin1String("deleted")) {
            last = &m;
            break;
        }
    }
    // Only the current member's own message gets a state. A message from anyone else, or an empty
    // current id, gives None.
    if (!last || last->userId() != currentUserId || currentUserId.isEmpty())
        return SendingState::None;
    switch (last->status) {
    case Message::Status::Sending:
    case Message::Status::Updating:
    case Message::Status::Deleting:
        return SendingState::Sending;
    case Message::Status::Failed:
    case Message::Status::FailedUpdate:
    case Message::Status::FailedDelete:
        return SendingState::Failed;
    case Message::Status::Sent:
        // A sent message goes on to the read count below.
        break;
    }
    int readers = 0;
    for (const Read &read : state.reads())
        if (read.user && read.user->id != currentUserId && read.lastRead >= last->createdAt)
            ++readers;
    // Read needs every other member to have read up to the message's creation time. In a
    // four-member channel, three such readers give Read and two give Sent. readers > 0 keeps a
    // channel with no other members at Sent.
    const int others = static_cast<int>(state.members().size()) - 1;
    return readers > 0 && readers >= others ? SendingState::Read : SendingState::Sent;
}

QString sendingStateName(SendingState state) {
    switch (state) {
    case SendingState::None:
        return {};
    case SendingState::Sending:
        return QStringLiteral("sending");
    case SendingState::Failed:
        return QStringLiteral("failed");
    case SendingState::Sent:
        return QStringLiteral("sent");
    case SendingState::Read:
        return QStringLiteral("read");
    }
    return {};
}

QString listDateText(const QDateTime &at, const QDateTime &now) {
    if (!at.isValid())
        return {};
    const QDateTime local = at.toLocalTime();
    const qint64 days = local.date().daysTo(now.toLocalTime().date());
    const QLocale english(QLocale::English);
    // Days are counted between local calendar dates. Today, or a later time, shows as HH:mm. One
    // day back shows "Yesterday", two to six days back show the English weekday name, and older
    // dates show as dd/MM/yyyy.
    if (days <= 0)
        return english.toString(local.time(), QStringLiteral("HH:mm"));
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days < 7)
        return english.dayName(local.date().dayOfWeek(), QLocale::LongFormat);
    return english.toString(local.date(), QStringLiteral("dd/MM/yyyy"));
}
