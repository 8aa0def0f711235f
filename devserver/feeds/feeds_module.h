#pragma once
// The Stream activity-feed service (REST v1.0) under /api/v1.0/: users, flat feeds with
// follows and fan-out, enriched reads, reactions and image storage, in SQLite. Users'
// names come from the account server through the hub.

#include "context.h"

#include <QDateTime>

#include <memory>

namespace dev {

namespace feeds {
class Api;
class Users;
class Activities;
class Reactions;
class Reads;
class Images;
}  // namespace feeds

class FeedsModule : public Module {
public:
    explicit FeedsModule(Context &context);
    ~FeedsModule() override;

    // Staff timelines with posts, images, likes and one edit.
    void seedDemo(const QList<AccountInfo> &accounts) override;
    // The benchmark's timeline: the first staff member writes `activities` posts of one to
    // three pictures each, taken from kBenchPictures stored ones; the other accounts follow.
    void seedBench(const QList<AccountInfo> &accounts, int activities);
    static constexpr int kBenchPictures = 100;

private:
    HttpResponse testToken(const HttpRequest &request);
    // A drawn picture stored for `userId`, as an "attachments" item (its URL encoded).
    Json storedPicture(const QString &userId, int seed);
    // Adds a post to the author's timeline as the program writes it.
    Json addSeedPost(const AccountInfo &author, const QDateTime &when, const QString &text, const Json &attachments);

    Context &m_ctx;
    std::unique_ptr<feeds::Api> m_api;
    std::unique_ptr<feeds::Users> m_users;
    std::unique_ptr<feeds::Activities> m_activities;
    std::unique_ptr<feeds::Reactions> m_reactions;
    std::unique_ptr<feeds::Reads> m_reads;
    std::unique_ptr<feeds::Images> m_images;
    QList<QMetaObject::Connection> m_connections;
};

}  // namespace dev
