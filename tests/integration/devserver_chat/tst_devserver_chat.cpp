// The devserver's chat service from the outside, over REST: the demo data the program
// relies on (media for the galleries and previews among it), chat users kept in step with the account server, and data that survives a
// restart (uploaded files included, though the port changes).

#include "chat_wire.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Collects the user_id of each entry under "members" and sorts them, so a channel's membership can
// be compared with an expected list whatever order the server returns it in.
QStringList memberIds(const Json &state) {
    QStringList ids;
    for (const Json &m : state["members"])
        ids << QString::fromStdString(m["user_id"].get<std::string>());
    ids.sort();
    return ids;
}

// Sends the filter as the JSON "payload" query parameter of GET /users, wrapped as
// {"filter_conditions": filter}; a reply without a "users" key gives an empty array, so size
// checks fail instead of throwing.
Json queryUsers(DevServerFixture &server, const ChatUser &user, const Json &filter) {
    const HttpResult result = chat(server, user, "GET", QStringLiteral("/users"), nullptr,
                                   {{QStringLiteral("payload"), QString::fromStdString(Json{{"filter_conditions", filter}}.dump())}});
    return result.json().value("users", Json::array());
}

}  // namespace

// Each slot starts its own DevServerFixture, so no test sees another's messages, users or uploads;
// only survivesRestart passes arguments to a fixture.
class TestDevServerChat : public QObject {
    Q_OBJECT
private slots:
    void demoData();
    void moderationDemo();
    void demoMedia();
    void usersFollowTheAccountServer();
    void survivesRestart();
    void bigGroup();
};

// Checks the seeded demo as a member sees it: the assistant and staff lookups, the member's own
// service channel, the public listing, a folded group, and the general channel's threads, pins and
// served images.
void TestDevServerChat::demoData() {
    DevServerFixture server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const ChatUser alice = chatUser(server, QStringLiteral("alice"));
    const ChatUser support = chatUser(server, QStringLiteral("support"));
    const ChatUser assistant = chatUser(server, QStringLiteral("assistant"));
    // The assistant's id is fixed, and the lookup below filters by that same literal id.
    QCOMPARE(assistant.id, QStringLiteral("10000747"));

    // The help assistant carries its configured name; staff are found by role.
    const Json helper = queryUsers(server, alice, {{"id", {{"$eq", "10000747"}}}});
    QCOMPARE(QString::fromStdString(helper[0]["name"].get<std::string>()), QStringLiteral("Tarnel小助手"));
    // Exactly two users match the role filter, the same count as the staff ids expected beside the
    // member in the service channel below.
    QCOMPARE(queryUsers(server, alice, {{"role", {{"$eq", "customer_service"}}}}).size(), size_t(2));

    // The member's customer-service channel holds the member and every customer_service user.
    const Json service = channelState(server, alice, QStringLiteral("messaging:customer_service-") + alice.id);
    QVERIFY(service.is_object());
    // Sorted the same way as memberIds' result, so QCOMPARE checks the exact set.
    QStringList expected{alice.id, support.id, assistant.id};
    expected.sort();
    QCOMPARE(memberIds(service), expected);

    // Public channels: one with a description, one with a join link, listed to non-members.
    const HttpResult publicList = chat(server, alice, "POST", QStringLiteral("/channels"),
                                       Json{{"filter_conditions", {{"public", {{"$eq", true}}}}}, {"limit", 30}});
    // Both flags are OR-ed over every listed channel, since the description and the join link may
    // sit on different channels.
    bool description = false, joinLink = false;
    const Json listed = publicList.json();
    for (const Json &state : listed["channels"]) {
        description |= state["channel"].contains("description");
        joinLink |= state["channel"].value("joinLink", std::string()).rfind("https://", 0) == 0;
    }
    // On failure the raw response body is printed.
    QVERIFY2(description && joinLink, publicList.body.constData());

    // A group big enough to fold its member list, some members without an account.
    const Json garden = channelState(server, alice, QStringLiteral("messaging:garden-allotment"));
    // Twelve members are expected; the seven users matching the email autocomplete are counted
    // separately, without checking that they are among those twelve.
    QCOMPARE(garden["members"].size(), size_t(12));
    QCOMPARE(queryUsers(server, alice, {{"email", {{"$autocomplete", "neighbours.korvi.test"}}}}).size(), size_t(7));

    // The general channel has threads, pins and image attachments that are served back.
    const Json general = channelState(server, alice, QStringLiteral("messaging:general"));
    QVERIFY(!general["pinned_messages"].empty());
    QString imageUrl;
    int threads = 0;
    for (const Json &m : general["messages"]) {
        // The comparison yields a bool that adds 0 or 1, counting messages with at least one
        // reply.
        threads += m.value("reply_count", 0) > 0;
        for (const Json &a : m["attachments"])
            if (a.value("type", std::string()) == "image")
                imageUrl = QString::fromStdString(a["image_url"].get<std::string>());
    }
    QVERIFY(threads > 0);
    // The URL must sit under this server's /cdn/ path, so the image is served by the devserver
    // itself.
    QVERIFY(imageUrl.startsWith(server.baseUrl() + QStringLiteral("/cdn/")));
    // server.get takes a path, so the base URL prefix is cut off by its length.
    const HttpResult image = server.get(imageUrl.mid(server.baseUrl().size()));
    QCOMPARE(image.status, 200);
    // The body must decode as an image, not merely answer 200.
    QVERIFY(!QImage::fromData(image.body).isNull());
}

// What moderators deal with in the demo: shadowed messages, shadow-banned and banned
// members, a channel moderator who is no staff member, a frozen channel.
void TestDevServerChat::moderationDemo() {
    DevServerFixture server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const ChatUser admin = chatUser(server, QStringLiteral("admin"));
    const ChatUser bob = chatUser(server, QStringLiteral("bob"));
    const ChatUser carol = chatUser(server, QStringLiteral("carol"));
    const ChatUser dave = chatUser(server, QStringLiteral("dave"));
    const Json forum = channelState(server, admin, QStringLiteral("messaging:open-forum"));
    QVERIFY(forum.is_object());
    QCOMPARE(forum["channel"]["session_permission"], Json("shadowed"));
    // Each counter adds a 0/1 comparison per message; the totals below expect one message of each
    // kind, except two for fe_shadowed.
    int feShadowed = 0, shadowed = 0, deleted = 0, edited = 0, quoted = 0, glued = 0;
    for (const Json &m : forum["messages"]) {
        // Only fe_shadowed messages that still carry rawText count; a flagged message without
        // rawText adds nothing.
        feShadowed += m.value("fe_shadowed", false) && m.contains("rawText");
        shadowed += m.value("shadowed", false);
        deleted += m.value("type", std::string()) == "deleted";
        // A message_text_updated_at that is present but null does not count as edited.
        edited += m.contains("message_text_updated_at") && !m["message_text_updated_at"].is_null();
        quoted += m.contains("quoted_message") && m["quoted_message"].is_object();
        // Matches text where a word runs straight into a link with no space between them.
        glued += m.value("text", std::string()).find("Schedule:https://") != std::string::npos;
    }
    QCOMPARE(feShadowed, 2);
    QCOMPARE(shadowed, 1);
    QCOMPARE(deleted, 1);
    QCOMPARE(edited, 1);
    QCOMPARE(quoted, 1);
    QCOMPARE(glued, 1);
    // Members are keyed by user_id so each user's moderation flags can be looked up directly.
    QHash<QString, Json> members;
    for (const Json &m : forum["members"])
        members.insert(QString::fromStdString(m["user_id"].get<std::string>()), m);
    QCOMPARE(members[carol.id].value("shadow_banned", false), true);
    QCOMPARE(members[dave.id].value("banned", false), true);
    // bob moderates this channel while his own role, checked next, stays "user".
    QCOMPARE(members[bob.id]["channel_role"], Json("channel_moderator"));
    QCOMPARE(members[bob.id]["user"]["role"], Json("user"));

    const Json archive = channelState(server, admin, QStringLiteral("messaging:archive-2023"));
    QCOMPARE(archive["channel"]["frozen"], Json(true));
}

// What the galleries and previews show: videos and PDFs served back as such, messages
// with several pictures, many pins, a thread under a deleted message, and a channel
// with no media, files or pins.
void TestDevServerChat::demoMedia() {
    DevServerFixture server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const ChatUser alice = chatUser(server, QStringLiteral("alice"));
    // Lists every channel alice belongs to; message_limit 300 asks for enough history per channel
    // that the media, pins and deleted thread parent come back in this one reply.
    const HttpResult listed = chat(server, alice, "POST", QStringLiteral("/channels"),
                                   Json{{"filter_conditions", {{"members", {{"$in", Json::array({alice.id.toStdString()})}}}}},
                                        {"limit", 30}, {"message_limit", 300}});
    QCOMPARE(listed.status, 201);
    QHash<QString, Json> byName;
    const Json channels = listed.json()["channels"];
    for (const Json &state : channels)
        byName.insert(QString::fromStdString(state["channel"].value("name", std::string())), state);

    QVERIFY(byName.contains(QStringLiteral("Korvi General")) && byName.contains(QStringLiteral("Book Club")));
    const Json general = byName.value(QStringLiteral("Korvi General"));
    QString videoUrl, pdfUrl;
    int severalPictures = 0;
    for (const Json &m : general["messages"]) {
        int pictures = 0;
        for (const Json &a : m["attachments"]) {
            const std::string type = a.value("type", std::string());
            // Image attachments carrying og_scrape_url are left out of the picture count.
            pictures += type == "image" && !a.contains("og_scrape_url");
            if (type == "video")
                videoUrl = QString::fromStdString(a["asset_url"].get<std::string>());
            if (a.value("mime_type", std::string()) == "application/pdf")
                pdfUrl = QString::fromStdString(a["asset_url"].get<std::string>());
        }
        // A message with two or more counted pictures adds one; exactly one such message is
        // expected.
        severalPictures += pictures >= 2;
    }
    QCOMPARE(severalPictures, 1);
    QVERIFY(general["pinned_messages"].size() >= 8);
    QVERIFY(videoUrl.startsWith(server.baseUrl()) && pdfUrl.startsWith(server.baseUrl()));
    const HttpResult video = server.get(videoUrl.mid(server.baseUrl().size()));
    // An AVI file starts with "RIFF", then a 4-byte size, then "AVI " at offset 8; the next line
    // checks that the served content type matches.
    QVERIFY(video.body.startsWith("RIFF") && video.body.mid(8, 4) == "AVI ");
    QCOMPARE(video.headers.value("content-type"), QByteArray("video/x-msvideo"));
    // "%PDF-" is the signature every PDF file begins with.
    QVERIFY(server.get(pdfUrl.mid(server.baseUrl().size())).body.startsWith("%PDF-"));

    const Json books = byName.value(QStringLiteral("Book Club"));
    int deletedParents = 0;
    for (const Json &m : books["messages"])
        deletedParents += m.value("type", std::string()) == "deleted" && m.value("reply_count", 0) > 0;
    QCOMPARE(deletedParents, 1);

    // This channel has messages but no attachments or pins, the empty case for the galleries.
    const Json introductions = channelState(server, alice, QStringLiteral("messaging:introductions"));
    QVERIFY(!introductions["messages"].empty());
    for (const Json &m : introductions["messages"])
        QVERIFY(m["attachments"].empty());
    QVERIFY(introductions["pinned_messages"].empty());
}

void TestDevServerChat::usersFollowTheAccountServer() {
    DevServerFixture server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    // The account is registered on the account server; the chat user is derived from that record,
    // not created through chat.
    const Json record = registerAccount(server, QStringLiteral("frank"), QStringLiteral("+12135550999"));
    QVERIFY(record.is_object());
    const ChatUser frank = chatUserOf(record);
    // This filter compares id by plain value instead of through an $eq operator.
    Json found = queryUsers(server, frank, {{"id", frank.id.toStdString()}});
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found[0]["name"], Json("frank"));
    QCOMPARE(found[0]["email"], Json("frank@example.org"));
    QCOMPARE(found[0]["role"], Json("user"));

    const Json update{{"token", record["token"]}, {"username", "franky"}};
    // Renames the account with the record's token; the next query shows the chat user's name
    // following it.
    QCOMPARE(server.send("POST", QStringLiteral("/api/v1/user/update"), QByteArray::fromStdString(update.dump())).status, 200);
    found = queryUsers(server, frank, {{"id", frank.id.toStdString()}});
    QCOMPARE(found[0]["name"], Json("franky"));

    // Deleted from chat (test endpoint), the user's token no longer works there.
    QCOMPARE(server.send("DELETE", QStringLiteral("/_test/chat/users/") + frank.id, {}).status, 200);
    const HttpResult refused = chat(server, frank, "GET", QStringLiteral("/devices"));
    QCOMPARE(refused.status, 404);
    QCOMPARE(refused.json()["code"], Json(16));
}

void TestDevServerChat::survivesRestart() {
    // The temporary directory holds the database file and is removed when the test ends.
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("devserver.sqlite"));
    // The first server seeds the demo into the file named by --data.
    DevServerFixture first({QStringLiteral("--seed"), QStringLiteral("demo"), QStringLiteral("--data"), data});
    QString error;
    QVERIFY2(first.start(&error), qPrintable(error));
    const ChatUser bob = chatUser(first, QStringLiteral("bob"));
    // The message carries a fixed id so it can be read back by id, and an extra "colour" field to
    // check that custom fields are stored too.
    const HttpResult sent = chat(first, bob, "POST", QStringLiteral("/channels/messaging/general/message"),
                                 Json{{"message", {{"id", "kept-1"}, {"text", "still here"}, {"colour", "teal"}}}});
    QCOMPARE(sent.status, 201);
    // Captured before stop, while the first server's base URL, port included, is still known.
    const QByteArray oldBase = first.baseUrl().toUtf8();
    first.stop();

    // The second server gets no --seed, so kept-1 and the demo channel can only come from the
    // file.
    DevServerFixture second({QStringLiteral("--data"), data});
    QVERIFY2(second.start(&error), qPrintable(error));
    const HttpResult read = chat(second, bob, "GET", QStringLiteral("/messages/kept-1"));
    QCOMPARE(read.status, 200);
    const Json message = read.json()["message"];
    QCOMPARE(message["text"], Json("still here"));
    QCOMPARE(message["colour"], Json("teal"));
    QCOMPARE(message["channel"]["name"], Json("Korvi General"));

    // Attachment addresses follow the server to its new port.
    const Json general = channelState(second, bob, QStringLiteral("messaging:general"));
    QByteArray dump = QByteArray::fromStdString(general["messages"].dump());
    QVERIFY(dump.contains(second.baseUrl().toUtf8() + "/cdn/"));
    // If the new port happens to equal the old one this passes outright; otherwise no message may
    // still point at the old base's /cdn/.
    QVERIFY(oldBase == second.baseUrl().toUtf8() || !dump.contains(oldBase + "/cdn/"));
}

QTEST_MAIN(TestDevServerChat)
#include "tst_devserver_chat.moc"

// A group of 5,000 seeded at once: its members page by offset, and a user search that
// leaves every member out (an 80 KB request line) is answered.
void TestDevServerChat::bigGroup() {
    DevServerFixture server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const ChatUser alice = chatUser(server, QStringLiteral("alice"));
    // The test endpoint seeds 5000 generated users into one group owned by alice and returns their
    // ids and the channel cid.
    const HttpResult seeded = server.send("POST", QStringLiteral("/_test/chat/seed_group"),
                                          QByteArray::fromStdString(Json{{"owner_id", alice.id.toStdString()},
                                                                         {"count", 5000}, {"prefix", "big"}}.dump()));
    QCOMPARE(seeded.status, 200);
    const Json ids = seeded.json()["user_ids"];
    QCOMPARE(ids.size(), size_t(5000));
    QCOMPARE(seeded.json()["cid"], Json("messaging:big"));

    // Fetches one page of up to 100 members at the given offset, sent as a JSON payload query
    // parameter; a reply without "members" gives an empty array.
    const auto membersAt = [&](int offset) {
        const Json payload = {{"type", "messaging"}, {"id", "big"}, {"filter_conditions", Json::object()},
                              {"sort", Json::array()}, {"limit", 100}, {"offset", offset}};
        return chat(server, alice, "GET", QStringLiteral("/members"), nullptr,
                    {{QStringLiteral("payload"), QString::fromStdString(payload.dump())}})
            .json()
            .value("members", Json::array());
    };
    QCOMPARE(membersAt(0).size(), size_t(100));
    const Json last = membersAt(4950);
    // 5000 seeded members plus the owner make 5001, so the page at offset 4950 holds the last 51.
    QCOMPARE(last.size(), size_t(51));  // the owner joined first
    // The page ends with the last generated user, so seeded members come back in creation order
    // after the owner.
    QCOMPARE(last.back()["user_id"], Json("big-4999"));
    QCOMPARE(last.back()["user"]["name"], Json("Jun Quinn 4999"));
    QVERIFY(last.back()["user"].contains("email"));

    // Every seeded id plus alice's own is excluded; encoding all 5001 ids into the payload is what
    // makes the request line so long.
    Json notMembers = ids;
    notMembers.push_back(alice.id.toStdString());
    const HttpResult others = chat(server, alice, "GET", QStringLiteral("/users"), nullptr,
                                   {{QStringLiteral("payload"),
                                     QString::fromStdString(Json{{"filter_conditions", {{"id", {{"$nin", notMembers}}}}},
                                                                 {"limit", 30}}.dump())}});
    QCOMPARE(others.status, 200);
    const Json users = others.json()["users"];
    // At least one user must remain once the group and its owner are excluded.
    QVERIFY(!users.empty());
    for (const Json &u : users) {
        const std::string id = u["id"].get<std::string>();
        // A returned id must neither start with "big-" nor be alice's; the id is printed on
        // failure.
        QVERIFY2(id.rfind("big-", 0) != 0 && id != alice.id.toStdString(), id.c_str());
    }
}
