// Many conversations of one member at once, for benchmarks of the conversation lists:
// each with a short recent history, in the order the member's list shows them.

#include "chat_demo.h"
#include "chat_error.h"
#include "chat_input.h"
#include "util.h"

#include <QSize>

namespace dev::chat {

namespace {

const QStringList kTopics = {QStringLiteral("Garden"), QStringLiteral("Chess"),   QStringLiteral("Running"),
                             QStringLiteral("Cinema"), QStringLiteral("Cooking"), QStringLiteral("Travel"),
                             QStringLiteral("Jazz"),   QStringLiteral("Cycling"), QStringLiteral("Language")};

const QStringList kLines = {QStringLiteral("Does Thursday still work for everyone?"),
                            QStringLiteral("I've put the list in the shared notes."),
                            QStringLiteral("Thanks, see you there!"), QStringLiteral("Running a bit late, start without me."),
                            QStringLiteral("Great idea, count me in 👍")};

// Shows the custom "name", or the user id when it is empty.
QString nameOf(const UserRow &user) {
    const QString name = QString::fromStdString(user.custom.value("name", std::string()));
    return name.isEmpty() ? user.id : name;
}

}  // namespace

Json seedChannels(ChatService &service, const Json &body) {
    // The member and every other id must name existing users, or the lookup fails before anything
    // is written.
    const UserRow &me = service.users().requireUser(optText(body, "user_id"));
    const QStringList otherIds = body.contains("other_ids") ? idList(body["other_ids"], "other_ids") : QStringList();
    if (otherIds.isEmpty())
        throwInput(QStringLiteral("seed_channels needs \"other_ids\""));
    std::vector<const UserRow *> others;
    for (const QString &id : otherIds)
        others.push_back(&service.users().requireUser(id));
    const int count = boundedInt(body, "count", 100, 5000, "count");
    // Channel ids are "<prefix>-<n>", with "seeded" as the default prefix. getOrCreate is called
    // with the same id when a run repeats a prefix.
    const QString prefix = optText(body, "prefix").isEmpty() ? QStringLiteral("seeded") : optText(body, "prefix");
    const bool isPublic = optBool(body, "public").value_or(false);

    // The member list is the member first, then the others in the order given.
    Json members = Json::array({s(me.id)});
    for (const QString &id : otherIds)
        members.push_back(s(id));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString pictureUrl, fileUrl;
    Json cids = Json::array();
    for (int n = 0; n < count; ++n) {
        // n=10 gives "Chess 10", since 10 % 9 is 1.
        const QString name = QStringLiteral("%1 %2").arg(kTopics[n % kTopics.size()]).arg(n);
        const QString cid = service.channels().getOrCreate(me, QStringLiteral("messaging"), QStringLiteral("%1-%2").arg(prefix).arg(n),
                                                Json{{"name", s(name)}, {"members", members}, {"public", isPublic}});
        cids.push_back(s(cid));
        // Three messages, the last one n × 7 minutes ago.
        const QDateTime last = now.addSecs(-60 - qint64(n) * 7 * 60);
        for (int k = 0; k < 3; ++k) {
            // For even n, messages 0 and 2 come from the member and message 1 from another user.
            // For odd n, all three come from others. Others are picked by (n + k) modulo their
            // count.
            const UserRow &author = k == 1 || n % 2 ? *others[size_t(n + k) % others.size()] : me;
            Json request{{"text", s(kLines[(n + k) % kLines.size()])}};
            // On the third message, the tests run in order: mention, then picture, then file. So
            // n=31 gets the mention even though 31 % 7 == 3.
            if (k == 2 && n % 5 == 1) {
                request["text"] = s(QStringLiteral("@%1 could you have a look?").arg(nameOf(me)));
                request["mentioned_users"] = Json::array({s(me.id)});
            } else if (k == 2 && n % 7 == 3) {
                // The picture and the file are each stored once, under the first channel that
                // needs them. Later channels reuse the same address.
                if (pictureUrl.isEmpty())
                    pictureUrl = service.files().storeGenerated(cid, me.id, QStringLiteral("image"), QStringLiteral("seed.png"),
                                               drawDemoPicture(QStringLiteral("Seeded"), 2, QSize(480, 320)),
                                               QStringLiteral("image/png"));
                // The picture message has no text, while the file message keeps its line.
                request["text"] = "";
                request["attachments"] = Json::array({{{"type", "image"}, {"image_url", s(pictureUrl)},
                                                        {"thumb_url", s(pictureUrl)}, {"mime_type", "image/png"},
                                                        {"original_width", 480}, {"original_height", 320}}});
            } else if (k == 2 && n % 11 == 4) {
                if (fileUrl.isEmpty())
                    fileUrl = service.files().storeGenerated(cid, me.id, QStringLiteral("file"), QStringLiteral("notes.txt"),
                                            QByteArrayLiteral("Seeded notes\n"), QStringLiteral("text/plain"));
                request["attachments"] = Json::array({{{"type", "file"}, {"asset_url", s(fileUrl)},
                                                        {"title", "notes.txt"}, {"mime_type", "text/plain"}}});
            }
            // Each message is given its own creation time instead of the moment it is sent.
            service.messages().sendMessage(author, cid, request, false, isoTime(last.addSecs(-60 * (2 - k))));
        }
        // Every other member reads every channel. The member reads all but every third one (n=0,
        // 3, 6, …), which stay unread.
        for (const UserRow *other : others)
            service.channels().markRead(*other, cid, {}, {});
        if (n % 3 != 0)
            service.channels().markRead(me, cid, {}, {});
        // Every tenth channel (n=9, 19, …) is muted for the member with no expiration.
        if (n % 10 == 9)
            service.moderation().muteChannels(me, {cid}, std::nullopt);
    }
    return {{"cids", cids}};
}

}  // namespace dev::chat
