/*
 * Walks the current thread's return addresses with backtrace and resolves each through dladdr to
 * its module and symbol, demangled when possible. Frames without symbol information keep only
 * their address.
 */
#include "stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>

namespace platform {

QList<StackFrame> captureStack(int skip) {
    void *addresses[64];
    const int count = backtrace(addresses, 64);
    QList<StackFrame> frames;
    // Starting at skip + 1 also drops captureStack's own frame. At most 64 addresses are read, so
    // deeper stacks lose their outermost frames.
    for (int i = skip + 1; i < count; ++i) {
        StackFrame frame;
        frame.address = reinterpret_cast<quintptr>(addresses[i]);
        Dl_info info{};
        if (dladdr(addresses[i], &info)) {
            if (info.dli_fname)
                frame.module = QString::fromLocal8Bit(info.dli_fname);
            if (info.dli_sname) {
                int status = 0;
                char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                frame.function = QString::fromLocal8Bit(status == 0 && demangled ? demangled : info.dli_sname);
                std::free(demangled);
            }
        }
        frames.append(frame);
    }
    return frames;
}

}  // namespace platform
