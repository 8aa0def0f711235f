// The main page's Chats and Channels tabs of a member with many conversations, in the
// real window: how soon the first rows are drawn after the tab is made (from the service,
// and from the offline store of an earlier run), the frames while each list scrolls
// through all its rows, and the memory with every row loaded.
// Options: --runs N (7), --chats N (500), --public N (300), --step PIXELS per frame (90),
// --first-rows-only.

#include "bench_window.h"
#include "devserver_fixture.h"
#include "startup_report.h"

#include "channel_list_page_state.h"
#include "channel_list_state.h"
#include "public_channel_list_state.h"

#include "chatkit/controllers/channel_list_controller.h"
#include "korvi_application.h"

#include <QCommandLineParser>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>

using namespace bench;
using Json = nlohmann::ordered_json;

namespace {

struct Options {
    int runs = 7;
    int chats = 500;
    int publicChannels = 300;
    double step = 90;
    bool firstRowsOnly = false;
};

template <typename State>
QQuickItem *listOf(QQuickWindow *window) {
    State *state = window->findChild<State *>();
    return state && state->channels() ? listViewOf(window->contentItem(), state->channels()) : nullptr;
}

// Milliseconds from the Chats tab's first frame to its first rows drawn, for one start of
// the program on `dataDirectory` (kept between runs: the offline store).
double chatsFirstRows(DevServerFixture &server, const QString &dataDirectory) {
    SignedInWindow app(server, dataDirectory);
    QObject context;
    double tabAt = -1, drawnMs = -1;
    bool marked = false;
    QString error;
    const bool started = app.start(QStringLiteral("alice"), &error, [&](QQuickWindow *window) {
        FrameTimer &frames = app.frames();
        QObject::connect(window, &QQuickWindow::afterAnimating, &context, [&, window] {
            if (tabAt < 0 && window->findChild<ChannelListState *>())
                tabAt = frames.now() / 1e6;
            if (!marked && showsRows(listOf<ChannelListState>(window))) {
                marked = true;
                frames.markChange(0);
            }
        });
        QObject::connect(&frames, &FrameTimer::frameShown, &context, [&](double ms) {
            if (marked)
                drawnMs = ms;
        });
    });
    if (!started) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return -1;
    }
    waitUntil([&] { return drawnMs >= 0; });
    return drawnMs < 0 || tabAt < 0 ? -1 : drawnMs - tabAt;
}

// Every row of the service, loading pages at the end.
ScrollRun scrollToEnd(FrameTimer &frames, QQuickItem *list, chatkit::ChannelListController *model, double step) {
    return scrollThrough(frames, list, model, step, false, [model] { return model->hasMore(); },
                         [model] { model->fetchNextPage(); });
}

Options parse(const QStringList &arguments) {
    QCommandLineParser parser;
    const auto option = [&](const char *name, const char *help, const char *fallback) {
        parser.addOption({QLatin1String(name), QLatin1String(help), QStringLiteral("n"), QLatin1String(fallback)});
    };
    option("runs", "Program starts per case.", "7");
    option("chats", "Conversations of the member.", "500");
    option("public", "Public channels the member is not in.", "300");
    option("step", "Pixels scrolled per frame.", "90");
    parser.addOption({QStringLiteral("first-rows-only"), QStringLiteral("Only the first rows' timings (for profiling).")});
    parser.process(arguments);
    Options o;
    o.runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    o.chats = std::max(1, parser.value(QStringLiteral("chats")).toInt());
    o.publicChannels = std::max(1, parser.value(QStringLiteral("public")).toInt());
    o.step = std::max(1.0, parser.value(QStringLiteral("step")).toDouble());
    o.firstRowsOnly = parser.isSet(QStringLiteral("first-rows-only"));
    return o;
}

// Scrolls both tabs through every row and reports frames and memory; false when the
// program did not start.
bool scrollAndMemory(DevServerFixture &server, const Options &options) {
    // Scrolling and memory first, in the process's first start of the program, so that no
    // earlier start's heap is counted.
    QTemporaryDir scrolled;
    SignedInWindow signedIn(server, scrolled.filePath(QStringLiteral("data")));
    QString error;
    if (!signedIn.start(QStringLiteral("alice"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QQuickWindow *window = signedIn.window();
    waitUntil([&] { return showsRows(listOf<ChannelListState>(window)); });
    waitForFrame(window);
    const QString renderer = rendererDescription(window);
    const Memory atMain = memoryNow();
    auto *chats = window->findChild<ChannelListState *>();
    const ScrollRun chatScroll = scrollToEnd(signedIn.frames(), listOf<ChannelListState>(window), chats->channels(), options.step);
    const Memory afterChats = memoryNow();

    auto *publicState = window->findChild<PublicChannelListState *>();
    auto *page = window->findChild<ChannelListPageState *>();
    const double tabSwitch = msUntilDrawn(signedIn.frames(), [&] { page->setCurrentTab(1); },
                                          [&] { return showsRows(listOf<PublicChannelListState>(window)); });
    const ScrollRun publicScroll =
        scrollToEnd(signedIn.frames(), listOf<PublicChannelListState>(window), publicState->channels(), options.step);
    const Memory afterPublic = memoryNow();

    std::printf("\nrenderer: %s (noisy when other work shares the machine)\n", qPrintable(renderer));
    std::printf("Channels tab drawn after switching: %.1f ms (goal <= 100 ms)\n\n", tabSwitch);
    std::printf("%-34s %7s %7s %7s %7s\n", "scroll all rows, frame ms", "p50", "p95", "p99", "max");
    printScrollRow("  Chats", chatScroll);
    printScrollRow("  Channels", publicScroll);
    std::printf("rows: Chats %d, Channels %d\n", chats->channels()->rowCount(), publicState->channels()->rowCount());
    std::printf("goal: p95 <= 16.7 ms, none over 50 ms (%.0f px a frame)\n\n", options.step);
    std::printf("memory, MiB                    resident  private\n");
    printMemory("  main page", atMain);
    printMemory("  every Chats row loaded", afterChats);
    printMemory("  every Channels row loaded", afterPublic);
    std::printf("goal: < 100 MiB for the whole program (private: the heap and anonymous maps; resident adds\n"
                "the shared libraries' pages, about 95 MiB for any Qt Quick window with llvmpipe)\n");
    return true;
}

QString userId(DevServerFixture &server, const char *name) {
    return QString::number(server.login(QLatin1String(name))["userId"].get<qint64>());
}

}  // namespace

int main(int argc, char **argv) {
    KorviApplication app(argc, argv);
    const Options options = parse(app.arguments());

    DevServerFixture server;
    if (!startDevServer(server))
        return 1;
    const auto seed = [&](const char *user, Json others, int count, const char *prefix, bool isPublic) {
        const Json body = {{"user_id", userId(server, user).toStdString()}, {"other_ids", others}, {"count", count},
                           {"prefix", prefix}, {"public", isPublic}};
        return server.send("POST", QStringLiteral("/_test/chat/seed_channels"), QByteArray::fromStdString(body.dump())).status == 200;
    };
    std::printf("seeding %d conversations and %d public channels...\n", options.chats, options.publicChannels);
    std::fflush(stdout);
    if (!seed("alice", {userId(server, "bob").toStdString(), userId(server, "carol").toStdString()}, options.chats,
              "bench-chat", false) ||
        !seed("bob", {userId(server, "carol").toStdString(), userId(server, "dave").toStdString()},
              options.publicChannels, "bench-public", true)) {
        std::fprintf(stderr, "seeding failed\n");
        return 1;
    }

    if (!options.firstRowsOnly && !scrollAndMemory(server, options))
        return 1;
    std::printf("\nChats and Channels tabs, %d conversations, %d public channels\n", options.chats,
                options.publicChannels);
    // First rows: from the service (a new data folder each time), then from the offline store.
    QList<double> fromService, fromStore;
    QTemporaryDir kept;
    for (int i = 0; i < options.runs; ++i) {
        QTemporaryDir fresh;
        fromService << chatsFirstRows(server, fresh.filePath(QStringLiteral("data")));
    }
    chatsFirstRows(server, kept.filePath(QStringLiteral("data")));  // fills the offline store
    for (int i = 0; i < options.runs; ++i)
        fromStore << chatsFirstRows(server, kept.filePath(QStringLiteral("data")));

    std::printf("%-30s %7s %7s %7s\n", "Chats first rows drawn, ms", "median", "min", "max");
    printTimings("  from the service", fromService, 30);
    printTimings("  from the offline store", fromStore, 30);
    std::printf("goal: median <= 300 ms from the service, <= 100 ms from the offline store\n");
    return 0;
}
