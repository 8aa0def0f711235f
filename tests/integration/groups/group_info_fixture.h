#pragma once
// The group info screen's state classes against the devserver: demo members on clients
// of their own, large groups seeded in one call, a navigator with the route table above
// the conversation list, and dialogs whose answers a test scripts.

#include "chat_server.h"

#include "add_member_state.h"
#include "app_localizations.h"
#include "app_routes.h"
#include "channel_page_args.h"
#include "dialogs/dialogs.h"
#include "group_info_screen_state.h"
#include "member_sheet_state.h"
#include "navigator.h"
#include "scope.h"

#include <QSignalSpy>

#include <deque>

class ScriptedDialogs : public Dialogs {
public:
    std::deque<bool> answers;  // empty: no
    QStringList asked;         // "title | question | confirm | cancel | icon"
    QStringList snackBars;

    QCoro::Task<bool> confirm(QString title, QString question, QString acceptText, QString cancelText,
                              QString iconName) override {
        asked << QStringList{title, question, acceptText, cancelText, iconName}.join(QStringLiteral(" | "));
        const bool answer = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }
    void showSnackBar(const QString &text, int seconds, bool spinner) override {
        snackBars << text;
        Dialogs::showSnackBar(text, seconds, spinner);
    }
};

// One member's group info screen, opened above the conversation list.
struct InfoView {
    chatkit::ChatClient *client;
    std::unique_ptr<AppLocalizations> texts = AppLocalizations::forSystem();
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    ScriptedDialogs *dialogs = nullptr;
    Scope *scope = nullptr;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<GroupInfoScreenState> state;
    PageRoute *screen = nullptr;

    explicit InfoView(chatkit::ChatClient *c) : client(c) {
        dialogs = new ScriptedDialogs;
        dialogs->setParent(owner.get());
        Scope::Services services;
        services.texts = texts.get();
        services.dialogs = dialogs;
        scope = new Scope(services, nullptr, owner.get());
        navigator = std::make_unique<Navigator>(&AppRoutes::generateRoute, scope);
        navigator->pushNamed(QStringLiteral("/channel_list_page"));
    }
    ~InfoView() {
        state.reset();
        navigator.reset();
    }

    // Opens the screen on the viewer's own handle of the channel and waits for its state.
    GroupInfoScreenState *open(const QString &type, const QString &id) {
        chatkit::Channel *channel = client->channel(type, id);
        screen = navigator->pushNamed(QStringLiteral("/group_info_screen"),
                                      QVariant::fromValue(ChannelPageArgs{channel, {}, {}}));
        state = std::make_unique<GroupInfoScreenState>();
        state->setTitleWidth(800);
        state->setRoute(screen);
        if (!QTest::qWaitFor([&] { return state->loaded(); }, 10000))
            return nullptr;
        return state.get();
    }
    GroupInfoScreenState *open(const chatkit::Channel *channel) { return open(channel->type(), channel->id()); }

    chatkit::ChannelState *channelState() const { return state->channel()->state(); }
    MemberListModel *members() const { return state->members(); }

    // The sheet of a member, as a row of the screen opens it.
    std::unique_ptr<MemberSheetState> sheet(const QString &userId) const {
        auto s = std::make_unique<MemberSheetState>();
        s->setRoute(screen);
        s->setChannel(state->channel());
        s->setMayManageMembers(state->mayManageMembers());
        s->setUserId(userId);
        return s;
    }
};

class GroupInfoTest : public ChatMembersTest {
protected:
    // A group owned by `owner` with `count` new users besides; returns their ids.
    QStringList seedGroup(const QString &owner, int count, QString *channelId) {
        const QString prefix = uniqueId(QStringLiteral("grp"));
        const auto answer = m_server.call("POST", QStringLiteral("/_test/chat/seed_group"),
                                          {{"owner_id", id(owner).toStdString()},
                                           {"count", count},
                                           {"prefix", prefix.toStdString()},
                                           {"name", "Seeded"}});
        QStringList ids;
        if (!answer.is_object() || !answer.contains("user_ids"))
            return ids;
        for (const auto &userId : answer["user_ids"])
            ids << QString::fromStdString(userId.get<std::string>());
        *channelId = prefix;
        return ids;
    }
    DevServerFixture &server() { return m_server.fixture(); }
    int memberPageRequests() { return int(server().loggedRequests(QStringLiteral("/members")).size()); }
};
