#include "window_raise.h"

#include <QGuiApplication>
#include <QWindow>

namespace platform {

void raiseProgramWindow(const QString &activationToken) {
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // The program's window is its one top-level Qt Quick window (popups are children).
        if (!window->inherits("QQuickWindow") || window->transientParent())
            continue;
        if (!window->isVisible() || (window->windowState() & Qt::WindowMinimized))
            window->showNormal();
        window->raise();
        window->requestActivate();
        return;
    }
}

}  // namespace platform
