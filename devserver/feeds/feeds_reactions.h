#pragma once
// Reactions on activities (and child reactions on reactions): add, update, delete, get,
// list, and the reaction parts of enriched activity reads.

#include "feeds_users.h"

#include <vector>

namespace dev::feeds {

// What an enriched read asks for about reactions.
struct ReactionOptions {
    QString me;
    bool own = false;
    bool recent = false;
    bool counts = false;
    bool ownChildren = false;
    int recentLimit = 10;
    QStringList kinds;  // empty: every kind
};

class Reactions {
public:
    Reactions(Context &context, Api &api, Users &users);

    // Adds latest_reactions, own_reactions and reaction_counts to each activity object.
    void enrich(std::vector<Json> &activities, const ReactionOptions &options);
    // Adds a reaction without permission checks (demo seeding).
    Json add(const QString &userId, const QString &activityId, const QString &kind, const Json &data);

private:
    struct Row;

    Answer addHandler(const Call &call);
    Answer updateHandler(const Call &call);
    Answer removeHandler(const Call &call);
    Answer getHandler(const Call &call);
    Answer listHandler(const Call &call);

    Row ownReaction(const Call &call);
    std::vector<Row> select(const QString &where, const QVariantList &binds);
    // Children counts, latest and own children, and the enriched user of each reaction.
    std::vector<Json> present(const std::vector<Row> &rows, const QString &me, bool ownChildren);
    Json insert(const QString &id, const QString &userId, const QString &activityId, const QString &parent,
                const QString &kind, const Json &data, const Json &targetFeeds);

    Context &m_ctx;
    Users &m_users;
};

}  // namespace dev::feeds
