/*
 * Builds the feeds service from the "feeds" config section and wires its parts together. It
 * applies the SQLite schema, then creates the API router and the user, activity, reaction, read
 * and image parts in dependency order; each part registers its own routes. Hub signals for created
 * and updated accounts keep the users' cached names current, and the destructor drops those
 * connections. With test endpoints enabled, it also adds a token-minting route and the fault
 * routes.
 */
#include "feeds_module.h"

#include "config_reader.h"
#include "feeds_faults.h"
#include "feeds_images.h"
#include "feeds_reads.h"
#include "jwt.h"

namespace dev {

namespace {

// One migration step applied under the "feeds" key. Feed entries and reactions declare ON DELETE
// CASCADE on their activity. A reaction's parent is kept as an id string, with '' meaning a
// top-level reaction, so the schema itself ties child reactions to nothing.
const QStringList kSchema{QStringLiteral(R"(
    CREATE TABLE feed_accounts (user_id TEXT PRIMARY KEY, username TEXT NOT NULL);
    CREATE TABLE feed_users (
        id TEXT PRIMARY KEY,
        data TEXT NOT NULL,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL);
    CREATE TABLE feed_activities (
        seq INTEGER PRIMARY KEY,
        id TEXT NOT NULL UNIQUE,
        origin_feed TEXT NOT NULL,
        actor TEXT NOT NULL,
        verb TEXT NOT NULL,
        object TEXT NOT NULL,
        target TEXT NOT NULL DEFAULT '',
        foreign_id TEXT NOT NULL DEFAULT '',
        time TEXT NOT NULL,
        to_feeds TEXT NOT NULL DEFAULT '[]',
        extra TEXT NOT NULL DEFAULT '{}');
    CREATE INDEX feed_activities_foreign ON feed_activities(origin_feed, foreign_id, time);
    CREATE TABLE feed_entries (
        feed TEXT NOT NULL,
        activity_seq INTEGER NOT NULL REFERENCES feed_activities(seq) ON DELETE CASCADE,
        origin TEXT,
        time TEXT NOT NULL,
        PRIMARY KEY (feed, activity_seq));
    CREATE INDEX feed_entries_order ON feed_entries(feed, time DESC, activity_seq DESC);
    CREATE INDEX feed_entries_activity ON feed_entries(activity_seq);
    CREATE TABLE feed_follows (
        feed TEXT NOT NULL,
        target TEXT NOT NULL,
        created_at TEXT NOT NULL,
        seq INTEGER NOT NULL,
        PRIMARY KEY (feed, target));
    CREATE INDEX feed_follows_target ON feed_follows(target);
    CREATE TABLE feed_reactions (
        seq INTEGER PRIMARY KEY,
        id TEXT NOT NULL UNIQUE,
        kind TEXT NOT NULL,
        activity_id TEXT NOT NULL REFERENCES feed_activities(id) ON DELETE CASCADE,
        user_id TEXT NOT NULL,
        parent TEXT NOT NULL DEFAULT '',
        data TEXT NOT NULL DEFAULT '{}',
        target_feeds TEXT NOT NULL DEFAULT '[]',
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL);
    CREATE INDEX feed_reactions_activity ON feed_reactions(activity_id, parent, seq);
    CREATE INDEX feed_reactions_parent ON feed_reactions(parent, seq);
    CREATE TABLE feed_images (
        id TEXT PRIMARY KEY,
        name TEXT NOT NULL,
        content_type TEXT NOT NULL,
        data BLOB NOT NULL,
        user_id TEXT NOT NULL,
        created_at TEXT NOT NULL))")};

}  // namespace

FeedsModule::FeedsModule(Context &context) : m_ctx(context) {
    // These defaults hold unless the config overrides them. The lifetime is 14 × 24 × 3600 =
    // 1,209,600 seconds, which is two weeks.
    QString groups = QStringLiteral("timeline,user");
    qint64 urlLifetime = 14 * 24 * 3600;
    platform::ConfigReader reader(m_ctx.config.feeds, QStringLiteral("feeds"));
    reader.text("flat_feed_groups", groups);
    reader.integer("image_url_lifetime_seconds", urlLifetime);
    // Every error the reader gathered aborts construction, with the messages joined one per line.
    if (!reader.finish())
        throw std::runtime_error(reader.errors().join(QLatin1Char('\n')).toStdString());

    // The tables must exist before the parts are built, because their route handlers query them.
    m_ctx.db.migrate(QStringLiteral("feeds"), kSchema);
    // Api comes first because every part registers routes on it. Users must exist before Reactions
    // and Reads, which keep references to it. Reads is built last among the readers because it
    // takes the other three. Empty groups are skipped, so "timeline,,user" yields two groups.
    m_api = std::make_unique<feeds::Api>(m_ctx);
    m_users = std::make_unique<feeds::Users>(m_ctx, *m_api);
    m_activities = std::make_unique<feeds::Activities>(m_ctx, *m_api, groups.split(QLatin1Char(','), Qt::SkipEmptyParts));
    m_reactions = std::make_unique<feeds::Reactions>(m_ctx, *m_api, *m_users);
    m_reads = std::make_unique<feeds::Reads>(m_ctx, *m_api, *m_activities, *m_users, *m_reactions);
    m_images = std::make_unique<feeds::Images>(m_ctx, *m_api, urlLifetime);

    // The lambda captures this and its connection context is the hub, so it would outlive the
    // module; the destructor therefore disconnects both connections.
    auto remember = [this](const AccountInfo &account) { m_users->rememberAccount(account); };
    m_connections << QObject::connect(&m_ctx.hub, &Hub::accountCreated, &m_ctx.hub, remember)
                  << QObject::connect(&m_ctx.hub, &Hub::accountUpdated, &m_ctx.hub, remember);

    if (m_ctx.testEndpoints) {
        m_ctx.server.route("GET", QStringLiteral("/_test/feeds/token"), [this](const HttpRequest &r) { return testToken(r); });
        feeds::addFaultRoutes(m_ctx);
    }
}

FeedsModule::~FeedsModule() {
    for (const auto &connection : m_connections)
        QObject::disconnect(connection);
}

// Rejects a missing or invalid user_id with 400. Otherwise it signs claims with the context
// secret. For example, ?user_id=alice&resource=files signs {"user_id":"alice","resource":"files"};
// any other resource value is ignored.
HttpResponse FeedsModule::testToken(const HttpRequest &request) {
    const QString userId = request.queryValue(QStringLiteral("user_id"));
    if (!feeds::validUserId(userId))
        return HttpResponse::json(400, Json{{"error", "user_id is required"}});
    nlohmann::json claims{{"user_id", userId.toStdString()}};
    if (request.queryValue(QStringLiteral("resource")) == QLatin1String("files"))
        claims["resource"] = "files";
    return HttpResponse::json(200, Json{{"token", jwt::sign(claims, m_ctx.secret).toStdString()}});
}

}  // namespace dev
