#pragma once
// The kit's logging. Each client logs through a "chatkit" category of its own whose
// threshold is that client's log level, so one client's level never changes another's;
// parts that serve no single client (the offline store, detached tasks) use `lcChat`.
// Never log tokens or socket addresses (they carry the token).

#include <QLoggingCategory>

namespace chatkit {

Q_DECLARE_LOGGING_CATEGORY(lcChat)

// Levels in increasing severity; a client logs its level and above.
enum class LogLevel { All, Info, Warning, Severe, Off };

// A "chatkit" category with the thresholds of `level`.
class ClientLog : public QLoggingCategory {
public:
    explicit ClientLog(LogLevel level);
    LogLevel level() const { return m_level; }

private:
    LogLevel m_level;
};

}  // namespace chatkit
