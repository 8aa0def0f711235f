#pragma once
// The chat user a sign-in connects as, built from the stored account record, so that the
// member's name shows before the chat service has answered (or while it cannot).

#include "chatkit/models/user.h"

namespace account {
struct User;
}

// Id: the record's user id in decimal; name: its user name; extra data "email" and
// "username", both the e-mail address (the chat user's "username" carries the address).
chatkit::User chatUserFromRecord(const account::User &record);
