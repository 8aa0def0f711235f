// The group info screen of a 5,000-member group: how long the full member load takes
// (every page of 100 into the channel's state), and how long each keystroke of a member
// search takes to reach the filtered list model (goal: under 50 ms). Each load run uses a
// fresh client, so it starts from the channel's first page of members.
// Options: --members N (5000), --runs N (5).

#include "chat_server.h"

#include "app_localizations.h"
#include "app_routes.h"
#include "channel_page_args.h"
#include "dialogs/dialogs.h"
#include "group_info_screen_state.h"
#include "navigator.h"
#include "scope.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

namespace {

struct Figures {
    double median = 0;
    double max = 0;
};

// Sorts a copy, so the caller's order is kept. Empty input gives zeros. For an even count the
// upper middle is used: {1, 2, 3, 9} gives median 3 and max 9.
Figures figures(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

// The screen of one signed-in client, on its own navigator.
struct Screen {
    // Members initialise in declaration order, so texts and dialogs exist before the constructor
    // body hands them to the scope. The owner parents both dialogs and scope.
    std::unique_ptr<AppLocalizations> texts = AppLocalizations::forSystem();
    QObject owner;
    Dialogs *dialogs = new Dialogs(&owner);
    Scope *scope;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<GroupInfoScreenState> state;

    Screen(chatkit::ChatClient &client, const QString &channelId) {
        Scope::Services services;
        services.texts = texts.get();
        services.dialogs = dialogs;
        scope = new Scope(services, nullptr, &owner);
        navigator = std::make_unique<Navigator>(&AppRoutes::generateRoute, scope);
        chatkit::Channel *channel = client.channel(QStringLiteral("messaging"), channelId);
        // The channel is watched before the route is pushed, so the screen starts from a watched
        // channel.
        testing::syncWait(channel->watch());
        PageRoute *route =
            navigator->pushNamed(QStringLiteral("/group_info_screen"), QVariant::fromValue(ChannelPageArgs{channel, {}, {}}));
        state = std::make_unique<GroupInfoScreenState>();
        state->setTitleWidth(800);
        state->setRoute(route);
    }
    // Drops the state before the navigator it took its route from; the owner, with scope and
    // dialogs, goes after both.
    ~Screen() {
        state.reset();
        navigator.reset();
    }
};

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("members"), QStringLiteral("Members of the group."), QStringLiteral("n"),
                      QStringLiteral("5000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Full loads timed."), QStringLiteral("n"), QStringLiteral("5")});
    parser.process(app);
    // The group is seeded with members − 1 others besides alice, and the check below expects
    // exactly `members` in the channel's state.
    const int members = std::clamp(parser.value(QStringLiteral("members")).toInt(), 10, 10000);
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    ChatServer server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "devserver: %s\n", qPrintable(error));
        return 1;
    }
    const ChatLogin alice = server.login(QStringLiteral("alice"));
    const QString channelId = QStringLiteral("member-search-bench");
    const auto seeded = server.call("POST", QStringLiteral("/_test/chat/seed_group"),
                                    {{"owner_id", alice.userId.toStdString()},
                                     {"count", members - 1},
                                     {"prefix", channelId.toStdString()},
                                     {"name", "Bench"}});
    if (!seeded.is_object() || !seeded.contains("cid")) {
        std::fprintf(stderr, "seeding failed: %s\n", seeded.dump().c_str());
        return 1;
    }

    std::vector<double> loads;
    for (int run = 0; run < runs; ++run) {
        // A fresh client each run, so no members are cached from an earlier load.
        auto client = server.connected(QStringLiteral("alice"));
        Screen screen(*client, channelId);
        QElapsedTimer timer;
        // Only the load is timed, not building the screen.
        timer.start();
        const bool complete = testing::syncWait(screen.state->loadAllChannelMember());
        loads.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A load that stops early or ends with a different count makes the whole bench exit 1.
        if (!complete || screen.state->channel()->state()->members().size() != members) {
            std::fprintf(stderr, "the load ended with %lld of %d members\n",
                         qlonglong(screen.state->channel()->state()->members().size()), members);
            return 1;
        }
    }

    // Typing, then deleting, a search on the loaded list: each keystroke's time until the
    // model holds the filtered rows.
    auto client = server.connected(QStringLiteral("alice"));
    Screen screen(*client, channelId);
    testing::syncWait(screen.state->loadAllChannelMember());
    // The 17 characters are typed one at a time, then deleted back to empty, giving 34 keystrokes,
    // the last of them an empty search.
    const QString typed = QStringLiteral("hana lindqvist 17");
    std::vector<double> keystrokes;
    QStringList texts;
    for (int n = 1; n <= typed.size(); ++n)
        texts << typed.left(n);
    for (int n = typed.size() - 1; n >= 0; --n)
        texts << typed.left(n);
    int lastRows = 0;
    for (const QString &text : std::as_const(texts)) {
        QElapsedTimer timer;
        timer.start();
        // The time covers the filter call and the row count read. Events are processed only after
        // the timer stops, so queued work is left out of the timing.
        screen.state->searchFieldEdited(text);
        lastRows = screen.state->members()->rowCount();
        keystrokes.push_back(double(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    const Figures load = figures(loads);
    const Figures keys = figures(keystrokes);
    std::printf("members %d, member pages of %d\n", members, GroupInfoScreenState::kMemberPage);
    std::printf("full member load: median %.1f ms, max %.1f ms (%d runs)\n", load.median, load.max, runs);
    std::printf("search keystroke to filtered model: median %.2f ms, max %.2f ms (%zu keystrokes, goal < 50 ms)\n",
                keys.median, keys.max, keystrokes.size());
    std::printf("rows after the last keystroke: %d\n", lastRows);
    // Only the slowest keystroke decides the exit code: 0 when under 50 ms, otherwise 2. The load
    // time never fails the run.
    return keys.max < 50 ? 0 : 2;
}
