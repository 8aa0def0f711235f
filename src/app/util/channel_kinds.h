#pragma once
// What kind of conversation a channel is, from its id, members and the client's local
// state (no service calls):
// - a customer-service channel: type "messaging", id "customer_service-<member's id>";
// - the help-assistant channel: the current user and the help assistant (a
//   "customer_service" user with the configured id or name), nobody else.

#include <QString>

#include <optional>

namespace chatkit {
class Channel;
class ChatClient;
}  // namespace chatkit

// The deployment's help assistant: a chat user of role "customer_service" that answers
// members in their help channel.
struct HelpAssistant {
    QString id;
    QString name;
    QString image;
};

// The label put after a customer's name in the staff's view of that customer's channel.
inline const QString kCustomerSupportSuffix = QStringLiteral("的客服支持");

bool isCustomerService(const chatkit::Channel &channel);
// The customer's user id of a customer-service channel; none for other channels.
std::optional<QString> customerUserId(const chatkit::Channel &channel);
// The title of a customer-service channel: the help assistant's name for the customer,
// "<customer's name>的客服支持" for staff; none for other channels.
std::optional<QString> supportName(const chatkit::Channel &channel, const chatkit::ChatClient &client,
                                   const HelpAssistant &assistant);
bool isHelper(const chatkit::Channel &channel, const chatkit::ChatClient &client, const HelpAssistant &assistant);

// A public channel's custom "description" and "joinLink", empty when unset. With a join
// link, members apply through that web page instead of joining at once.
QString channelDescription(const chatkit::Channel &channel);
QString channelJoinLink(const chatkit::Channel &channel);
