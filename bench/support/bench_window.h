#pragma once
// What the window benchmarks share: the real program signed in against a devserver, frames
// timed from a change to the frame that shows it, list views found by their model, the
// renderer in use and simple statistics.

#include "program.h"
#include "secure_store.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>

class DevServerFixture;
class HomePageState;
class QAbstractItemModel;
class QQuickItem;
class QQuickWindow;
namespace chatkit {
class ChatClient;
}

namespace bench {

class FrameTimer;

// The program with `username` signed in, its window shown at 1000 × 760, connected.
class SignedInWindow {
public:
    // `dataDirectory` empty: a fresh one for this run.
    explicit SignedInWindow(DevServerFixture &server, QString dataDirectory = {});
    ~SignedInWindow();

    // `onWindow` runs once the window exists, before the main page comes up.
    bool start(const QString &username, QString *error, const std::function<void(QQuickWindow *)> &onWindow = {});
    QQuickWindow *window() const;
    HomePageState *home() const;
    chatkit::ChatClient *chat() const;
    MyAppState *shell() const;
    // The window's frame timer, made with the window.
    FrameTimer &frames() const { return *m_frames; }

private:
    DevServerFixture &m_server;
    QTemporaryDir m_scratch;
    QString m_dataDirectory;
    platform::MemorySecureStore m_store;
    // Outlives the window and its render thread, which calls into it.
    std::unique_ptr<FrameTimer> m_frames;
    std::unique_ptr<Program> m_program;
};

// Times frames: from a moment the benchmark names (a change it made, the start of an
// action) to the swap of the first frame synchronised after it. One per window, living
// longer than the window: its render thread calls in.
class FrameTimer : public QObject {
    Q_OBJECT
public:
    explicit FrameTimer(QQuickWindow *window);

    QQuickWindow *window() const { return m_window; }
    // Nanoseconds on the timer's clock.
    qint64 now() const { return m_clock.nsecsElapsed(); }
    // GUI thread: the next frame synchronised counts from `since` (now by default).
    void markChange(qint64 since = -1);

signals:
    // GUI thread, after each counted frame reached the screen: milliseconds since the mark.
    void frameShown(double ms);

private:
    QQuickWindow *m_window;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_pendingSince{-1};
    std::atomic<qint64> m_inFrameSince{-1};
};

// Runs `action`, then waits until `shown` holds when a frame is prepared and that frame is
// on screen; the milliseconds from the action's start, or -1 after `timeoutMs`.
double msUntilDrawn(FrameTimer &frames, const std::function<void()> &action, const std::function<bool()> &shown,
                    int timeoutMs = 30000);

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000);
// Waits for the window's next frame on screen.
bool waitForFrame(QQuickWindow *window, int timeoutMs = 5000);

// Frames of a list scrolled from one end to the other.
struct ScrollRun {
    QList<double> framesMs;
    int pagesLoaded = 0;
    double seconds = 0;
    bool complete = false;  // the far end reached with nothing more to load
};

// Moves `list` by `step` pixels a frame, up (towards contentY's start) or down, each frame
// counted from the move. At the end it asks for more rows while `hasMore` holds (the
// view may ask itself: `requestMore` may do nothing) and goes on when `model` gets rows.
// `maxPages` >= 0 stops after that many pages (a shorter run on a slow machine).
ScrollRun scrollThrough(FrameTimer &frames, QQuickItem *list, QAbstractItemModel *model, double step, bool up,
                        const std::function<bool()> &hasMore, const std::function<void()> &requestMore = {},
                        int maxPages = -1);
// "name  p50 p95 p99 max (frames, pages, seconds)".
void printScrollRow(const char *name, const ScrollRun &run);

// The visible ListView under `root` whose model is `model`, or null.
QQuickItem *listViewOf(QQuickItem *root, const QAbstractItemModel *model);
// Whether the list has laid out and shows its first row.
bool showsRows(QQuickItem *listView);

// "OpenGL (llvmpipe ...)", "software" and so on, with the platform and render loop.
QString rendererDescription(QQuickWindow *window);

double median(QList<double> values);
// The value below which `fraction` of the values lie (nearest rank).
double percentile(QList<double> values, double fraction);
double maximum(const QList<double> &values);
// Prints "name  median  min  max" (ms), the name padded to `width`, and flushes.
void printTimings(const char *name, const QList<double> &values, int width = 34);
// Starts the devserver; false, with the reason on stderr, when it cannot.
bool startDevServer(DevServerFixture &server);
double mib(long long kib);

// Resident memory now, KiB: all of it and the process's own part.
struct Memory {
    long long resident = -1;
    long long own = -1;
};
Memory memoryNow();
// "name   resident  private" in MiB.
void printMemory(const char *name, const Memory &memory);

}  // namespace bench
