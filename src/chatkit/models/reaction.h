#pragma once
// A reaction of a user to a message.

#include "chatkit/core/custom_data.h"
#include "chatkit/core/timestamp.h"
#include "chatkit/models/user.h"

namespace chatkit {

struct Reaction {
    QString type;
    QString messageId;
    QString userId;
    UserPtr user;
    int score = 1;
    Timestamp createdAt = 0;
    Timestamp updatedAt = 0;
    CustomData extraData;
};

}  // namespace chatkit
