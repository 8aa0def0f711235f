/*
 * Catches whatever an event's delivery throws, reports it, and marks the event unhandled.
 */
#include "korvi_application.h"

#include "error_reporter.h"

bool KorviApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        platform::reportUnhandled(std::current_exception());
        return false;
    }
}
