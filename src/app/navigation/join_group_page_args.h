#pragma once
// The argument of "/join_group": the public channel to show and join.

#include <QMetaType>
#include <QPointer>

#include "chatkit/client/channel.h"

struct JoinGroupPageArgs {
    QPointer<chatkit::Channel> channel;
};
Q_DECLARE_METATYPE(JoinGroupPageArgs)
