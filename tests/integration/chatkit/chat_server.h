#pragma once
// The devserver as a chat service for the kit's integration tests: demo users' chat ids
// and tokens, clients pointed at it, and its fault switches (dropped sockets, failing REST
// calls, minted tokens).

#include "devserver_fixture.h"
#include "sync_wait.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"

#include <QTest>

#include <map>
#include <memory>
#include <tuple>

struct ChatLogin {
    QString userId;  // the chat user id (the account's decimal userId)
    QString name;
    QString token;
};

class ChatServer {
public:
    bool start(QString *error) { return m_server.start(error); }
    DevServerFixture &fixture() { return m_server; }
    QUrl baseUrl() const { return QUrl(m_server.baseUrl()); }

    // Signs a demo account in on the account server (once) and returns its chat login.
    ChatLogin login(const QString &username) {
        if (m_logins.contains(username))
            return m_logins.value(username);
        const auto record = m_server.login(username);
        ChatLogin login;
        if (record.is_object()) {
            login.userId = QString::number(record["userId"].get<qint64>());
            login.name = QString::fromStdString(record.value("firstname", std::string()));
            login.token = QString::fromStdString(record["cT"].get<std::string>());
        }
        m_logins.insert(username, login);
        return login;
    }

    // alice, bob and carol, signed in.
    std::tuple<ChatLogin, ChatLogin, ChatLogin> trio() {
        return {login(QStringLiteral("alice")), login(QStringLiteral("bob")), login(QStringLiteral("carol"))};
    }

    chatkit::ChatClientOptions options() const {
        chatkit::ChatClientOptions options;
        options.baseUrl = baseUrl();
        options.connectTimeout = std::chrono::seconds(10);
        options.receiveTimeout = std::chrono::seconds(10);
        options.logLevel = chatkit::LogLevel::Warning;
        return options;
    }

    std::unique_ptr<chatkit::ChatClient> client() {
        return std::make_unique<chatkit::ChatClient>(m_server.apiKey(), options());
    }

    // A client with the demo user connected.
    std::unique_ptr<chatkit::ChatClient> connected(const QString &username) {
        auto c = client();
        connect(*c, username);
        return c;
    }
    // One that keeps its offline data in `store` (a run of the program with its cache).
    std::unique_ptr<chatkit::ChatClient> connected(const QString &username, chatkit::PersistenceClient *store) {
        auto c = client();
        c->setPersistenceClient(store);
        connect(*c, username);
        return c;
    }
    chatkit::OwnUser connect(chatkit::ChatClient &client, const QString &username) {
        const ChatLogin l = login(username);
        chatkit::User user;
        user.id = l.userId;
        user.name = l.name;
        return testing::syncWait(client.connectUser(user, l.token));
    }

    nlohmann::ordered_json call(const QByteArray &method, const QString &path, const nlohmann::ordered_json &body = {}) {
        const HttpResult r = m_server.send(method, path, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
        return r.json();
    }
    QString mintToken(const nlohmann::ordered_json &claims) {
        return QString::fromStdString(call("POST", QStringLiteral("/_test/chat/token"), claims)["token"].get<std::string>());
    }
    // Closes the user's sockets (code 4000: clients reconnect), or cuts them without a close.
    int drop(const QString &userId, int code = 4000, bool abort = false) {
        return call("POST", QStringLiteral("/_test/chat/drop"),
                    {{"user_id", userId.toStdString()}, {"code", code}, {"abort", abort}})["dropped"].get<int>();
    }
    void failRest(int count, const QString &pathPrefix, int status = 500) {
        QVERIFY(m_server.failChatCalls(pathPrefix, count, status));
    }
    void clearFaults() { call("DELETE", QStringLiteral("/_test/chat/faults")); }

private:
    DevServerFixture m_server;
    QHash<QString, ChatLogin> m_logins;
};

// The start most of the kit's tests share: the server running, alice, bob and carol signed
// in (a, b, c) and a client of alice connected. A test's initTestCase calls startWithAlice().
class ChatServerTest : public QObject {
protected:
    ChatServer server;
    std::unique_ptr<chatkit::ChatClient> alice;
    ChatLogin a, b, c;

    // False with the reason when the server did not start.
    bool startWithAlice(QString *error) {
        if (!server.start(error))
            return false;
        std::tie(a, b, c) = server.trio();
        alice = server.connected(QStringLiteral("alice"));
        return true;
    }
};

// The ids of a channel's loaded messages, oldest first.
inline QStringList messageIds(const chatkit::ChannelState *state) {
    QStringList out;
    for (int row = 0; row < state->messages().size(); ++row)
        out << state->messages().at(row).id;
    return out;
}

inline chatkit::Message textMessage(const QString &text) {
    chatkit::Message m;
    m.setText(text);
    return m;
}

// A unique id for channels made by one test run.
inline QString uniqueId(const QString &prefix) {
    static int n = 0;
    return prefix + QLatin1Char('-') + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000) +
           QLatin1Char('-') + QString::number(++n);
}

// This client's own handle of an existing messaging channel, watched.
inline chatkit::Channel *watchedHandle(chatkit::ChatClient &client, const QString &channelId,
                                       chatkit::ChannelQueryOptions options = {}) {
    chatkit::Channel *channel = client.channel(QStringLiteral("messaging"), channelId);
    testing::syncWait(channel->watch(std::move(options)));
    return channel;
}

// A new messaging channel of these members (custom data "members") with the rest of its
// custom data from `data`, watched by the client.
inline chatkit::Channel *watchedChannel(chatkit::ChatClient &client, const QString &idPrefix, const QStringList &members,
                                        nlohmann::ordered_json data = nlohmann::ordered_json::object()) {
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (const QString &m : members)
        ids.push_back(m.toStdString());
    data["members"] = ids;
    chatkit::Channel *channel = client.channel(QStringLiteral("messaging"), uniqueId(idPrefix), chatkit::CustomData(data));
    testing::syncWait(channel->watch());
    return channel;
}

// The start of tests that act as several members: the server, and demo members each on a
// connected client of their own, by user name. A test's initTestCase calls connectMembers().
class ChatMembersTest : public QObject {
protected:
    ChatServer m_server;

    bool connectMembers(const QStringList &names, QString *error) {
        if (!m_server.start(error))
            return false;
        for (const QString &name : names)
            m_clients[name] = m_server.connected(name);
        return true;
    }
    void disconnectMembers() { m_clients.clear(); }

    chatkit::ChatClient &client(const QString &name) { return *m_clients.at(name); }
    QString id(const QString &name) { return m_server.login(name).userId; }

    // The member's own handle of the channel, watched.
    chatkit::Channel *as(const QString &name, const QString &channelId, const QString &type = QStringLiteral("messaging")) {
        chatkit::Channel *c = client(name).channel(type, channelId);
        if (!c->state() || !c->state()->isWatched())
            testing::syncWait(c->watch());
        return c;
    }
    chatkit::Channel *as(const QString &name, chatkit::Channel *channel) { return as(name, channel->id(), channel->type()); }

    // Sends a text (with custom data, when given) as the member; the message's id.
    QString send(const QString &name, chatkit::Channel *channel, const QString &text, chatkit::Json extra = {}) {
        chatkit::Message m = textMessage(text);
        if (extra.is_object())
            m.extraData = chatkit::CustomData(extra);
        return testing::syncWait(as(name, channel)->sendMessage(m)).id;
    }
    QString send(const QString &name, const QString &channelId, const QString &text) {
        return send(name, as(name, channelId), text);
    }

private:
    std::map<QString, std::unique_ptr<chatkit::ChatClient>> m_clients;
};
