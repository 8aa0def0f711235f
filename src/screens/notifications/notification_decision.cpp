/*
 * Maps the facts gathered about a message to a single skip reason, checked in a fixed order so the
 * first match wins; None means notify.
 */
#include "notification_decision.h"

NotificationSkip notificationSkip(const NotificationFacts &facts) {
    // An empty author id counts as one's own message.
    if (facts.authorId.isEmpty() || facts.authorId == facts.currentUserId)
        return NotificationSkip::Own;
    if (facts.muted)
        return NotificationSkip::Muted;
    if (!facts.member)
        return NotificationSkip::NotMember;
    if (facts.openOnTop)
        return NotificationSkip::OpenOnTop;
    if (!facts.shownByFilter)
        return NotificationSkip::Hidden;
    if (facts.alreadyNotified)
        return NotificationSkip::Repeated;
    return NotificationSkip::None;
}
