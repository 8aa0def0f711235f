#pragma once
// Typed values of the activity-feed service: users, activities (with the actor as a
// reference text or an enriched user), reactions grouped by kind, follows, pages.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace feedkit {

using Json = nlohmann::ordered_json;

struct FeedUser {
    QString id;
    Json data = Json::object();
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<int> followersCount;  // only from a read with follow counts
    std::optional<int> followingCount;

    // The reference that activities and reactions use for this user: "SU:<id>".
    QString ref() const { return QStringLiteral("SU:") + id; }
};

// An activity's actor: the stored text, the enriched user, or a reference the service
// could not resolve.
struct ActivityActor {
    enum class Kind { Text, User, Unresolved };
    Kind kind = Kind::Text;
    QString text;   // Text: the stored actor; Unresolved: the reference
    FeedUser user;  // User: the user; Unresolved: only its id, when given
    QString error;  // Unresolved: the service's error name

    // The stored text, or the object's "id".
    QString id() const { return kind == Kind::Text ? text : user.id; }
};

struct Reaction;
struct ReactionsOfKind {
    QString kind;
    std::vector<Reaction> reactions;  // newest first
};

// Reactions keyed by kind, in the order the service gave the kinds.
struct ReactionsByKind {
    std::vector<ReactionsOfKind> groups;

    // The reactions of a kind, or null when the kind is absent.
    const std::vector<Reaction> *of(const QString &kind) const;
    bool isEmpty() const { return groups.empty(); }
};

struct Reaction {
    QString id;
    QString kind;
    QString activityId;
    QString userId;
    QString parent;  // empty for a reaction on an activity
    Json data = Json::object();
    QDateTime createdAt;
    QDateTime updatedAt;
    QStringList targetFeeds;
    std::optional<FeedUser> user;  // in enriched reads
    QMap<QString, int> childrenCounts;
    ReactionsByKind latestChildren;
    ReactionsByKind ownChildren;
};

struct Activity {
    QString id;
    ActivityActor actor;
    QString verb;
    Json object;  // a text, or an enriched object
    QString foreignId;
    QDateTime time;  // UTC
    Json target;
    std::optional<QString> origin;  // the feed a copy came from
    QStringList to;
    Json extraData = Json::object();  // every field the service does not define

    ReactionsByKind latestReactions;
    ReactionsByKind ownReactions;
    QMap<QString, int> reactionCounts;
};

struct ActivitiesPage {
    std::vector<Activity> results;
    QString next;  // relative address of the next page, empty at the end
};

struct ReactionsPage {
    std::vector<Reaction> results;
    QString next;
};

struct Follow {
    QString feedId;
    QString targetId;
    QDateTime createdAt;
    QDateTime updatedAt;
};

// An activity to add. Extra data keys become top-level fields of the activity.
struct NewActivity {
    QString actor;  // "SU:<user id>"; the client's user when empty
    QString verb;
    QString object;
    QString foreignId;
    std::optional<QDateTime> time;  // sent in UTC without a zone; the service's now when absent
    QString target;
    QStringList to;
    Json extraData = Json::object();
};

// Paging and enrichment of a feed read.
struct FeedReadOptions {
    int limit = 25;
    std::optional<int> offset;
    QString idLt, idLte, idGt, idGte;
    bool withOwnReactions = false;
    bool withRecentReactions = false;
    bool withReactionCounts = false;
    bool withOwnChildren = false;
    std::optional<int> recentReactionsLimit;
    QStringList reactionKinds;  // empty: every kind
};

}  // namespace feedkit
