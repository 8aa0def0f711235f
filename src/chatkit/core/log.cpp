/*
 * Defines the shared lcChat category and maps a ClientLog's level onto Qt's message types:
 * Warning, for instance, enables warnings and criticals, and Off enables none.
 */
#include "chatkit/core/log.h"

namespace chatkit {

Q_LOGGING_CATEGORY(lcChat, "chatkit")

ClientLog::ClientLog(LogLevel level) : QLoggingCategory("chatkit"), m_level(level) {
    setEnabled(QtDebugMsg, level <= LogLevel::All);
    setEnabled(QtInfoMsg, level <= LogLevel::Info);
    setEnabled(QtWarningMsg, level <= LogLevel::Warning);
    setEnabled(QtCriticalMsg, level <= LogLevel::Severe);
}

}  // namespace chatkit
