/*
 * Classifies chat channels from their id, their member list and the client's cached users, with no
 * service request. Customer-service detection rests on the id prefix alone, and both the customer
 * id and the support title build on that test. isHelper instead checks the member list against the
 * assistant, and the last two helpers read fields of the channel's custom data.
 */
#include "util/channel_kinds.h"

#include "util/roles.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"

using namespace chatkit;

bool isCustomerService(const Channel &channel) {
    // Only the id prefix decides, and the channel type is not looked at; a handle without an id
    // never qualifies.
    return !channel.id().isEmpty() && channel.id().startsWith(QLatin1String("customer_service"));
}

std::optional<QString> customerUserId(const Channel &channel) {
    if (!isCustomerService(channel))
        return std::nullopt;
    // Example: "customer_service-u42" splits into two pieces and gives "u42"; with more dashes, as
    // in "customer_service-u4-2", only "u4" is returned.
    const QStringList pieces = channel.id().split(QLatin1Char('-'));
    if (pieces.size() < 2)
        return std::nullopt;
    return pieces.at(1);
}

std::optional<QString> supportName(const Channel &channel, const ChatClient &client, const HelpAssistant &helper) {
    if (!isCustomerService(channel))
        return std::nullopt;
    const QString assistant = helper.name;
    const auto &me = client.currentUser();
    // Viewers who are not staff, including a client with no signed-in user, see the assistant's
    // name.
    if (!isAdminUser(me))
        return assistant;
    const ChannelState *state = channel.state();
    if (!state)
        return assistant;
    // The title names the first member who is neither the viewer nor a cached staff user; a member
    // whose user is not cached is not skipped.
    for (const Member &member : state->members()) {
        if (member.id() == me->id)
            continue;
        const UserPtr known = client.user(member.id());
        if (known && isAdmin(*known))
            continue;
        // The member's embedded user is preferred over the cached one; with neither, the title is
        // the suffix alone.
        const QString name = member.user ? member.user->name : (known ? known->name : QString());
        return name + kCustomerSupportSuffix;
    }
    // Every member was the viewer or staff, so the assistant's name is used.
    return assistant;
}

bool isHelper(const Channel &channel, const ChatClient &client, const HelpAssistant &assistant) {
    const auto &me = client.currentUser();
    const ChannelState *state = channel.state();
    // Exactly two members are required, so a larger group that includes the assistant never
    // counts.
    if (!me || !state || state->members().size() != 2)
        return false;
    bool hasMe = false;
    bool hasAssistant = false;
    for (const Member &member : state->members()) {
        if (member.id() == me->id)
            hasMe = true;
        // The assistant is recognised by its "customer_service" role together with either its id
        // or its name.
        if (member.user && member.user->role == QLatin1String("customer_service") &&
            (member.user->id == assistant.id || member.user->name == assistant.name))
            hasAssistant = true;
    }
    return hasMe && hasAssistant;
}

QString channelDescription(const Channel &channel) {
    return channel.extraData().text("description").value_or(QString());
}

QString channelJoinLink(const Channel &channel) {
    return channel.extraData().text("joinLink").value_or(QString());
}
