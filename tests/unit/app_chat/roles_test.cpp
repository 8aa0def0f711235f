// Role tests, channel kinds and the message test, table by table.

#include "chat/session_permission.h"
#include "util/channel_kinds.h"
#include "util/channel_rights.h"
#include "util/get_as.h"
#include "util/message_tests.h"
#include "util/roles.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/wire/decoder.h"

#include <QTest>

using namespace chatkit;
using Json = nlohmann::ordered_json;

// Registers std::optional<QString> as a metatype, so it can serve as a QTest data column in
// customerUserIds_data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The assistant used by the support-name and helper tests. Its id and its name are the two ways a
// member is recognised as the assistant in helpers_data.
const HelpAssistant kAssistant{QStringLiteral("10000747"), QStringLiteral("Help Desk"), QString()};

// The name defaults to the id. An empty role leaves out the "role" key, so the decoder sees no
// role rather than an empty one.
Json user(const QString &id, const QString &role, const QString &name = {}) {
    Json u = {{"id", id.toStdString()}, {"name", (name.isEmpty() ? id : name).toStdString()}};
    if (!role.isEmpty())
        u["role"] = role.toStdString();
    return u;
}

// Loads a channel with these members into the client and returns its handle.
Channel *channelWith(ChatClient &client, const QString &id, const QList<Json> &members,
                     const QStringList &capabilities = {}) {
    // Each member entry repeats the user's id as user_id and gets the channel role channel_member.
    Json list = Json::array();
    for (const Json &m : members)
        list.push_back({{"user_id", m["id"]}, {"user", m}, {"channel_role", "channel_member"}});
    Json caps = Json::array();
    for (const QString &c : capabilities)
        caps.push_back(c.toStdString());
    // member_count is the size of the list, and own_capabilities carries the viewer's rights that
    // channelRights reads.
    const Json state = {{"channel",
                         {{"id", id.toStdString()},
                          {"type", "messaging"},
                          {"member_count", members.size()},
                          {"own_capabilities", caps}}},
                        {"messages", Json::array()},
                        {"members", list}};
    ClientContext &parts = clientContext(client);
    // The state is decoded from bytes as if it came from the wire and is then applied. The handle
    // is looked up by the type "messaging" and the given id.
    parts.channels.applyChannelState(parts.decoder.channelState(QByteArray::fromStdString(state.dump())), false);
    return client.channel(QStringLiteral("messaging"), id);
}

// Sends a health.check frame whose "me" object becomes the client's current user.
void connectAs(ChatClient &client, const Json &me) {
    const Json hc = {{"type", "health.check"}, {"connection_id", "c"}, {"me", me}};
    clientContext(client).events.handleFrame(QByteArray::fromStdString(hc.dump()));
}

}  // namespace

class RolesTest : public QObject {
    Q_OBJECT

private slots:
    // Staff are exactly "admin" and "customer_service", compared case-sensitively. isAdmin and
    // isAdminUser must agree, and both a null pointer and an empty optional read as not staff.
    void userRoles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("staff");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("customer service") << "customer_service" << true;
        QTest::newRow("user") << "user" << false;
        QTest::newRow("no role") << "" << false;
        QTest::newRow("guest") << "guest" << false;
        QTest::newRow("case matters") << "Admin" << false;
    }
    void userRoles() {
        QFETCH(QString, role);
        QFETCH(bool, staff);
        User u;
        u.id = QStringLiteral("u");
        u.role = role;
        QCOMPARE(isAdmin(u), staff);
        QCOMPARE(isAdminUser(&u), staff);
        QVERIFY(!isAdminUser(static_cast<const User *>(nullptr)));
        QVERIFY(!isAdminUser(std::optional<OwnUser>()));
    }

    // In these rows a member is admin when the channel role is owner or channel_moderator, or when
    // the user's role is neither "user" nor empty. For example, guest with channel_member gives
    // true.
    void memberRoles_data() {
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<QString>("userRole");
        QTest::addColumn<QString>("channelRole");
        QTest::addColumn<bool>("admin");
        QTest::newRow("user, owner") << true << "user" << "owner" << true;
        QTest::newRow("user, member") << true << "user" << "channel_member" << false;
        QTest::newRow("user, no channel role") << true << "user" << "" << false;
        QTest::newRow("admin, no channel role") << true << "admin" << "" << true;
        QTest::newRow("admin, member") << true << "admin" << "channel_member" << true;
        QTest::newRow("guest, member") << true << "guest" << "channel_member" << true;
        QTest::newRow("no role, owner") << true << "" << "owner" << true;
        QTest::newRow("no role, member") << true << "" << "channel_member" << false;
        QTest::newRow("no user, moderator") << false << "" << "channel_moderator" << true;
        QTest::newRow("no user, no channel role") << false << "" << "" << false;
    }
    void memberRoles() {
        QFETCH(bool, hasUser);
        QFETCH(QString, userRole);
        QFETCH(QString, channelRole);
        QFETCH(bool, admin);
        Member m;
        m.channelRole = channelRole;
        if (hasUser) {
            User u;
            u.id = QStringLiteral("m");
            u.role = userRole;
            // The member holds a shared pointer to a const User. Without hasUser it stays null,
            // and only the channel role decides.
            m.user = std::make_shared<const User>(u);
        }
        QCOMPARE(isAdmin(m), admin);
    }

    // Any id starting with customer_service is a customer-service channel. customerUserId is the
    // text between the first and second dash: "customer_service-42-x" gives "42", a trailing dash
    // gives "", and no dash gives no value.
    void customerUserIds_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("customerService");
        QTest::addColumn<std::optional<QString>>("customer");
        QTest::newRow("customer 42") << "customer_service-42" << true << std::optional<QString>("42");
        QTest::newRow("no dash") << "customer_service" << true << std::optional<QString>();
        QTest::newRow("more pieces") << "customer_service-42-x" << true << std::optional<QString>("42");
        QTest::newRow("other channel") << "general-42" << false << std::optional<QString>();
        QTest::newRow("empty customer") << "customer_service-" << true << std::optional<QString>("");
    }
    void customerUserIds() {
        QFETCH(QString, id);
        QFETCH(bool, customerService);
        QFETCH(std::optional<QString>, customer);
        // A channel handle is available without loading anything; only its id matters here.
        ChatClient client(QStringLiteral("k"));
        Channel *channel = client.channel(QStringLiteral("messaging"), id);
        QCOMPARE(isCustomerService(*channel), customerService);
        QCOMPARE(customerUserId(*channel), customer);
    }

    // On a customer-service channel a viewer with role user sees the assistant's name. Staff see
    // the customer member's name with a fixed suffix, and the assistant's name when every other
    // member is staff. A member with no role counts as a customer.
    void supportNames_data() {
        QTest::addColumn<QString>("viewerRole");
        QTest::addColumn<QStringList>("otherMembers");  // "id:role" of the members besides the viewer
        QTest::addColumn<QString>("expected");
        const QString assistant = kAssistant.name;
        QTest::newRow("member sees the assistant") << "user" << QStringList{"cs1:customer_service"} << assistant;
        QTest::newRow("staff sees the customer") << "admin" << QStringList{"cs1:customer_service", "Ann:user"}
                                                 << QStringLiteral("Ann的客服支持");
        QTest::newRow("staff, no customer left") << "customer_service" << QStringList{"cs1:customer_service"}
                                                 << assistant;
        QTest::newRow("unknown role counts as customer") << "admin" << QStringList{"Bo:"} << QStringLiteral("Bo的客服支持");
    }
    void supportNames() {
        QFETCH(QString, viewerRole);
        QFETCH(QStringList, otherMembers);
        QFETCH(QString, expected);
        ChatClient client(QStringLiteral("k"));
        connectAs(client, user(QStringLiteral("viewer"), viewerRole));
        QList<Json> members{user(QStringLiteral("viewer"), viewerRole)};
        for (const QString &m : otherMembers)
            members.append(user(m.section(':', 0, 0), m.section(':', 1)));
        // The expected name comes from the member and not from the id: in the "unknown role" row
        // Bo is named, although the id ends in Ann.
        Channel *channel = channelWith(client, QStringLiteral("customer_service-Ann"), members);
        QCOMPARE(supportName(*channel, client, kAssistant), std::optional<QString>(expected));
        Channel *plain = channelWith(client, QStringLiteral("general"), members);
        // On a channel that is not customer service, supportName gives no value at all, whatever
        // the members.
        QVERIFY(!supportName(*plain, client, kAssistant));
    }

    // In group channels each right follows its own capability, and the admin role adds nothing
    // without one. On a customer-service channel a viewer with role user gets neither right even
    // with both capabilities, while staff get what the capabilities grant.
    void channelRights_data() {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QString>("viewerRole");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("manageMembers");
        QTest::addColumn<bool>("updateChannel");
        const QStringList both{"update-channel-members", "update-channel", "send-message"};
        QTest::newRow("group, both capabilities") << "g" << "user" << both << true << true;
        QTest::newRow("group, members only") << "g" << "user" << QStringList{"update-channel-members"} << true << false;
        QTest::newRow("group, channel only") << "g" << "user" << QStringList{"update-channel"} << false << true;
        QTest::newRow("group, none") << "g" << "admin" << QStringList{"send-message"} << false << false;
        QTest::newRow("help channel, customer") << "customer_service-me" << "user" << both << false << false;
        QTest::newRow("help channel, staff") << "customer_service-Ann" << "customer_service" << both << true << true;
        QTest::newRow("help channel, staff without rights")
            << "customer_service-Ann" << "admin" << QStringList{} << false << false;
    }
    void channelRights() {
        QFETCH(QString, channelId);
        QFETCH(QString, viewerRole);
        QFETCH(QStringList, capabilities);
        QFETCH(bool, manageMembers);
        QFETCH(bool, updateChannel);
        ChatClient client(QStringLiteral("k"));
        connectAs(client, user(QStringLiteral("me"), viewerRole));
        Channel *channel = channelWith(client, channelId, {user(QStringLiteral("me"), viewerRole)}, capabilities);
        // Qualified with :: because the test slot of the same name hides the free function.
        const ChannelRights rights = ::channelRights(*channel);
        QCOMPARE(rights.mayManageMembers, manageMembers);
        QCOMPARE(rights.mayUpdateChannel, updateChannel);
        // A channel that was never loaded gives default-constructed rights.
        QCOMPARE(::channelRights(*client.channel(QStringLiteral("messaging"), QStringLiteral("unloaded"))), ChannelRights{});
    }

    // The channel holds the viewer and exactly one other member. That member is the helper only
    // with role customer_service and a matching assistant id or name. A third member or another
    // role rules it out.
    void helpers_data() {
        QTest::addColumn<QStringList>("others");  // id:role:name
        QTest::addColumn<bool>("helper");
        QTest::newRow("assistant by id") << QStringList{kAssistant.id + ":customer_service:Helper"} << true;
        QTest::newRow("assistant by name") << QStringList{"77:customer_service:" + kAssistant.name} << true;
        QTest::newRow("assistant must be customer service") << QStringList{kAssistant.id + ":admin:x"} << false;
        QTest::newRow("three members") << QStringList{kAssistant.id + ":customer_service:h", "z:user:z"} << false;
        QTest::newRow("someone else") << QStringList{"9:customer_service:Other"} << false;
    }
    void helpers() {
        QFETCH(QStringList, others);
        QFETCH(bool, helper);
        ChatClient client(QStringLiteral("k"));
        Channel *unloaded = client.channel(QStringLiteral("messaging"), QStringLiteral("none"));
        QVERIFY(!isHelper(*unloaded, client, kAssistant));  // no current user, no state
        connectAs(client, user(QStringLiteral("me"), QStringLiteral("user")));
        QList<Json> members{user(QStringLiteral("me"), QStringLiteral("user"))};
        for (const QString &o : others)
            members.append(user(o.section(':', 0, 0), o.section(':', 1, 1), o.section(':', 2)));
        QCOMPARE(isHelper(*channelWith(client, QStringLiteral("dm"), members), client, kAssistant), helper);
    }

    // Only a JSON boolean true counts as shadowed. The string "true", the number 1 and a missing
    // key do not.
    void shadowedMessages_data() {
        QTest::addColumn<QString>("custom");
        QTest::addColumn<bool>("shadowed");
        QTest::newRow("true") << R"({"fe_shadowed":true})" << true;
        QTest::newRow("false") << R"({"fe_shadowed":false})" << false;
        QTest::newRow("text true") << R"({"fe_shadowed":"true"})" << false;
        QTest::newRow("one") << R"({"fe_shadowed":1})" << false;
        QTest::newRow("missing") << R"({})" << false;
    }
    void shadowedMessages() {
        QFETCH(QString, custom);
        QFETCH(bool, shadowed);
        Message m;
        m.extraData = CustomData(Json::parse(custom.toStdString()));
        QCOMPARE(feShadowed(m), shadowed);
    }

    // fromString accepts only the exact lower-case names and gives no value for other case, empty
    // text or no input. toString adds the type's prefix, while name returns the bare name.
    void sessionPermissions() {
        QCOMPARE(SessionPermission::fromString(QStringLiteral("shadowed")), std::optional(SessionPermission::shadowed));
        QCOMPARE(SessionPermission::fromString(QStringLiteral("ban")), std::optional(SessionPermission::ban));
        QVERIFY(!SessionPermission::fromString(QStringLiteral("Ban")));
        QVERIFY(!SessionPermission::fromString(QStringLiteral("")));
        QVERIFY(!SessionPermission::fromString(std::nullopt));
        QCOMPARE(SessionPermission::toString(SessionPermission::ban), QStringLiteral("SessionPermission.ban"));
        QCOMPARE(SessionPermission::name(SessionPermission::shadowed), QStringLiteral("shadowed"));
    }

    // getAs gives a value only when the stored type matches, for both QVariantMap and JSON. An int
    // is not read as a string or a bool, 1.5 is not read as an int, and a JSON value that is not
    // an object gives nothing.
    void typedAccess() {
        const QVariantMap map{{"n", 3}, {"s", QStringLiteral("x")}, {"b", true}};
        QCOMPARE(getAs<int>(map, "n"), std::optional(3));
        QVERIFY(!getAs<QString>(map, "n"));
        QVERIFY(!getAs<int>(map, "missing"));
        QCOMPARE(getAs<bool>(map, "b"), std::optional(true));
        const Json json = {{"n", 3}, {"s", "x"}, {"b", true}, {"f", 1.5}};
        QCOMPARE(getAs<int>(json, "n"), std::optional(3));
        QVERIFY(!getAs<bool>(json, "n"));
        QVERIFY(!getAs<int>(json, "f"));
        QCOMPARE(getAs<QString>(json, "s"), std::optional(QStringLiteral("x")));
        QVERIFY(!getAs<QString>(json, "b"));
        QVERIFY(!getAs<int>(Json::array(), "n"));
    }
};

// Generates main with a QCoreApplication, and the .moc include supplies this file's meta-object
// code.
QTEST_GUILESS_MAIN(RolesTest)
#include "roles_test.moc"
