/*
 * Helpers for benchmarks on a signed-in window. SignedInWindow stores a sign-in, starts a Program
 * on the devserver and waits for the home page to be connected. FrameTimer passes a marked
 * change's timestamp through two atomics, from synchronising to the swap, and emits the time taken
 * on its own thread. msUntilDrawn and scrollThrough mark changes on a FrameTimer to time an action
 * or each step of a scroll. The remaining functions find list views, describe the renderer and
 * print figures.
 */
#include "bench_window.h"

#include "devserver_fixture.h"
#include "home_page_state.h"
#include "my_app_state.h"
#include "scope.h"
#include "startup_report.h"
#include "devserver_sign_in.h"

#include "chat/korvi_chat_client.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRunnable>
#include <QSGRendererInterface>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace bench {

SignedInWindow::SignedInWindow(DevServerFixture &server, QString dataDirectory)
    : m_server(server), m_dataDirectory(std::move(dataDirectory)) {
    // With no data directory given, one inside the scratch folder is used.
    if (m_dataDirectory.isEmpty())
        m_dataDirectory = m_scratch.filePath(QStringLiteral("data"));
}

SignedInWindow::~SignedInWindow() = default;

bool SignedInWindow::start(const QString &username, QString *error,
                           const std::function<void(QQuickWindow *)> &onWindow) {
    // Ads load from the devserver, and the updater program is cleared.
    AppConfig config = devServerConfig(m_server);
    config.adConfigUrl = m_server.baseUrl() + QStringLiteral("/ads/config.json");
    config.updaterProgram.clear();
    // Stored before the Program starts, so it signs in from the store.
    if (!storeSignIn(m_server, m_store, username)) {
        *error = QStringLiteral("the account server refused %1").arg(username);
        return false;
    }
    ProgramOptions options;
    options.config = config;
    options.secureStore = &m_store;
    options.settingsFile = m_scratch.filePath(QStringLiteral("settings.ini"));
    options.dataDirectory = m_dataDirectory;
    m_program = std::make_unique<Program>(options);
    if (!m_program->start(error))
        return false;
    // The timer exists before the window is shown, so the first frames reach it.
    m_frames = std::make_unique<FrameTimer>(window());
    window()->resize(1000, 760);
    window()->show();
    // Runs before the wait, so the caller sees the window before the home page is up.
    if (onWindow)
        onWindow(window());
    if (!waitUntil([this] { return home() && home()->navigator() && chat() && chat()->isConnected(); })) {
        *error = QStringLiteral("the main page did not come up connected");
        return false;
    }
    return true;
}

QQuickWindow *SignedInWindow::window() const {
    return m_program ? m_program->window() : nullptr;
}

HomePageState *SignedInWindow::home() const {
    // findChild searches the window's children recursively.
    return window() ? window()->findChild<HomePageState *>() : nullptr;
}

chatkit::ChatClient *SignedInWindow::chat() const {
    HomePageState *h = home();
    return h && h->scope() ? h->scope()->chatClient() : nullptr;
}

MyAppState *SignedInWindow::shell() const {
    return m_program ? m_program->shell() : nullptr;
}

// Frames: the change is taken into a frame when that frame is synchronised (the GUI
// thread waits then), and shown at that frame's swap; both may run on the render thread.
FrameTimer::FrameTimer(QQuickWindow *window) : m_window(window) {
    m_clock.start();
    connect(window, &QQuickWindow::beforeSynchronizing, this, [this] {
        // The pending mark is taken once; a mark set after this sync waits for the next frame.
        const qint64 since = m_pendingSince.exchange(-1);
        if (since >= 0)
            m_inFrameSince = since;
    }, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        // Only a swap of a frame that took in a mark emits, and each mark emits once.
        const qint64 since = m_inFrameSince.exchange(-1);
        if (since < 0)
            return;
        // Converts nanoseconds to milliseconds: 16600000 ns gives 16.6.
        const double ms = (m_clock.nsecsElapsed() - since) / 1e6;
        // Queued to the timer's thread, because this lambda can run on the render thread.
        QMetaObject::invokeMethod(this, [this, ms] { emit frameShown(ms); }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

void FrameTimer::markChange(qint64 since) {
    // A negative `since` means now. msUntilDrawn passes its own start, so the time includes the
    // action itself.
    m_pendingSince = since >= 0 ? since : m_clock.nsecsElapsed();
    // Requests a frame so the mark does not wait for an unrelated one.
    m_window->update();
}

double msUntilDrawn(FrameTimer &frames, const std::function<void()> &action, const std::function<bool()> &shown,
                    int timeoutMs) {
    // The connections below go with this local object when the function returns.
    QObject context;
    bool marked = false;
    double result = -1;
    const qint64 start = frames.now();
    // Checked where each frame is prepared: after polishing, before synchronising.
    QObject::connect(frames.window(), &QQuickWindow::afterAnimating, &context, [&] {
        // `shown` is checked at each frame until it first holds; the mark carries the start taken
        // before the action.
        if (!marked && shown()) {
            marked = true;
            frames.markChange(start);
        }
    });
    QObject::connect(&frames, &FrameTimer::frameShown, &context, [&](double ms) {
        // Frames shown before this call's mark are ignored.
        if (marked)
            result = ms;
    });
    action();
    frames.window()->update();
    // On timeout, result stays -1.
    waitUntil([&] { return result >= 0; }, timeoutMs);
    return result;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    // qWaitFor processes events while it waits, so queued signals and frames go on.
    return QTest::qWaitFor(condition, timeoutMs);
}

bool waitForFrame(QQuickWindow *window, int timeoutMs) {
    // Calls already queued survive a disconnect and would write into a stack frame that is
    // gone; queued to a local context, they go with it.
    QObject context;
    bool swapped = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &context, [&] { swapped = true; }, Qt::QueuedConnection);
    window->update();
    return waitUntil([&] { return swapped; }, timeoutMs);
}

// Each shown frame moves the list by one step. At the edge, the run either ends or asks for
// another page and waits for rows or a reset before moving on. Every shown frame is recorded,
// including those while waiting.
ScrollRun scrollThrough(FrameTimer &frames, QQuickItem *list, QAbstractItemModel *model, double step, bool up,
                        const std::function<bool()> &hasMore, const std::function<void()> &requestMore, int maxPages) {
    ScrollRun run;
    if (!list || !model)
        return run;
    QObject context;
    bool waiting = false;
    const char *edge = up ? "atYBeginning" : "atYEnd";
    // contentY is clamped to the content's reach. Going down with origin 0, contentHeight 5000,
    // height 760, no margins, step 100 and y 4200 gives min(4240, 4300) = 4240.
    auto move = [&] {
        const double origin = list->property("originY").toDouble();
        const double y = list->property("contentY").toDouble();
        const double first = origin - list->property("topMargin").toDouble();
        const double last = origin + list->property("contentHeight").toDouble() - list->height() +
                            list->property("bottomMargin").toDouble();
        // Marked before contentY changes, so the frame that carries the move is the one timed.
        frames.markChange();
        list->setProperty("contentY", up ? std::max(first, y - step) : std::min(last, y + step));
    };
    QObject::connect(&frames, &FrameTimer::frameShown, &context, [&](double ms) {
        run.framesMs.append(ms);
        if (run.complete || waiting)
            return;
        if (qEnvironmentVariableIsSet("KORVI_BENCH_TRACE") && run.framesMs.size() % 50 == 0)
            std::fprintf(stderr, "frame %lld: contentY %.0f originY %.0f height %.0f at edge %d\n",
                         static_cast<long long>(run.framesMs.size()), list->property("contentY").toDouble(),
                         list->property("originY").toDouble(), list->property("contentHeight").toDouble(),
                         list->property(edge).toBool());
        if (!list->property(edge).toBool())
            return move();
        if (!hasMore()) {
            run.complete = true;
            return;
        }
        // Blocks further moves until `resume` sees the model change.
        waiting = true;
        if (requestMore)
            requestMore();
    });
    const auto resume = [&] {
        if (!waiting)
            return;
        waiting = false;
        ++run.pagesLoaded;
        move();
    };
    // Queued, so `resume` runs after the model's insertion or reset has been delivered.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &context, resume, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::modelReset, &context, resume, Qt::QueuedConnection);
    QElapsedTimer wall;
    wall.start();
    move();
    // A page may come empty (nothing more, no rows) or never: both end the run.
    qsizetype seen = 0;
    // Ends when complete, after maxPages pages (a negative value means no limit), or after 20 s
    // without a new frame.
    while (!run.complete && (maxPages < 0 || run.pagesLoaded < maxPages)) {
        if (!waitUntil([&] { return run.complete || run.framesMs.size() > seen || (waiting && !hasMore()); }, 20000))
            break;
        // A page was asked for and nothing more is said to exist: done without rows arriving.
        if (waiting && !hasMore())
            run.complete = true;
        seen = run.framesMs.size();
    }
    run.seconds = wall.elapsed() / 1000.0;
    return run;
}

void printScrollRow(const char *name, const ScrollRun &run) {
    // Columns are the 50th, 95th and 99th percentile and the longest frame, in ms.
    std::printf("%-34s %7.1f %7.1f %7.1f %7.1f  (%lld frames, %d pages loaded, %.1f s%s)\n", name,
                percentile(run.framesMs, 0.5), percentile(run.framesMs, 0.95), percentile(run.framesMs, 0.99),
                maximum(run.framesMs), static_cast<long long>(run.framesMs.size()), run.pagesLoaded, run.seconds,
                run.complete ? "" : ", END NOT REACHED");
}

QQuickItem *listViewOf(QQuickItem *root, const QAbstractItemModel *model) {
    // Depth-first search; an invisible item's whole subtree is skipped.
    if (!root || !root->isVisible())
        return nullptr;
    // The model is matched by pointer.
    if (root->inherits("QQuickListView") && root->property("model").value<QObject *>() == model)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = listViewOf(child, model))
            return found;
    return nullptr;
}

bool showsRows(QQuickItem *listView) {
    if (!listView || listView->property("count").toInt() == 0)
        return false;
    QQuickItem *first = nullptr;
    // Stays null when the view has not created an item for row 0.
    QMetaObject::invokeMethod(listView, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
    return first && first->isVisible() && first->height() > 0;
}

namespace {

// Runs as a render job with the OpenGL context current and writes the renderer and version strings
// under the caller's mutex.
class GlStrings : public QRunnable {
public:
    explicit GlStrings(QString *out, std::mutex *lock) : m_out(out), m_lock(lock) {}
    void run() override {
        QOpenGLContext *context = QOpenGLContext::currentContext();
        if (!context)
            return;
        QOpenGLFunctions *f = context->functions();
        const auto text = [f](GLenum name) {
            const auto *value = reinterpret_cast<const char *>(f->glGetString(name));
            return value ? QString::fromLatin1(value) : QString();
        };
        std::lock_guard guard(*m_lock);
        *m_out = text(GL_RENDERER) + QStringLiteral(", ") + text(GL_VERSION);
    }

private:
    QString *m_out;
    std::mutex *m_lock;
};

}  // namespace

QString rendererDescription(QQuickWindow *window) {
    QString api;
    switch (window->rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software: api = QStringLiteral("software (QPainter)"); break;
    case QSGRendererInterface::OpenGL: api = QStringLiteral("OpenGL"); break;
    case QSGRendererInterface::Vulkan: api = QStringLiteral("Vulkan"); break;
    case QSGRendererInterface::Metal: api = QStringLiteral("Metal"); break;
    case QSGRendererInterface::Direct3D11: api = QStringLiteral("Direct3D 11"); break;
    default: api = QStringLiteral("other"); break;
    }
    QString gl;
    std::mutex lock;
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
        window->scheduleRenderJob(new GlStrings(&gl, &lock), QQuickWindow::BeforeRenderingStage);
        // Waits for a swapped frame so the job scheduled before rendering has run. If it has not,
        // `gl` stays empty and no parenthesis is printed.
        waitForFrame(window);
    }
    // Taken so the read of `gl` below happens under the lock the job writes under.
    std::lock_guard guard(lock);
    const QByteArray loop = qgetenv("QSG_RENDER_LOOP");
    return QStringLiteral("%1%2; platform %3; render loop %4")
        .arg(api, gl.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(gl), QGuiApplication::platformName(),
             loop.isEmpty() ? QStringLiteral("default") : QString::fromLatin1(loop));
}

double median(QList<double> values) {
    return percentile(std::move(values), 0.5);
}

// Nearest rank: ceil(fraction × n) − 1, clamped into the list. For 7 values, 0.5 picks index 3 and
// 0.95 picks index 6. An empty list gives -1.
double percentile(QList<double> values, double fraction) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const auto rank = qsizetype(std::ceil(fraction * double(values.size())));
    return values[std::clamp<qsizetype>(rank - 1, 0, values.size() - 1)];
}

double maximum(const QList<double> &values) {
    return values.isEmpty() ? -1 : *std::max_element(values.begin(), values.end());
}

void printTimings(const char *name, const QList<double> &values, int width) {
    // Columns are median, least and most; an empty list prints -1 in each.
    const double least = values.isEmpty() ? -1 : *std::min_element(values.begin(), values.end());
    std::printf("%-*s %7.1f %7.1f %7.1f\n", width, name, median(values), least, maximum(values));
    std::fflush(stdout);
}

bool startDevServer(DevServerFixture &server) {
    QString error;
    if (server.start(&error))
        return true;
    std::fprintf(stderr, "devserver: %s\n", qPrintable(error));
    return false;
}

double mib(long long kib) {
    return kib / 1024.0;
}

Memory memoryNow() {
    return {residentKiB(), privateResidentKiB()};
}

void printMemory(const char *name, const Memory &memory) {
    std::printf("%-30s %8.1f %8.1f\n", name, mib(memory.resident), mib(memory.own));
    std::fflush(stdout);
}

}  // namespace bench
