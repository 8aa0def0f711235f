#pragma once
// What a channel's row says about it: its title (with the customer-service and
// help-assistant rules), the generated name of an unnamed channel, the sending state of
// the member's own last message and the date of the last message. Pure functions of the
// client's local state.

#include <QDateTime>
#include <QString>

namespace chatkit {
class Channel;
class ChannelState;
class ChatClient;
}  // namespace chatkit

// The subtitle of the help assistant's channel.
inline const QString kHelperSubtitle = QStringLiteral("你好，有什么可以帮助您？");

// "Ann, Bob": the other members' names, as the list names a channel without a name; an
// empty text when there is nobody else.
QString generatedChannelName(const chatkit::ChannelState &state, const QString &currentUserId);

// The row's title. A customer-service channel is, for staff, its customer's name (a
// member, else a known user, else the customer's id, else `noTitle`) followed by
// "的客服支持", and for everybody else `assistantName`; any other channel is its name,
// else its generated name, else `noTitle`.
QString channelTileTitle(const chatkit::Channel &channel, const chatkit::ChatClient &client, const QString &noTitle,
                         const QString &assistantName);

enum class SendingState { None, Sending, Failed, Sent, Read };

// The state of the last shown message when the current user wrote it: read once every
// other loaded member has read it (never without a reader), else sent, sending or failed.
SendingState sendingState(const chatkit::ChannelState &state, const QString &currentUserId);
QString sendingStateName(SendingState state);

// The last-message date of a row: the time today, "Yesterday", the weekday within a
// week, else the date.
QString listDateText(const QDateTime &at, const QDateTime &now = QDateTime::currentDateTime());
