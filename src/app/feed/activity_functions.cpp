#include "feed/activity_functions.h"

std::optional<feedkit::Reaction> getReactionsByType(const feedkit::ReactionsByKind &reactions, const QString &kind,
                                                    const QString &feedUserId) {
    const std::vector<feedkit::Reaction> *list = reactions.of(kind);
    if (!list)
        return std::nullopt;
    for (const feedkit::Reaction &reaction : *list)
        if (feedUserId.isEmpty() || reaction.userId == feedUserId)
            return reaction;
    return std::nullopt;
}

std::optional<QList<feedkit::Json>> getActivityAttachments(const feedkit::Activity &activity) {
    const auto it = activity.extraData.find("attachments");
    if (it == activity.extraData.end() || !it->is_array())
        return std::nullopt;
    QList<feedkit::Json> images;
    for (const feedkit::Json &item : *it)
        if (item.is_object() && item.value("type", feedkit::Json()) == "image")
            images << item;
    if (images.isEmpty())
        return std::nullopt;
    return images;
}
