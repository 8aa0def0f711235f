/*
 * Stores reactions on activities, and child reactions on reactions, in feed_reactions. It serves
 * them over REST and attaches reaction summaries to activity reads. Every read goes through
 * select, which turns rows into Row values. present then adds each reaction's user, its per-kind
 * child counts, up to ten latest children per kind and, on request, the caller's own children.
 * enrich does the same grouping one level up, per activity, and passes only the reactions it shows
 * through present. seq, the insert order, gives the newest-first order and serves as the paging
 * cursor.
 */
#include "feeds_reactions.h"

#include "feeds_values.h"
#include "util.h"

#include <QHash>
#include <QMap>

namespace dev::feeds {

// One feed_reactions row with its stored JSON text already parsed; json() gives the API shape
// without user or children.
struct Reactions::Row {
    qint64 seq = 0;
    QString id, kind, activityId, userId, parent, createdAt, updatedAt;
    Json data, targetFeeds;

    Json json() const {
        return Json{{"id", id.toStdString()},
                    {"kind", kind.toStdString()},
                    {"activity_id", activityId.toStdString()},
                    {"user_id", userId.toStdString()},
                    {"parent", parent.toStdString()},
                    {"data", data},
                    {"created_at", createdAt.toStdString()},
                    {"updated_at", updatedAt.toStdString()},
                    {"target_feeds", targetFeeds}};
    }
};

namespace {

// Builds the placeholder list for an IN clause: marks(3) is "?,?,?". A count of zero gives "IN
// ()", so callers check for emptiness first.
QString marks(qsizetype count) {
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

// A missing or null key yields an empty object; any other non-object value is a 400 input error.
Json objectField(const Json &body, const char *key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return Json::object();
    if (!it->is_object())
        throw FeedsError::input(QStringLiteral("%1 must be an object").arg(QLatin1String(key)));
    return *it;
}

// A missing or null key yields an empty list. If any item is not a string that parseFeedId
// accepts, the whole list is rejected.
Json feedList(const Json &body) {
    auto it = body.find("target_feeds");
    if (it == body.end() || it->is_null())
        return Json::array();
    if (!it->is_array())
        throw FeedsError::input(QStringLiteral("target_feeds must be a list of feed ids"));
    for (const Json &item : *it)
        if (!item.is_string() || !parseFeedId(QString::fromStdString(item.get<std::string>())))
            throw FeedsError::input(QStringLiteral("target_feeds must be a list of feed ids"));
    return *it;
}

// A missing or null key yields an empty string, so callers treat "" the same as absent.
QString optionalText(const Json &body, const char *key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw FeedsError::input(QStringLiteral("%1 must be a string").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

Reactions::Reactions(Context &context, Api &api, Users &users) : m_ctx(context), m_users(users) {
    api.route("POST", QStringLiteral("reaction"), Access::User, [this](const Call &c) { return addHandler(c); });
    api.route("GET", QStringLiteral("reaction/(activity_id|user_id|reaction_id)/([^/]+)(?:/([^/]+))?"), Access::User,
              [this](const Call &c) { return listHandler(c); });
    api.route("GET", QStringLiteral("reaction/([^/]+)"), Access::User, [this](const Call &c) { return getHandler(c); });
    api.route("PUT", QStringLiteral("reaction/([^/]+)"), Access::User, [this](const Call &c) { return updateHandler(c); });
    api.route("DELETE", QStringLiteral("reaction/([^/]+)"), Access::User, [this](const Call &c) { return removeHandler(c); });
}

// The argument is appended after WHERE, so it also carries ORDER BY and LIMIT. Binds must follow
// the order of the ? marks.
std::vector<Reactions::Row> Reactions::select(const QString &whereAndTail, const QVariantList &binds) {
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT seq, id, kind, activity_id, user_id, parent, data, target_feeds, "
                                               "created_at, updated_at FROM feed_reactions WHERE ") + whereAndTail, binds);
    std::vector<Row> rows;
    while (q.next()) {
        Row r;
        r.seq = q.value(0).toLongLong();
        r.id = q.value(1).toString();
        r.kind = q.value(2).toString();
        r.activityId = q.value(3).toString();
        r.userId = q.value(4).toString();
        r.parent = q.value(5).toString();
        // With exceptions disabled, malformed stored JSON becomes a discarded value instead of
        // throwing.
        r.data = Json::parse(q.value(6).toString().toStdString(), nullptr, false);
        r.targetFeeds = Json::parse(q.value(7).toString().toStdString(), nullptr, false);
        r.createdAt = q.value(8).toString();
        r.updatedAt = q.value(9).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

// A single query fetches the children of every given row, newest first. The first ten seen per
// kind are therefore the ten latest, while counts include them all. For example, 12 likes give
// children_counts.like = 12 and ten entries in latest_children.like. Own children have no cap.
// Child entries are plain json(), with no user and no nested children.
std::vector<Json> Reactions::present(const std::vector<Row> &rows, const QString &me, bool ownChildren) {
    QSet<QString> userIds;
    QStringList ids;
    for (const Row &r : rows) {
        userIds.insert(r.userId);
        ids << r.id;
    }
    struct Children {
        QMap<QString, int> counts;
        QMap<QString, Json> latest, own;
    };
    QHash<QString, Children> children;
    if (!ids.isEmpty()) {
        QVariantList binds(ids.cbegin(), ids.cend());
        for (const Row &child : select(QStringLiteral("parent IN (%1) ORDER BY seq DESC").arg(marks(ids.size())), binds)) {
            Children &c = children[child.parent];
            const int n = ++c.counts[child.kind];
            Json &latest = c.latest[child.kind];
            if (n <= 10)
                latest.push_back(child.json());
            if (ownChildren && child.userId == me)
                c.own[child.kind].push_back(child.json());
        }
    }
    // Users are looked up in one batch. A reaction whose user is not found simply gets no "user"
    // key.
    const QHash<QString, Json> users = m_users.findMany(userIds);
    auto byKind = [](const QMap<QString, Json> &map) {
        Json out = Json::object();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out[it.key().toStdString()] = it.value();
        return out;
    };
    std::vector<Json> out;
    out.reserve(rows.size());
    for (const Row &r : rows) {
        Json j = r.json();
        if (auto it = users.constFind(r.userId); it != users.cend())
            j["user"] = *it;
        // A reaction with no children gets a default-constructed entry, so its counts and lists
        // come out as empty objects.
        const Children c = children.value(r.id);
        Json counts = Json::object();
        for (auto it = c.counts.cbegin(); it != c.counts.cend(); ++it)
            counts[it.key().toStdString()] = it.value();
        j["children_counts"] = counts;
        j["latest_children"] = byKind(c.latest);
        j["own_children"] = byKind(c.own);
        out.push_back(std::move(j));
    }
    return out;
}

// Returns untouched unless own, recent or counts is requested. It reads only top-level reactions
// of these activities, filtered by kind when kinds are given, newest first. Per activity and kind
// it counts every row, keeps the first recentLimit rows as latest, and keeps all of the caller's
// rows as own.
void Reactions::enrich(std::vector<Json> &activities, const ReactionOptions &options) {
    if (activities.empty() || !(options.own || options.recent || options.counts))
        return;
    QVariantList binds;
    for (const Json &a : activities)
        binds << QString::fromStdString(a["id"].get<std::string>());
    QString where = QStringLiteral("parent = '' AND activity_id IN (%1)").arg(marks(binds.size()));
    if (!options.kinds.isEmpty()) {
        where += QStringLiteral(" AND kind IN (%1)").arg(marks(options.kinds.size()));
        for (const QString &kind : options.kinds)
            binds << kind;
    }
    const std::vector<Row> rows = select(where + QStringLiteral(" ORDER BY seq DESC"), binds);

    struct PerActivity {
        QMap<QString, int> counts;
        QMap<QString, QList<int>> latest, own;  // indexes into `rows`
    };
    QHash<QString, PerActivity> per;
    std::vector<Row> shown;
    QHash<int, int> shownIndex;  // rows index -> shown index
    // Records each row index once, so a reaction that is both recent and own is presented a single
    // time. present then runs once, on the shown rows only.
    auto show = [&](int index) {
        if (!shownIndex.contains(index)) {
            shownIndex.insert(index, static_cast<int>(shown.size()));
            shown.push_back(rows[index]);
        }
    };
    // Example with recentLimit 2: activity A has likes with seq 9, 7 and 5, and 5 is mine. The
    // result is count like=3, latest like=[9,7], own like=[5], and shown holds all three.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        PerActivity &p = per[rows[i].activityId];
        const int n = ++p.counts[rows[i].kind];
        if (options.recent && n <= options.recentLimit) {
            p.latest[rows[i].kind] << i;
            show(i);
        }
        if (options.own && rows[i].userId == options.me) {
            p.own[rows[i].kind] << i;
            show(i);
        }
    }
    const std::vector<Json> presented = present(shown, options.me, options.ownChildren);
    auto lists = [&](const QMap<QString, QList<int>> &byKind) {
        Json out = Json::object();
        for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
            Json &list = out[it.key().toStdString()] = Json::array();
            for (int index : it.value())
                list.push_back(presented[shownIndex.value(index)]);
        }
        return out;
    };
    for (Json &activity : activities) {
        const QString id = QString::fromStdString(activity["id"].get<std::string>());
        const PerActivity p = per.value(id);
        if (options.recent) {
            activity["latest_reactions"] = lists(p.latest);
            Json extra = Json::object();
            for (auto it = p.latest.cbegin(); it != p.latest.cend(); ++it) {
                std::string next;
                // A next link appears only when a kind has more reactions than were listed. Its
                // cursor is the oldest listed reaction, which is last because rows are descending.
                // In the example, the link ends /A/like/?id_lt=<id of seq 7>&limit=2. Kinds that
                // are fully listed get "" instead.
                if (p.counts.value(it.key()) > it.value().size())
                    next = QStringLiteral("/api/v1.0/reaction/activity_id/%1/%2/?id_lt=%3&limit=%4")
                               .arg(id, it.key(), rows[it.value().last()].id).arg(options.recentLimit).toStdString();
                extra[it.key().toStdString()] = Json{{"next", next}};
            }
            activity["latest_reactions_extra"] = extra;
        }
        if (options.own)
            activity["own_reactions"] = lists(p.own);
        if (options.counts) {
            Json counts = Json::object();
            for (auto it = p.counts.cbegin(); it != p.counts.cend(); ++it)
                counts[it.key().toStdString()] = it.value();
            activity["reaction_counts"] = counts;
        }
    }
}

// Both timestamps start equal. COALESCE stores '' when the parent binds as NULL. The new row is
// read back and presented with no own children, so the caller gets the same shape as a read.
Json Reactions::insert(const QString &id, const QString &userId, const QString &activityId, const QString &parent,
                       const QString &kind, const Json &data, const Json &targetFeeds) {
    const QString now = isoNow();
    m_ctx.db.exec(QStringLiteral("INSERT INTO feed_reactions(id, kind, activity_id, user_id, parent, data, target_feeds, "
                                 "created_at, updated_at) VALUES(?, ?, ?, ?, COALESCE(?, ''), ?, ?, ?, ?)"),
                  {id, kind, activityId, userId, parent, QString::fromStdString(data.dump()),
                   QString::fromStdString(targetFeeds.dump()), now, now});
    return present(select(QStringLiteral("id = ?"), {id}), userId, false).front();
}

Json Reactions::add(const QString &userId, const QString &activityId, const QString &kind, const Json &data) {
    // Creates a top-level reaction with a fresh id and no target feeds.
    return insert(newUuid(), userId, activityId, QString(), kind, data, Json::array());
}

// The stored user is always the caller. A body user_id is only checked against the caller. When a
// parent is given it overrides activity_id, so a child always lands on its parent's activity. An
// unknown activity gets a 400 with code 13 rather than a 404. A custom id must pass the
// validUserId character rule and must not already exist, otherwise the answer is 409.
Answer Reactions::addHandler(const Call &call) {
    const Json body = call.jsonBody();
    const QString kind = optionalText(body, "kind");
    if (kind.isEmpty())
        throw FeedsError::input(QStringLiteral("kind is required"));
    const QString userId = optionalText(body, "user_id");
    if (!userId.isEmpty() && userId != call.caller.userId)
        throw FeedsError::notAllowed(QStringLiteral("a user token can only add its own reactions"));
    const QString parent = optionalText(body, "parent");
    QString activityId = optionalText(body, "activity_id");
    if (!parent.isEmpty()) {
        const auto parentRows = select(QStringLiteral("id = ?"), {parent});
        if (parentRows.empty())
            throw FeedsError::notFound(QStringLiteral("reaction %1 does not exist").arg(parent));
        activityId = parentRows.front().activityId;
    } else if (activityId.isEmpty()) {
        throw FeedsError::input(QStringLiteral("activity_id or parent is required"));
    } else if (!m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM feed_activities WHERE id = ?"), {activityId})) {
        throw FeedsError{400, 13, "DoesNotExistException", QStringLiteral("activity %1 does not exist").arg(activityId)};
    }
    QString id = optionalText(body, "id");
    if (id.isEmpty())
        id = newUuid();
    else if (!validUserId(id))
        throw FeedsError::input(QStringLiteral("id may only hold letters, digits, '_' and '-'"));
    else if (!select(QStringLiteral("id = ?"), {id}).empty())
        throw FeedsError::conflict(QStringLiteral("reaction %1 already exists").arg(id));
    return {201, insert(id, call.caller.userId, activityId, parent, kind, objectField(body, "data"), feedList(body))};
}

// Capture 0 is the reaction id. It yields 404 when the reaction is absent and not-allowed when
// another user owns it.
Reactions::Row Reactions::ownReaction(const Call &call) {
    auto rows = select(QStringLiteral("id = ?"), {call.capture(0)});
    if (rows.empty())
        throw FeedsError::notFound(QStringLiteral("reaction %1 does not exist").arg(call.capture(0)));
    if (rows.front().userId != call.caller.userId)
        throw FeedsError::notAllowed(QStringLiteral("a user token can only change its own reactions"));
    return rows.front();
}

Answer Reactions::updateHandler(const Call &call) {
    const Row row = ownReaction(call);
    const Json body = call.jsonBody();
    // data is replaced wholesale, and an omitted data becomes {}. target_feeds stays unchanged
    // unless the key is present; a present null becomes [].
    const Json data = objectField(body, "data");
    const Json targets = body.contains("target_feeds") ? feedList(body) : row.targetFeeds;
    m_ctx.db.exec(QStringLiteral("UPDATE feed_reactions SET data = ?, target_feeds = ?, updated_at = ? WHERE id = ?"),
                  {QString::fromStdString(data.dump()), QString::fromStdString(targets.dump()), isoNow(), row.id});
    return {201, present(select(QStringLiteral("id = ?"), {row.id}), call.caller.userId, false).front()};
}

Answer Reactions::removeHandler(const Call &call) {
    const Row row = ownReaction(call);
    // Removes the reaction together with the rows whose parent is its id.
    m_ctx.db.exec(QStringLiteral("DELETE FROM feed_reactions WHERE id = ? OR parent = ?"), {row.id, row.id});
    return {200, Json::object()};
}

Answer Reactions::getHandler(const Call &call) {
    auto rows = select(QStringLiteral("id = ?"), {call.capture(0)});
    if (rows.empty())
        throw FeedsError::notFound(QStringLiteral("reaction %1 does not exist").arg(call.capture(0)));
    return {200, present(rows, call.caller.userId, true).front()};
}

// Captures are the field (one of the three route alternatives, so safe to splice as a column), its
// value and an optional kind, which the kind query can also supply. reaction_id lists children by
// parent; the other fields list only top-level reactions. Each id_* cursor compares seq with that
// reaction's seq. An unknown id compares against -1, so id_lt matches nothing and id_gt matches
// everything.
Answer Reactions::listHandler(const Call &call) {
    const QString field = call.capture(0);
    const QString value = call.capture(1);
    QString kind = call.capture(2);
    if (kind.isEmpty())
        kind = call.request.queryValue(QStringLiteral("kind"));
    const int limit = call.intQuery(QStringLiteral("limit"), 10, 1, 100);
    const QString column = field == QLatin1String("reaction_id") ? QStringLiteral("parent") : field;
    QString where = column + QStringLiteral(" = ?");
    QVariantList binds{value};
    if (field != QLatin1String("reaction_id"))
        where += QStringLiteral(" AND parent = ''");
    if (!kind.isEmpty()) {
        where += QStringLiteral(" AND kind = ?");
        binds << kind;
    }
    static const std::pair<const char *, const char *> cursors[] = {
        {"id_lt", "<"}, {"id_lte", "<="}, {"id_gt", ">"}, {"id_gte", ">="}};
    for (const auto &[key, op] : cursors) {
        const QString cursor = call.request.queryValue(QLatin1String(key));
        if (cursor.isEmpty())
            continue;
        where += QStringLiteral(" AND seq %1 COALESCE((SELECT seq FROM feed_reactions WHERE id = ?), -1)").arg(QLatin1String(op));
        binds << cursor;
    }
    // One extra row reveals another page. With limit 10, it fetches 11 rows; if 11 come back, the
    // last is dropped and next gets id_lt set to the tenth row's id.
    binds << limit + 1;
    std::vector<Row> rows = select(where + QStringLiteral(" ORDER BY seq DESC LIMIT ?"), binds);
    std::string next;
    if (static_cast<int>(rows.size()) > limit) {
        rows.pop_back();
        next = QStringLiteral("/api/v1.0/reaction/%1/%2/%3?id_lt=%4&limit=%5")
                   .arg(field, value, kind.isEmpty() ? QString() : kind + QLatin1Char('/'), rows.back().id)
                   .arg(limit).toStdString();
    }
    Json results = Json::array();
    for (Json &j : present(rows, call.caller.userId, call.boolQuery(QStringLiteral("with_own_children"))))
        results.push_back(std::move(j));
    return {200, Json{{"results", std::move(results)}, {"next", next}}};
}

}  // namespace dev::feeds
