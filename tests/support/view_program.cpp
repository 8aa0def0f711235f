/*
 * Runs the whole program inside a test against the fixture's own devserver. startProgram points
 * the program's settings at the server and puts its settings file and data directory in a
 * temporary scratch directory, so the server must be started first. startProgramSignedIn writes a
 * demo sign-in into the fixture's store before starting. Pictures are saved only once successive
 * window grabs stop changing.
 */
#include "view_program.h"

#include "home_page_state.h"
#include "my_app_state.h"
#include "navigator.h"
#include "preferences.h"
#include "program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace {

// The window's picture once two grabs in a row match, or the last one after `timeoutMs`
// (a busy indicator never holds still).
QImage stillPicture(QQuickWindow *window, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    // Whole images are compared, so a single changed pixel restarts the wait for the next 50 ms
    // pair.
    QImage last = window->grabWindow();
    while (clock.elapsed() < timeoutMs) {
        QTest::qWait(50);  // lets running animations advance a frame or more
        QImage next = window->grabWindow();
        if (next == last)
            return next;
        last = std::move(next);
    }
    qInfo("the window kept changing for %d ms", timeoutMs);
    return last;
}

}  // namespace

ViewProgram::ViewProgram() = default;

ViewProgram::~ViewProgram() {
    stopProgram();
}

bool ViewProgram::startServer(QString *error) {
    return server.start(error);
}

bool ViewProgram::startProgram(QString *error, platform::SecureStore *secureStore) {
    ProgramOptions options;
    options.config = devServerConfig(server);
    // A store the test brings replaces the fixture's own; it must outlive the program.
    options.secureStore = secureStore ? secureStore : &store;
    options.settingsFile = m_scratch.filePath(QStringLiteral("settings.ini"));
    options.dataDirectory = m_scratch.filePath(QStringLiteral("data"));
    m_program = std::make_unique<Program>(options);
    if (m_program->start(error))
        return true;
    // After a failed start the program is dropped at once, so program() and window() give null.
    m_program.reset();
    return false;
}

bool ViewProgram::startProgramSignedIn(const QString &username, QString *error) {
    // Only the program's start decides the result returned here.
    storeSignIn(server, store, username);
    return startProgram(error);
}

void ViewProgram::stopProgram() {
    m_program.reset();
}

QQuickWindow *ViewProgram::window() const {
    return m_program ? m_program->window() : nullptr;
}

HomePageState *ViewProgram::homePage() const {
    // The main page is not shown while the splash still covers the window, though its
    // controls already are in the scene under it.
    if (!m_program || !m_program->shell()->splash()->done())
        return nullptr;
    // The home page state is looked up among the window's children and counted only once it has a
    // navigator.
    auto *home = window() ? window()->findChild<HomePageState *>() : nullptr;
    return home && home->navigator() ? home : nullptr;
}

bool ViewProgram::waitForPagesToSettle(int timeoutMs) const {
    return QTest::qWaitFor([this] {
        const auto items = window()->findChildren<QQuickItem *>();
        return std::none_of(items.cbegin(), items.cend(), [](const QQuickItem *item) {
            // A StackView reports busy while a push or pop transition runs; the wait ends when no
            // StackView in the window is busy.
            return item->inherits("QQuickStackView") && item->property("busy").toBool();
        });
    }, timeoutMs);
}

bool ViewProgram::savePicture(const QString &name) const {
    const QImage image = stillPicture(window());
    // The directory named by the macro is created when absent.
    QDir().mkpath(QStringLiteral(KORVI_VIEW_IMAGES));
    const QString path = QStringLiteral(KORVI_VIEW_IMAGES "/%1.png").arg(name);
    qInfo("picture: %s", qPrintable(path));
    // A null grab counts as failure and nothing is written.
    return !image.isNull() && image.save(path);
}

bool ViewProgram::savePicturesInBothThemes(const QString &name) const {
    platform::Preferences *preferences = m_program->preferences();
    // Theme 1 gives the light picture and -1 the dark one; the earlier theme is put back even when
    // a save fails.
    const int before = preferences->theme();
    preferences->setTheme(1);
    const bool light = savePicture(name + QStringLiteral("-light"));
    preferences->setTheme(-1);
    const bool dark = savePicture(name + QStringLiteral("-dark"));
    preferences->setTheme(before);
    return light && dark;
}
