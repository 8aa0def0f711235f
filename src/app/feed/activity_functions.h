#pragma once
// Small readings of enriched activities that the timeline and the activity card share.

#include <feed_models.h>

#include <QList>

#include <optional>

// The first reaction of `kind` (by `feedUserId` when given), or none.
std::optional<feedkit::Reaction> getReactionsByType(const feedkit::ReactionsByKind &reactions, const QString &kind,
                                                    const QString &feedUserId = {});

// The activity's "attachments" items whose "type" is "image"; none when there are none.
std::optional<QList<feedkit::Json>> getActivityAttachments(const feedkit::Activity &activity);

// What a post shows: the text and the picture items of its newest "edit" reaction where
// that reaction carries them (an "img" that is not a list of pictures shows none), else
// the post's own "tweet" and image attachments. The editor starts from the same content.
struct PostContent {
    QString text;
    QList<feedkit::Json> images;
};
PostContent shownContent(const feedkit::Activity &activity);
