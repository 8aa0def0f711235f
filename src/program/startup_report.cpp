/*
 * Supports the start-up benchmark with Linux /proc readings. The process age comes from stat and
 * uptime, and memory from status lines. A hook on the shell's appBuilt signal prints a result line
 * and exits.
 */
#include "startup_report.h"

#include "my_app_state.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Milliseconds since this process started (Linux: from /proc/self/stat).
qint64 msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold spaces, so fields are split only after the last ')'
    // and the space that follows it.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();  // field 22 of the whole line
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    // The start time is in clock ticks since boot. At 100 ticks per second, an uptime of 1000.5 s
    // and a start of 99800 ticks give (1000.5 − 998) × 1000 = 2500 ms.
    return static_cast<qint64>((upSeconds - startTicks / sysconf(_SC_CLK_TCK)) * 1000.0);
}

}  // namespace

namespace {

// A "Name:   N kB" line of /proc/self/status, or -1.
long long statusKiB(const char *name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s+(\\d+) kB"));
    const auto match = re.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

}  // namespace

long long residentKiB() {
    return statusKiB("VmRSS");
}

long long privateResidentKiB() {
    return statusKiB("RssAnon");
}

void reportStartupAndQuit(MyAppState *shell, QQuickWindow *window) {
    QObject::connect(shell, &MyAppState::appBuilt, window, [window](const QString &route) {
        if (route != QLatin1String("/home")) {
            std::printf("startup login_page\n");
            std::fflush(stdout);
            // Exit code 3 tells the benchmark that the run ended on the login page.
            QCoreApplication::exit(3);
            return;
        }
        // The frame after the main page's first layout: the page is on screen.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
            // The handler holds the connection in a shared pointer, so it can cut itself after the
            // first frame.
            QObject::disconnect(*connection);
            std::printf("startup home_drawn_ms=%lld rss_kib=%lld\n", msSinceProcessStart(), residentKiB());
            std::fflush(stdout);
            // The exit waits for the next event-loop turn instead of running inside the frame
            // signal.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        });
        // Requests a frame so that frameSwapped arrives even if nothing else redraws.
        window->update();
    });
}
