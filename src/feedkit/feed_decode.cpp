/*
 * Parses the activity-feed service's answers with simdjson's DOM and builds feedkit models from
 * them. Each public function parses the whole body, requires an object root, and walks the fields
 * by key through a chain of comparisons. Unknown keys are ignored, except on activities, where
 * they are kept in extraData. A wrong root shape, a missing required list or an item without an id
 * throws FeedError::badResponse, while scalars of the wrong type quietly become empty, zero or
 * invalid. error is the exception to this: it turns any body it cannot read into a generic
 * HttpError.
 */
#include "feed_decode.h"

#include "wire_time.h"

#include <simdjson.h>

#include <string_view>

namespace feedkit::decode {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// The returned element points into the parser's buffers and is valid only until the next parse on
// the same thread. Each public function therefore finishes decoding before returning, and error
// uses a parser of its own.
element parse(const QByteArray &body) {
    // One parser per thread keeps its buffers between calls.
    thread_local simdjson::dom::parser parser;
    element root;
    if (parser.parse(body.constData(), static_cast<size_t>(body.size())).get(root))
        throw FeedError::badResponse(QStringLiteral("the service's answer is not JSON"));
    return root;
}

// `what` names the offending item in the error text, e.g. "a reaction is not an object".
object asObject(element e, const char *what) {
    object o;
    if (e.get_object().get(o))
        throw FeedError::badResponse(QStringLiteral("%1 is not an object").arg(QLatin1String(what)));
    return o;
}

array asArray(element e, const char *what) {
    array a;
    if (e.get_array().get(a))
        throw FeedError::badResponse(QStringLiteral("%1 is not a list").arg(QLatin1String(what)));
    return a;
}

// A null, number or other non-string gives an empty QString rather than an error.
QString text(element e) {
    std::string_view s;
    if (e.get_string().get(s))
        return {};
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A non-string or an unparsable time gives an invalid QDateTime.
QDateTime time(element e) {
    std::string_view s;
    if (e.get_string().get(s))
        return {};
    // The service's times are UTC, zoned or not. A Qt::UTC date-time is a plain number;
    // one made with a QTimeZone carries the zone on the heap, and an answer holds hundreds.
    const std::optional<platform::WireTime> t = platform::parseWireTime(s);
    return t ? QDateTime::fromMSecsSinceEpoch(t->msecs(), Qt::UTC) : QDateTime();
}

int integer(element e) {
    int64_t n = 0;
    // Anything that is not an integer, such as null or a string, gives 0.
    return e.get_int64().get(n) ? 0 : static_cast<int>(n);
}

// A non-array gives an empty list. Non-string items become empty strings in place, so positions
// and the count are kept.
QStringList texts(element e) {
    QStringList out;
    array a;
    if (!e.get_array().get(a))
        for (element item : a)
            out << text(item);
    return out;
}

// A deep copy into Json, recursing through objects and arrays. Reserving the sizes avoids regrowth
// for large objects.
Json toJson(element e) {
    switch (e.type()) {
    case simdjson::dom::element_type::OBJECT: {
        const object o(e);
        Json out = Json::object();
        out.get_ref<Json::object_t &>().reserve(o.size());
        for (auto field : o)
            out[std::string(field.key)] = toJson(field.value);
        return out;
    }
    case simdjson::dom::element_type::ARRAY: {
        const array a(e);
        Json out = Json::array();
        out.get_ref<Json::array_t &>().reserve(a.size());
        for (element item : a)
            out.push_back(toJson(item));
        return out;
    }
    case simdjson::dom::element_type::STRING: return std::string(std::string_view(e));
    case simdjson::dom::element_type::INT64: return int64_t(e);
    case simdjson::dom::element_type::UINT64: return uint64_t(e);
    case simdjson::dom::element_type::DOUBLE: return double(e);
    case simdjson::dom::element_type::BOOL: return bool(e);
    case simdjson::dom::element_type::NULL_VALUE: return nullptr;
    }
    return nullptr;
}

// A non-object gives an empty map. With a repeated key, QMap::insert replaces the entry, so the
// last value wins.
QMap<QString, int> counts(element e) {
    QMap<QString, int> out;
    object o;
    if (!e.get_object().get(o))
        for (auto field : o)
            out.insert(QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size())), integer(field.value));
    return out;
}

// When a key repeats, the later field overwrites the earlier one. The id is required and is
// checked only after the loop.
FeedUser userFrom(object o) {
    FeedUser u;
    for (auto field : o) {
        const std::string_view key = field.key;
        if (key == "id") u.id = text(field.value);
        else if (key == "data") u.data = field.value.is_object() ? toJson(field.value) : Json::object();
        else if (key == "created_at") u.createdAt = time(field.value);
        else if (key == "updated_at") u.updatedAt = time(field.value);
        else if (key == "followers_count") u.followersCount = integer(field.value);
        else if (key == "following_count") u.followingCount = integer(field.value);
    }
    if (u.id.isEmpty())
        throw FeedError::badResponse(QStringLiteral("a user has no id"));
    return u;
}

// Declared ahead because byKind and reactionFrom call each other for nested children.
Reaction reactionFrom(object o);

// A non-object value gives no groups. Once it is an object, each value must be a list of reaction
// objects, or the whole answer throws. Groups keep the object's key order.
ReactionsByKind byKind(element e) {
    ReactionsByKind out;
    object o;
    if (e.get_object().get(o))
        return out;
    for (auto field : o) {
        ReactionsOfKind group{QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size())), {}};
        const array items = asArray(field.value, "a reaction list");
        group.reactions.reserve(items.size());
        for (element item : items)
            group.reactions.push_back(reactionFrom(asObject(item, "a reaction")));
        out.groups.push_back(std::move(group));
    }
    return out;
}

Reaction reactionFrom(object o) {
    Reaction r;
    for (auto field : o) {
        const std::string_view key = field.key;
        if (key == "id") r.id = text(field.value);
        else if (key == "kind") r.kind = text(field.value);
        else if (key == "activity_id") r.activityId = text(field.value);
        else if (key == "user_id") r.userId = text(field.value);
        else if (key == "parent") r.parent = text(field.value);
        else if (key == "data") r.data = field.value.is_object() ? toJson(field.value) : Json::object();
        else if (key == "created_at") r.createdAt = time(field.value);
        else if (key == "updated_at") r.updatedAt = time(field.value);
        else if (key == "target_feeds") r.targetFeeds = texts(field.value);
        else if (key == "user" && field.value.is_object()) r.user = userFrom(object(field.value));
        else if (key == "children_counts") r.childrenCounts = counts(field.value);
        else if (key == "latest_children") r.latestChildren = byKind(field.value);
        else if (key == "own_children") r.ownChildren = byKind(field.value);
    }
    if (r.id.isEmpty())
        throw FeedError::badResponse(QStringLiteral("a reaction has no id"));
    return r;
}

// Three shapes are accepted: a plain string, an object with "error" (an unresolved reference that
// keeps the error, reference and id), or a full user object, which must have an id. Any other type
// throws.
ActivityActor actorFrom(element e) {
    ActivityActor actor;
    if (e.is_string()) {
        actor.text = text(e);
        return actor;
    }
    const object o = asObject(e, "an actor");
    element errorField;
    if (!o["error"].get(errorField)) {
        actor.kind = ActivityActor::Kind::Unresolved;
        actor.error = text(errorField);
        element field;
        if (!o["reference"].get(field))
            actor.text = text(field);
        if (!o["id"].get(field))
            actor.user.id = text(field);
        return actor;
    }
    actor.kind = ActivityActor::Kind::User;
    actor.user = userFrom(o);
    return actor;
}

Activity activityFrom(object o) {
    Activity a;
    for (auto field : o) {
        const std::string_view key = field.key;
        if (key == "id") a.id = text(field.value);
        else if (key == "actor") a.actor = actorFrom(field.value);
        else if (key == "verb") a.verb = text(field.value);
        else if (key == "object") a.object = toJson(field.value);
        else if (key == "foreign_id") a.foreignId = text(field.value);
        else if (key == "time") a.time = time(field.value);
        else if (key == "target") a.target = toJson(field.value);
        else if (key == "origin") { if (field.value.is_string()) a.origin = text(field.value); }
        else if (key == "to") a.to = texts(field.value);
        else if (key == "latest_reactions") a.latestReactions = byKind(field.value);
        else if (key == "own_reactions") a.ownReactions = byKind(field.value);
        else if (key == "reaction_counts") a.reactionCounts = counts(field.value);
        else if (key == "latest_reactions_extra" || key == "duration") continue;
        else a.extraData[std::string(key)] = toJson(field.value);
    }
    if (a.id.isEmpty())
        throw FeedError::badResponse(QStringLiteral("an activity has no id"));
    return a;
}

// For required keys: a missing key throws with its name, e.g. the answer has no "results".
element field(object o, const char *key) {
    element e;
    if (o[key].get(e))
        throw FeedError::badResponse(QStringLiteral("the answer has no \"%1\"").arg(QLatin1String(key)));
    return e;
}

}  // namespace

FeedUser user(const QByteArray &body) {
    return userFrom(asObject(parse(body), "the answer"));
}

Activity activity(const QByteArray &body) {
    return activityFrom(asObject(parse(body), "the answer"));
}

std::vector<Activity> activityList(const QByteArray &body) {
    std::vector<Activity> out;
    // This answer's list is under "activities", whereas activities() below reads "results".
    for (element item : asArray(field(asObject(parse(body), "the answer"), "activities"), "activities"))
        out.push_back(activityFrom(asObject(item, "an activity")));
    return out;
}

ActivitiesPage activities(const QByteArray &body) {
    const object root = asObject(parse(body), "the answer");
    ActivitiesPage page;
    const array results = asArray(field(root, "results"), "results");
    page.results.reserve(results.size());
    for (element item : results)
        page.results.push_back(activityFrom(asObject(item, "an activity")));
    element next;
    // "next" is optional. A missing key leaves it empty, and a null value also gives empty through
    // text().
    if (!root["next"].get(next))
        page.next = text(next);
    return page;
}

Reaction reaction(const QByteArray &body) {
    return reactionFrom(asObject(parse(body), "the answer"));
}

ReactionsPage reactions(const QByteArray &body) {
    const object root = asObject(parse(body), "the answer");
    ReactionsPage page;
    for (element item : asArray(field(root, "results"), "results"))
        page.results.push_back(reactionFrom(asObject(item, "a reaction")));
    element next;
    if (!root["next"].get(next))
        page.next = text(next);
    return page;
}

// No field of a follow is required; missing ones keep their defaults.
std::vector<Follow> follows(const QByteArray &body) {
    std::vector<Follow> out;
    for (element item : asArray(field(asObject(parse(body), "the answer"), "results"), "results")) {
        Follow f;
        for (auto entry : asObject(item, "a follow")) {
            const std::string_view key = entry.key;
            if (key == "feed_id") f.feedId = text(entry.value);
            else if (key == "target_id") f.targetId = text(entry.value);
            else if (key == "created_at") f.createdAt = time(entry.value);
            else if (key == "updated_at") f.updatedAt = time(entry.value);
        }
        out.push_back(std::move(f));
    }
    return out;
}

QString fileUrl(const QByteArray &body) {
    // A non-string "file" also reads as empty and so throws too.
    const QString url = text(field(asObject(parse(body), "the answer"), "file"));
    if (url.isEmpty())
        throw FeedError::badResponse(QStringLiteral("the answer's \"file\" is empty"));
    return url;
}

// Uses its own parser and never throws over the body. An empty, unparsable or non-object body
// gives code -1, "HttpError" and `fallback`. If both "detail" and "message" are present, the later
// one wins. For example, {"code":4,"detail":"x"} gives (status, 4, "HttpError", "x").
FeedError error(int status, const QByteArray &body, const QString &fallback) {
    thread_local simdjson::dom::parser parser;
    element root;
    object o;
    if (body.isEmpty() || parser.parse(body.constData(), static_cast<size_t>(body.size())).get(root) ||
        root.get_object().get(o))
        return FeedError(status, -1, QStringLiteral("HttpError"), fallback);
    int code = -1;
    QString exception = QStringLiteral("HttpError"), detail = fallback;
    for (auto entry : o) {
        const std::string_view key = entry.key;
        if (key == "code") code = integer(entry.value);
        else if (key == "exception" && entry.value.is_string()) exception = text(entry.value);
        else if ((key == "detail" || key == "message") && entry.value.is_string()) detail = text(entry.value);
    }
    return FeedError(status, code, exception, detail);
}

}  // namespace feedkit::decode
