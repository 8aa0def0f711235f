/*
 * Reads enriched feed activities: picks a reaction of one kind, optionally by one user, collects
 * image attachments from the extra data, and combines both into the text and pictures a post
 * shows, letting an "edit" reaction override the original.
 */
#include "feed/activity_functions.h"

#include "util/get_as.h"

std::optional<feedkit::Reaction> getReactionsByType(const feedkit::ReactionsByKind &reactions, const QString &kind,
                                                    const QString &feedUserId) {
    const std::vector<feedkit::Reaction> *list = reactions.of(kind);
    if (!list)
        return std::nullopt;
    // Returns the first match in list order; an empty feedUserId matches any reaction, so the
    // first reaction of that kind is taken.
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
    // Items that are not objects are skipped, and so are items whose "type" is missing, since a
    // null Json does not equal "image".
    for (const feedkit::Json &item : *it)
        if (item.is_object() && item.value("type", feedkit::Json()) == "image")
            images << item;
    // An empty list becomes nullopt, so callers test for pictures with one check.
    if (images.isEmpty())
        return std::nullopt;
    return images;
}

PostContent shownContent(const feedkit::Activity &activity) {
    const std::optional<feedkit::Reaction> edit = getReactionsByType(activity.latestReactions, QStringLiteral("edit"));
    PostContent content;
    // The edit's text wins only when its "tweet" reads as a string; otherwise the post's own
    // "tweet", else an empty string.
    const std::optional<QString> editedText = edit ? getAs<QString>(edit->data, "tweet") : std::nullopt;
    content.text = editedText ? *editedText : getAs<QString>(activity.extraData, "tweet").value_or(QString());
    // An edit carrying "img" replaces the attachments entirely; when "img" is not an array the
    // post shows no images at all.
    if (edit && edit->data.is_object() && edit->data.contains("img")) {
        const feedkit::Json &img = edit->data["img"];
        if (img.is_array())
            for (const feedkit::Json &item : img)
                content.images << item;
    } else if (std::optional<QList<feedkit::Json>> attachments = getActivityAttachments(activity)) {
        content.images = std::move(*attachments);
    }
    return content;
}
