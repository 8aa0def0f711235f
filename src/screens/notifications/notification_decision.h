#pragma once
// Whether a new message raises a desktop notification: never for one's own messages, in a
// muted channel or one the member has not joined, in the conversation open on top, for a
// message the channel page would not show, or twice for the same message.

#include <QString>

struct NotificationFacts {
    QString authorId;
    QString currentUserId;
    bool muted = false;
    bool member = false;
    bool openOnTop = false;
    bool shownByFilter = true;
    bool alreadyNotified = false;
};

enum class NotificationSkip { None, Own, Muted, NotMember, OpenOnTop, Hidden, Repeated };

NotificationSkip notificationSkip(const NotificationFacts &facts);
