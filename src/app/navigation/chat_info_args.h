#pragma once
// The arguments of "/chat_info_screen": the one-to-one channel whose details are shown, and
// the other person in it.

#include "chatkit/client/channel.h"
#include "chatkit/models/user.h"

#include <QMetaType>
#include <QPointer>

struct ChatInfoArgs {
    QPointer<chatkit::Channel> channel;
    chatkit::User user;
};
Q_DECLARE_METATYPE(ChatInfoArgs)
