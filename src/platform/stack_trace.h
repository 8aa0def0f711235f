#pragma once
// The call stack of the current thread, symbolised as far as the binary allows.

#include <QList>
#include <QString>

namespace platform {

struct StackFrame {
    QString function;  // demangled when possible
    QString module;    // the binary or library
    quint64 address = 0;
};

// Innermost frame first; `skip` drops frames of the caller's own machinery.
QList<StackFrame> captureStack(int skip = 0);

}  // namespace platform
