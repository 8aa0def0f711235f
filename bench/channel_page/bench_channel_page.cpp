// The channel page of a long conversation in the real window: how soon its messages are
// drawn after "/channel_page" is pushed (the channel held by the client or not loaded at
// all), the frames while the list scrolls from the newest message to the oldest, and the
// memory the page takes and gives back over two open-scroll-close cycles.
// Options: --runs N (7), --messages N (10000), --step PIXELS per frame (90), --scroll-pages N
// (stop the scroll after N older pages; all by default).

#include "bench_window.h"
#include "devserver_fixture.h"
#include "startup_report.h"

#include "channel_messages_model.h"
#include "channel_page_args.h"
#include "channel_page_state.h"
#include "home_page_state.h"
#include "navigator.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/channel_state.h"
#include "korvi_application.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace bench;
using Json = nlohmann::ordered_json;

namespace {

struct Options {
    int runs = 7;
    int messages = 10000;
    double step = 90;
    int scrollPages = -1;
};

Json call(DevServerFixture &server, const QString &path, const Json &body) {
    return server.send("POST", path, QByteArray::fromStdString(body.dump())).json();
}

// A group of alice, bob and carol whose history of `messages` ended a month ago, so that
// the Chats tab's first page, holding newer conversations, leaves it unloaded.
bool makeHistoryChannel(DevServerFixture &server, const Json &alice, const Json &members, const QString &id, int messages) {
    const QString path = QStringLiteral("/channels/messaging/%1/query?api_key=%2&user_id=%3")
                             .arg(id, server.apiKey(), QString::number(alice["userId"].get<qint64>()));
    const Json body = {{"data", {{"name", ("History " + id).toStdString()}, {"members", members}}}, {"state", false}};
    const HttpResult made = server.send("POST", path, QByteArray::fromStdString(body.dump()), "application/json",
                                        {{"Authorization", QByteArray::fromStdString(alice["cT"].get<std::string>())},
                                         {"stream-auth-type", "jwt"}});
    if (made.status != 201 && made.status != 200) {
        std::fprintf(stderr, "creating %s: %d %s\n", qPrintable(id), made.status, made.body.constData());
        return false;
    }
    const QString newest = QDateTime::currentDateTimeUtc().addDays(-30).toString(Qt::ISODateWithMs);
    const Json seeded = call(server, QStringLiteral("/_test/chat/seed_messages"),
                             {{"cid", ("messaging:" + id).toStdString()}, {"count", messages},
                              {"newest_at", newest.toStdString()}});
    return seeded.contains("ids");
}

class ChannelPageBench {
public:
    ChannelPageBench(SignedInWindow &app, const Options &options) : m_app(app), m_options(options) {}

    QQuickWindow *window() const { return m_app.window(); }
    ChannelPageState *page() const { return window()->findChild<ChannelPageState *>(); }

    QQuickItem *messageList() {
        ChannelPageState *p = page();
        if (!p || !p->messages())
            return nullptr;
        if (!m_list || m_listModel != p->messages()) {
            m_list = listViewOf(window()->contentItem(), p->messages());
            m_listModel = p->messages();
        }
        return m_list;
    }

    // Pushes the page as the channel list does; milliseconds to its first messages drawn.
    double open(const QString &id) {
        chatkit::Channel *channel = m_app.chat()->channel(QStringLiteral("messaging"), id);
        return msUntilDrawn(m_app.frames(), [&] {
            m_app.home()->navigator()->pushNamed(QStringLiteral("/channel_page"),
                                                 QVariant::fromValue(ChannelPageArgs{channel, {}, {}}));
        }, [this] { return showsRows(messageList()); });
    }

    bool close() {
        m_app.home()->navigator()->pop();
        return waitUntil([this] { return !page(); }) && waitForFrame(window());
    }

    // From the newest message to the oldest; the view asks for older pages at the top.
    ScrollRun scrollToOldest() {
        ChannelPageState *p = page();
        if (!p)
            return {};
        QPointer<chatkit::ChannelState> state = p->channel()->state();
        return scrollThrough(m_app.frames(), messageList(), p->messages(), m_options.step, true,
                             [state] { return state && state->hasOlderMessages(); }, {}, m_options.scrollPages);
    }

private:
    SignedInWindow &m_app;
    Options m_options;
    QPointer<QQuickItem> m_list;
    QPointer<QAbstractItemModel> m_listModel;
};

Options parse(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Opens per case."), QStringLiteral("n"), QStringLiteral("7")});
    parser.addOption({QStringLiteral("messages"), QStringLiteral("Messages in the channel."), QStringLiteral("n"),
                      QStringLiteral("10000")});
    parser.addOption({QStringLiteral("step"), QStringLiteral("Pixels scrolled per frame."), QStringLiteral("px"),
                      QStringLiteral("90")});
    parser.addOption({QStringLiteral("scroll-pages"), QStringLiteral("Older pages to scroll through (all: -1)."),
                      QStringLiteral("n"), QStringLiteral("-1")});
    parser.process(arguments);
    Options o;
    o.runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    o.messages = std::max(100, parser.value(QStringLiteral("messages")).toInt());
    o.step = std::max(1.0, parser.value(QStringLiteral("step")).toDouble());
    o.scrollPages = parser.value(QStringLiteral("scroll-pages")).toInt();
    return o;
}

}  // namespace

int main(int argc, char **argv) {
    KorviApplication app(argc, argv);
    const Options options = parse(app.arguments());

    DevServerFixture server;
    if (!startDevServer(server))
        return 1;
    const Json alice = server.login(QStringLiteral("alice"));
    Json members = Json::array();
    for (const char *name : {"alice", "bob", "carol"})
        members.push_back(std::to_string(server.login(QLatin1String(name))["userId"].get<qint64>()));
    std::printf("seeding %d channels of %d messages...\n", options.runs, options.messages);
    std::fflush(stdout);
    QStringList channels;
    for (int i = 0; i < options.runs; ++i) {
        channels << QStringLiteral("bench-history-%1").arg(i);
        if (!makeHistoryChannel(server, alice, members, channels.last(), options.messages))
            return 1;
    }
    // Forty newer conversations fill the Chats tab's first page.
    call(server, QStringLiteral("/_test/chat/seed_channels"),
         {{"user_id", members[0]}, {"other_ids", {members[1], members[2]}}, {"count", 40}, {"prefix", "bench-recent"}});

    SignedInWindow signedIn(server);
    QString error;
    if (!signedIn.start(QStringLiteral("alice"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ChannelPageBench bench(signedIn, options);
    QQuickWindow *window = signedIn.window();
    waitForFrame(window);
    const QString renderer = rendererDescription(window);

    std::printf("\nChannel page, %d messages; renderer: %s\n", options.messages, qPrintable(renderer));
    std::printf("(noisy when other work shares the machine)\n\n");
    const long long atMain = residentKiB();

    // Opens of channels never loaded, then of one the client holds with its newest page.
    QList<double> cold, held, heldWhole;
    for (const QString &id : channels) {
        cold << bench.open(id);
        bench.close();
    }
    for (int i = 0; i < options.runs; ++i) {
        held << bench.open(channels.value(1, channels[0]));
        bench.close();
    }
    std::printf("%-34s %7s %7s %7s\n", "push to first messages drawn, ms", "median", "min", "max");
    printTimings("  not loaded", cold);
    printTimings("  held (newest page)", held);
    std::printf("goal: median < 100 ms\n\n");

    // Memory over two open-scroll-close cycles of the first channel, printed as it goes.
    std::printf("%-34s %7s %7s %7s %7s\n", "scroll newest to oldest, frame ms", "p50", "p95", "p99", "max");
    QList<long long> rss;
    for (int cycle = 0; cycle < 2; ++cycle) {
        if (bench.open(channels[0]) < 0) {
            std::fprintf(stderr, "the channel page did not show its messages\n");
            return 1;
        }
        waitForFrame(window);
        rss << residentKiB();
        printScrollRow(cycle == 0 ? "  first cycle" : "  second cycle", bench.scrollToOldest());
        std::fflush(stdout);
        rss << residentKiB();
        if (!bench.close())
            return 1;
        rss << residentKiB();
    }
    std::printf("goal: p99 <= 16.7 ms (%.0f px a frame)\n\n", options.step);
    for (int i = 0; i < options.runs; ++i) {
        heldWhole << bench.open(channels[0]);
        bench.close();
    }
    printTimings("open, held (history scrolled in)", heldWhole);
    std::printf("\nresident memory, MiB\n");
    std::printf("  main page                   %7.1f\n", mib(atMain));
    const char *names[] = {"open", "after scroll", "after close"};
    for (int i = 0; i < rss.size(); ++i)
        std::printf("  %-8s %-18s %7.1f\n", i < 3 ? "cycle 1" : "cycle 2", names[i % 3], mib(rss[i]));
    std::printf("  growth over the main page   %7.1f (goal <= 80)\n", mib(std::max(rss[1], rss[4]) - atMain));
    std::printf("  second cycle                %7.1f (goal <= 5)\n", mib(rss[5] - rss[2]));
    return 0;
}
