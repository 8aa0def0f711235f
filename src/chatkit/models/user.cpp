/*
 * User equality, and mute checks that take the current time as an argument.
 */
#include "chatkit/models/user.h"

namespace chatkit {

// Compares all sixteen User fields. Called on OwnUser objects, it ignores the devices, mutes and
// counts that OwnUser adds.
bool User::operator==(const User &o) const {
    return id == o.id && role == o.role && name == o.name && image == o.image && language == o.language &&
           online == o.online && banned == o.banned && shadowBanned == o.shadowBanned && createdAt == o.createdAt &&
           updatedAt == o.updatedAt && lastActive == o.lastActive && deactivatedAt == o.deactivatedAt &&
           deletedAt == o.deletedAt && banExpires == o.banExpires && teams == o.teams && extraData == o.extraData;
}

// A mute holds when its expires is 0 or later than now; with expires 1000 and now 1000 it has
// ended.
bool OwnUser::isChannelMuted(const QString &cid, Timestamp now) const {
    for (const ChannelMute &mute : channelMutes)
        if (mute.cid == cid && (mute.expires == 0 || mute.expires > now))
            return true;
    return false;
}

// The same rule as for channels, matched on targetId.
bool OwnUser::isUserMuted(const QString &userId, Timestamp now) const {
    for (const UserMute &mute : mutes)
        if (mute.targetId == userId && (mute.expires == 0 || mute.expires > now))
            return true;
    return false;
}

}  // namespace chatkit
