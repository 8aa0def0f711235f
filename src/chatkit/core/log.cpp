#include "chatkit/core/log.h"

namespace chatkit {

Q_LOGGING_CATEGORY(lcChat, "chatkit")

void setLogLevel(LogLevel level) {
    auto &category = const_cast<QLoggingCategory &>(lcChat());
    category.setEnabled(QtDebugMsg, level <= LogLevel::All);
    category.setEnabled(QtInfoMsg, level <= LogLevel::Info);
    category.setEnabled(QtWarningMsg, level <= LogLevel::Warning);
    category.setEnabled(QtCriticalMsg, level <= LogLevel::Severe);
}

}  // namespace chatkit
