#pragma once
// Reading flat feeds, raw or enriched (user references resolved, reactions attached),
// newest first, with limit/offset and id cursors.

#include "feeds_activities.h"
#include "feeds_reactions.h"

namespace dev::feeds {

class Reads {
public:
    Reads(Context &context, Api &api, Activities &activities, Users &users, Reactions &reactions);

private:
    Answer read(const Call &call, bool enrich);
    void resolveReferences(std::vector<Json> &activities);

    Context &m_ctx;
    Activities &m_activities;
    Users &m_users;
    Reactions &m_reactions;
};

}  // namespace dev::feeds
