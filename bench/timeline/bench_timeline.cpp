// The timeline ("Explore") in the real window, as a member who follows a staff member with
// 1,000 posts of one to three pictures each (the devserver's bench seed, a hundred stored
// pictures of 960 × 640): the milliseconds from opening the tab to the first frame that
// shows its first page, and to the first frame whose every post picture on screen has
// arrived (empty picture caches); frame times scrolling to the last post, every page
// loaded; resident memory on the main page, at the first screen and at the end.
// Goals: first page <= 400 ms, first screen of pictures <= 1.5 s, scroll p95 <= 16.7 ms
// and max <= 50 ms, at most 150 MiB more than the main page. The run FAILS when a picture
// was decoded larger than drawn times the screen's pixel ratio.
// Options: --posts N (1000), --step PIXELS per frame (160).
//
// The screen is found by its state's class name, so the benchmark builds without it; it
// says "timeline screen not present" and ends when the Explore tab holds none.

#include "bench_window.h"
#include "devserver_fixture.h"

#include "channel_list_page_state.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace bench;

namespace {

constexpr const char *kStateClass = "TimelineScreenState";

QObject *timelineState(QQuickWindow *window) {
    for (QObject *object : window->findChildren<QObject *>())
        if (qstrcmp(object->metaObject()->className(), kStateClass) == 0)
            return object;
    return nullptr;
}

// The visible vertical list of posts: the tallest shown vertical ListView with rows that
// is not inside a post (the galleries are horizontal).
QQuickItem *postList(QQuickItem *root) {
    QQuickItem *best = nullptr;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickListView") && item->property("orientation").toInt() == Qt::Vertical &&
            item->property("model").value<QAbstractItemModel *>() && (!best || item->height() > best->height()))
            best = item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return best;
}

// The post pictures (gallery pages, named "Image n of N") whose middle is inside the list.
QList<QQuickItem *> picturesOnScreen(QQuickItem *list) {
    QList<QQuickItem *> out;
    if (!list)
        return out;
    const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickImage")) {
            const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (view.contains(at.center()) && view.intersects(at) &&
                item->property("source").toUrl().isValid() &&
                QAccessible::queryAccessibleInterface(item) &&
                QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name).startsWith(QLatin1String("Image ")))
                out << item;
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(list);
    return out;
}

// The number of posts in the member's timeline, read page by page from the service.
int timelineLength(DevServerFixture &server, const QString &username) {
    const auto record = server.login(username);
    const QString token = QString::fromStdString(record.value("fT", std::string()));
    const QString path = QStringLiteral("/api/v1.0/enrich/feed/timeline/%1/?api_key=%2&limit=100")
                             .arg(record.value("userId", qint64(0)))
                             .arg(server.apiKey());
    int total = 0;
    for (QString idLt;;) {
        const auto page = server.get(path + (idLt.isEmpty() ? QString() : QStringLiteral("&id_lt=") + idLt),
                                     {{"Authorization", token.toUtf8()}, {"stream-auth-type", "jwt"}}).json();
        if (!page.is_object() || !page.contains("results") || page["results"].empty())
            return total;
        total += int(page["results"].size());
        idLt = QString::fromStdString(page["results"].back().value("id", std::string()));
    }
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("posts"), QStringLiteral("posts"), QStringLiteral("N"), QStringLiteral("1000")});
    parser.addOption({QStringLiteral("step"), QStringLiteral("pixels a frame"), QStringLiteral("PX"), QStringLiteral("160")});
    parser.process(app);
    const int posts = std::max(30, parser.value(QStringLiteral("posts")).toInt());
    const double step = std::max(10.0, parser.value(QStringLiteral("step")).toDouble());

    DevServerFixture server({QStringLiteral("--seed"), QStringLiteral("bench:%1").arg(posts)});
    if (!startDevServer(server))
        return 1;
    SignedInWindow signedIn(server);
    QString error;
    if (!signedIn.start(QStringLiteral("alice"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QQuickWindow *window = signedIn.window();
    std::printf("renderer: %s\n", qPrintable(rendererDescription(window)));
    std::printf("seed: %d posts of 1 to 3 pictures (960 x 640 PNG, 100 stored)\n", posts);

    ChannelListPageState *mainPage = window->findChild<ChannelListPageState *>();
    if (!mainPage) {
        std::fprintf(stderr, "the main page was not found\n");
        return 1;
    }
    waitForFrame(window);
    const Memory onMainPage = memoryNow();

    QQuickItem *list = nullptr;
    const double firstPage = msUntilDrawn(
        signedIn.frames(), [&] { mainPage->setCurrentTab(ChannelListPageState::kExplore); },
        [&] {
            if (!timelineState(window))
                return false;
            list = postList(window->contentItem());
            return list && showsRows(list);
        },
        15000);
    if (!timelineState(window)) {
        std::printf("timeline screen not present: nothing measured\n");
        return 0;
    }
    if (firstPage < 0 || !list) {
        std::fprintf(stderr, "the timeline's first page was not drawn\n");
        return 1;
    }
    // The pictures are timed from the same opening: the first page's time plus the wait
    // from its frame to the frame with every picture on screen.
    const double picturesAfter = msUntilDrawn(signedIn.frames(), [] {}, [&] {
        const QList<QQuickItem *> pictures = picturesOnScreen(list);
        return !pictures.isEmpty() &&
               std::all_of(pictures.begin(), pictures.end(), [](QQuickItem *p) { return p->property("status").toInt() == 1; });
    });
    const double firstScreen = picturesAfter < 0 ? -1 : firstPage + picturesAfter;
    const Memory atFirstScreen = memoryNow();

    int checked = 0, oversized = 0;
    const double dpr = window->effectiveDevicePixelRatio();
    auto checkDecodedSizes = [&] {
        for (QQuickItem *picture : picturesOnScreen(list)) {
            if (picture->property("status").toInt() != 1)
                continue;
            ++checked;
            // A picture fitted into its page is decoded to cover the page, a few pixels over
            // it at most.
            const QSizeF decoded(picture->implicitWidth(), picture->implicitHeight());
            const double slack = 1.05 * dpr;
            if ((decoded.width() > picture->width() * slack + 1 || decoded.height() > picture->height() * slack + 1) &&
                ++oversized == 1)
                std::printf("oversized picture: %.0f x %.0f for a page of %.0f x %.0f at ratio %.1f\n", decoded.width(),
                            decoded.height(), picture->width(), picture->height(), dpr);
        }
    };
    checkDecodedSizes();

    auto *model = list->property("model").value<QAbstractItemModel *>();
    QObject *state = timelineState(window);
    // The first load has followed every staff member by now: the timeline is complete.
    const int length = timelineLength(server, QStringLiteral("alice"));
    std::printf("posts in the member's timeline: %d\n", length);
    // The list asks for the next page itself at its end; more may come while the model
    // holds fewer rows than the timeline, or until the state says it reached the end.
    auto hasMore = [&] {
        const QVariant atEnd = state ? state->property("atEnd") : QVariant();
        return atEnd.isValid() ? !atEnd.toBool() : model->rowCount() < length;
    };
    QObject checker;
    QObject::connect(window, &QQuickWindow::frameSwapped, &checker, checkDecodedSizes, Qt::QueuedConnection);
    const ScrollRun scroll = scrollThrough(signedIn.frames(), list, model, step, false, hasMore);
    const Memory atEnd = memoryNow();

    std::printf("first page drawn: %.0f ms (goal <= 400)\n", firstPage);
    std::printf("first screen of pictures: %.0f ms (goal <= 1500)\n", firstScreen);
    std::printf("%-34s %7s %7s %7s %7s\n", "frames (ms)", "p50", "p95", "p99", "max");
    printScrollRow("scroll to the last post", scroll);
    std::printf("posts loaded: %d\n", model->rowCount());
    printMemory("memory on the main page", onMainPage);
    printMemory("memory at the first screen", atFirstScreen);
    printMemory("memory at the end", atEnd);
    std::printf("resident growth over the main page: %.1f MiB (goal <= 150)\n", mib(atEnd.resident - onMainPage.resident));
    std::printf("pictures checked: %d, decoded above drawn x ratio: %d\n", checked, oversized);
    std::fflush(stdout);
    if (oversized > 0) {
        std::printf("FAIL: pictures decoded above their drawn size\n");
        return 1;
    }
    return 0;
}
