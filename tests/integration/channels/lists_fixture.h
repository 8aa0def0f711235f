#pragma once
// Signed-in members for the list screens' tests: a connected client per demo account,
// the main page's route in a home navigator (screens still to come open as bare routes),
// and channels made or written to by other members.

#include "harness.h"

#include "app_routes.h"
#include "navigator.h"
#include "scope.h"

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

class ListsFixture : public StartedFrame {
public:
    static constexpr int kListLoadMs = 20000;

    void stop() {
        m_members.clear();
        StartedFrame::stop();
    }

    SignedIn &signIn(const QString &username) {
        auto member = std::make_unique<SignedIn>();
        member->client = h->connectedChatClient(username, frame->owner.get());
        Scope::Services services;
        services.chatClient = member->client;
        member->scope = new Scope(services, frame->scope, frame->owner.get());
        member->navigator = std::make_unique<Navigator>(&routesOrBare, member->scope);
        member->mainPage = member->navigator->pushNamed(QStringLiteral("/channel_list_page"));
        m_members.push_back(std::move(member));
        return *m_members.back();
    }

    // Shows a list state (chats or public channels) on this route and waits until its
    // first page is in.
    template <class ListState>
    [[nodiscard]] bool showLoaded(ListState &state, PageRoute *route) {
        state.setRoute(route);
        return QTest::qWaitFor([&] { return state.channels() && state.channels()->isLoaded(); }, kListLoadMs);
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
