#pragma once
// Signed-in members for the list screens' tests: a connected client per demo account,
// the main page's route in a home navigator (screens still to come open as bare routes),
// and channels made or written to by other members.

#include "harness.h"

#include "app_routes.h"
#include "navigator.h"
#include "scope.h"
#include "user.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/channel.h"

#include <QCoroTask>
#include <QTest>

struct SignedIn {
    KorviChatClient *client = nullptr;
    Scope *scope = nullptr;
    std::unique_ptr<Navigator> navigator;
    PageRoute *mainPage = nullptr;
    QString id() const { return client->currentUserId(); }
};

inline std::unique_ptr<PageRoute> routesOrBare(const RouteSettings &settings) {
    if (auto route = AppRoutes::generateRoute(settings))
        return route;
    return std::make_unique<PageRoute>(settings, QUrl());
}

class ListsFixture {
public:
    std::unique_ptr<Harness> h;
    std::unique_ptr<TopFrame> frame;

    bool start(QString *error) {
        h = std::make_unique<Harness>();
        if (!h->start(error))
            return false;
        frame = std::make_unique<TopFrame>(*h);
        return true;
    }
    void stop() {
        m_members.clear();
        frame.reset();
        h.reset();
    }

    SignedIn &signIn(const QString &username) {
        auto member = std::make_unique<SignedIn>();
        const account::User user = account::User::fromJson(h->server.login(username));
        member->client = h->makeChatClient(h->server.apiKey());
        member->client->setParent(frame->owner.get());
        chatkit::User chatUser;
        chatUser.id = user.streamUserId();
        QCoro::waitFor(member->client->connectUser(chatUser, user.chatToken.value_or(QString())));
        Scope::Services services;
        services.chatClient = member->client;
        member->scope = new Scope(services, frame->scope, frame->owner.get());
        member->navigator = std::make_unique<Navigator>(&routesOrBare, member->scope);
        member->mainPage = member->navigator->pushNamed(QStringLiteral("/channel_list_page"));
        m_members.push_back(std::move(member));
        return *m_members.back();
    }

    QString userId(const QString &username) {
        return QString::number(h->server.login(username)["userId"].get<qint64>());
    }

    // A channel made (and watched) by `creator`, with these members and custom data.
    chatkit::Channel *makeChannel(SignedIn &creator, const QString &id, const QStringList &members,
                                  chatkit::Json data = chatkit::Json::object()) {
        chatkit::Json ids = chatkit::Json::array();
        for (const QString &m : members)
            ids.push_back(m.toStdString());
        data["members"] = ids;
        chatkit::Channel *channel =
            creator.client->channel(QStringLiteral("messaging"), id, chatkit::CustomData(data));
        QCoro::waitFor(channel->watch());
        return channel;
    }
    void send(chatkit::Channel *channel, const QString &text) {
        chatkit::Message m;
        m.setText(text);
        QCoro::waitFor(channel->sendMessage(m));
    }

private:
    std::vector<std::unique_ptr<SignedIn>> m_members;
};

inline QStringList cidsOf(const QList<chatkit::Channel *> &channels) {
    QStringList out;
    for (chatkit::Channel *c : channels)
        out << (c ? c->cid() : QString());
    return out;
}
