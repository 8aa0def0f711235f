/*
 * Looks up one kind's reactions inside a ReactionsByKind.
 */
#include "feed_models.h"

namespace feedkit {

// Linear scan: the first group with that kind wins, and the pointer stays valid only while groups
// is unchanged.
const std::vector<Reaction> *ReactionsByKind::of(const QString &kind) const {
    for (const ReactionsOfKind &group : groups)
        if (group.kind == kind)
            return &group.reactions;
    return nullptr;
}

}  // namespace feedkit
