// The devserver's chat service from the outside, over REST: the demo data the program
// relies on, chat users kept in step with the account server, and data that survives a
// restart (uploaded files included, though the port changes).

#include "devserver_fixture.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using Json = nlohmann::ordered_json;

namespace {

struct ChatUser {
    QString id;
    QByteArray token;
};

ChatUser chatUser(DevServerFixture &server, const QString &username) {
    const Json record = server.login(username);
    return {QString::number(record.value("userId", 0LL)), QByteArray::fromStdString(record.value("cT", std::string()))};
}

// A chat REST call with the user's token; `query` adds parameters such as "payload".
HttpResult chat(DevServerFixture &server, const ChatUser &user, const QByteArray &method, const QString &path,
                const Json &body = nullptr, const QList<QPair<QString, QString>> &query = {}) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("api_key"), server.apiKey());
    for (const auto &[key, value] : query)
        params.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return server.send(method, path + QLatin1Char('?') + params.toString(QUrl::FullyEncoded),
                       body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), "application/json",
                       {{"Authorization", user.token}, {"stream-auth-type", "jwt"}});
}

Json channelState(DevServerFixture &server, const ChatUser &user, const QString &cid) {
    const HttpResult result = chat(server, user, "POST", QStringLiteral("/channels"),
                                   Json{{"filter_conditions", {{"cid", cid.toStdString()}}}, {"message_limit", 300}});
    const Json channels = result.json().value("channels", Json::array());
    return channels.empty() ? Json() : channels[0];
}

QStringList memberIds(const Json &state) {
    QStringList ids;
    for (const Json &m : state["members"])
        ids << QString::fromStdString(m["user_id"].get<std::string>());
    ids.sort();
    return ids;
}

Json queryUsers(DevServerFixture &server, const ChatUser &user, const Json &filter) {
    const HttpResult result = chat(server, user, "GET", QStringLiteral("/users"), nullptr,
                                   {{QStringLiteral("payload"), QString::fromStdString(Json{{"filter_conditions", filter}}.dump())}});
    return result.json().value("users", Json::array());
}

}  // namespace

class TestDevServerChat : public QObject {
    Q_OBJECT
private slots:
    void demoData();
    void moderationDemo();
    void filesServeByteRanges();
    void usersFollowTheAccountServer();
    void survivesRestart();
};

void TestDevServerChat::demoData() {
    DevServerFixture server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const ChatUser alice = chatUser(server, QStringLiteral("alice"));
    const ChatUser support = chatUser(server, QStringLiteral("support"));
    const ChatUser assistant = chatUser(server, QStringLiteral("assistant"));
    QCOMPARE(assistant.id, QStringLiteral("10000747"));

    // The help assistant carries its configured name; staff are found by role.
    const Json helper = queryUsers(server, alice, {{"id", {{"$eq", "10000747"}}}});
    QCOMPARE(QString::fromStdString(helper[0]["name"].get<std::string>()), QStringLiteral("Tarnel小助手"));
    QCOMPARE(queryUsers(server, alice, {{"role", {{"$eq", "customer_service"}}}}).size(), size_t(2));

    // The member's customer-service channel holds the member and every customer_service user.
    const Json service = channelState(server, alice, QStringLiteral("messaging:customer_service-") + alice.id);
    QVERIFY(service.is_object());
    QStringList expected{alice.id, support.id, assistant.id};
    expected.sort();
    QCOMPARE(memberIds(service), expected);

    // Public channels: one with a description, one with a join link, listed to non-members.
    const HttpResult publicList = chat(server, alice, "POST", QStringLiteral("/channels"),
                                       Json{{"filter_conditions", {{"public", {{"$eq", true}}}}}, {"limit", 30}});
    bool description = false, joinLink = false;
    const Json listed = publicList.json();
    for (const Json &state : listed["channels"]) {
        description |= state["channel"].contains("description");
        joinLink |= state["channel"].value("joinLink", std::string()).rfind("https://", 0) == 0;
    }
    QVERIFY2(description && joinLink, publicList.body.constData());

    // The general channel has threads, pins and image attachments that are served back.
    const Json general = channelState(server, alice, QStringLiteral("messaging:general"));
    QVERIFY(!general["pinned_messages"].empty());
    QString imageUrl;
    int threads = 0;
    for (const Json &m : general["messages"]) {
        threads += m.value("reply_count", 0) > 0;
        for (const Json &a : m["attachments"])
            if (a.value("type", std::string()) == "image")
                imageUrl = QString::fromStdString(a["image_url"].get<std::string>());
    }
    QVERIFY(threads > 0);
    QVERIFY(imageUrl.startsWith(server.baseUrl() + QStringLiteral("/cdn/")));
    const HttpResult image = server.get(imageUrl.mid(server.baseUrl().size()));
    QCOMPARE(image.status, 200);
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
    int feShadowed = 0, shadowed = 0, deleted = 0, edited = 0, quoted = 0, glued = 0;
    for (const Json &m : forum["messages"]) {
        feShadowed += m.value("fe_shadowed", false) && m.contains("rawText");
        shadowed += m.value("shadowed", false);
        deleted += m.value("type", std::string()) == "deleted";
        edited += m.contains("message_text_updated_at") && !m["message_text_updated_at"].is_null();
        quoted += m.contains("quoted_message") && m["quoted_message"].is_object();
        glued += m.value("text", std::string()).find("Schedule:https://") != std::string::npos;
    }
    QCOMPARE(feShadowed, 2);
    QCOMPARE(shadowed, 1);
    QCOMPARE(deleted, 1);
    QCOMPARE(edited, 1);
    QCOMPARE(quoted, 1);
    QCOMPARE(glued, 1);
    QHash<QString, Json> members;
    for (const Json &m : forum["members"])
        members.insert(QString::fromStdString(m["user_id"].get<std::string>()), m);
    QCOMPARE(members[carol.id].value("shadow_banned", false), true);
    QCOMPARE(members[dave.id].value("banned", false), true);
    QCOMPARE(members[bob.id]["channel_role"], Json("channel_moderator"));
    QCOMPARE(members[bob.id]["user"]["role"], Json("user"));

    const Json archive = channelState(server, admin, QStringLiteral("messaging:archive-2023"));
    QCOMPARE(archive["channel"]["frozen"], Json(true));
}

// The CDN answers byte ranges (206), so that a player can seek; a range past the end is
// refused (416).
void TestDevServerChat::filesServeByteRanges() {
    DevServerFixture server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const ChatUser alice = chatUser(server, QStringLiteral("alice"));
    const HttpResult made = chat(server, alice, "POST", QStringLiteral("/channels/messaging/ranges/query"),
                                 Json{{"data", {{"members", Json::array({alice.id.toStdString()})}}}});
    QCOMPARE(made.status / 100, 2);
    const Json seeded = server.send("POST", QStringLiteral("/_test/chat/seed_messages"),
                                    QByteArray::fromStdString(Json{{"cid", "messaging:ranges"}, {"count", 16}}.dump()))
                            .json();
    QCOMPARE(seeded["ids"].size(), size_t(16));
    const Json state = channelState(server, alice, QStringLiteral("messaging:ranges"));
    QString voiceUrl;
    for (const Json &m : state["messages"])
        for (const Json &a : m["attachments"])
            if (a.value("type", std::string()) == "voicenote")
                voiceUrl = QString::fromStdString(a["asset_url"].get<std::string>());
    QVERIFY(voiceUrl.startsWith(server.baseUrl()));
    const QString path = voiceUrl.mid(server.baseUrl().size());
    const HttpResult whole = server.get(path);
    QCOMPARE(whole.status, 200);
    QVERIFY(whole.body.startsWith("RIFF"));

    struct Case {
        QByteArray range;
        int status;
        qint64 from, length;
    };
    const qint64 size = whole.body.size();
    for (const Case &c : {Case{"bytes=0-9", 206, 0, 10}, Case{"bytes=100-", 206, 100, size - 100},
                          Case{"bytes=-4", 206, size - 4, 4}, Case{"bytes=10-5", 416, 0, 0},
                          Case{"bytes=" + QByteArray::number(size) + "-", 416, 0, 0}, Case{"items=0-1", 200, 0, size}}) {
        const HttpResult part = server.get(path, {{"Range", c.range}});
        QCOMPARE(part.status, c.status);
        if (c.status != 416)
            QCOMPARE(part.body, whole.body.mid(c.from, c.length));
    }
}

void TestDevServerChat::usersFollowTheAccountServer() {
    DevServerFixture server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const HttpResult made = server.postForm(QStringLiteral("/api/v1/user/newkorvi"),
                                            {{QStringLiteral("username"), QStringLiteral("frank")},
                                             {QStringLiteral("email"), QStringLiteral("frank@example.org")},
                                             {QStringLiteral("phone"), QStringLiteral("+12135550999")},
                                             {QStringLiteral("password"), QStringLiteral("correct horse")},
                                             {QStringLiteral("firstname"), QStringLiteral("Frank")},
                                             {QStringLiteral("lastname"), QStringLiteral("Moreau")}});
    QVERIFY2(made.json().value("success", false), made.body.constData());
    const Json record = made.json()["user"];
    const ChatUser frank{QString::number(record["userId"].get<qint64>()), QByteArray::fromStdString(record["cT"].get<std::string>())};
    Json found = queryUsers(server, frank, {{"id", frank.id.toStdString()}});
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found[0]["name"], Json("frank"));
    QCOMPARE(found[0]["email"], Json("frank@example.org"));
    QCOMPARE(found[0]["role"], Json("user"));

    const Json update{{"token", record["token"]}, {"username", "franky"}};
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
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("devserver.sqlite"));
    DevServerFixture first({QStringLiteral("--seed"), QStringLiteral("demo"), QStringLiteral("--data"), data});
    QString error;
    QVERIFY2(first.start(&error), qPrintable(error));
    const ChatUser bob = chatUser(first, QStringLiteral("bob"));
    const HttpResult sent = chat(first, bob, "POST", QStringLiteral("/channels/messaging/general/message"),
                                 Json{{"message", {{"id", "kept-1"}, {"text", "still here"}, {"colour", "teal"}}}});
    QCOMPARE(sent.status, 201);
    const QByteArray oldBase = first.baseUrl().toUtf8();
    first.stop();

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
    QVERIFY(oldBase == second.baseUrl().toUtf8() || !dump.contains(oldBase + "/cdn/"));
}

QTEST_MAIN(TestDevServerChat)
#include "tst_devserver_chat.moc"
