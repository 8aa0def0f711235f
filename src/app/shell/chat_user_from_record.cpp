/*
 * Builds a chat user from an account record: the stream id, the user name or empty, and the e-mail
 * stored under both "email" and "username", empty when the record has none.
 */
#include "chat_user_from_record.h"

#include "user.h"

chatkit::User chatUserFromRecord(const account::User &record) {
    chatkit::User chatUser;
    chatUser.id = record.streamUserId();
    chatUser.name = record.username.value_or(QString());
    const std::string email = record.email.value_or(QString()).toStdString();
    chatUser.extraData.set("email", email);
    chatUser.extraData.set("username", email);
    return chatUser;
}
