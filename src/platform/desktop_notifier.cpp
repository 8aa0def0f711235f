/*
 * Keeps the program's notifier in a QPointer, so once that notifier is destroyed, current() gives
 * null.
 */
#include "desktop_notifier.h"

#include <QPointer>

namespace platform {

namespace {
QPointer<DesktopNotifier> &installed() {
    static QPointer<DesktopNotifier> notifier;
    return notifier;
}
}  // namespace

DesktopNotifier *DesktopNotifier::current() {
    return installed();
}

void DesktopNotifier::setCurrent(DesktopNotifier *notifier) {
    installed() = notifier;
}

}  // namespace platform
