#pragma once
// The kit's logging: one category, "chatkit", whose threshold follows the client's log
// level. Never log tokens or socket addresses (they carry the token).

#include <QLoggingCategory>

namespace chatkit {

Q_DECLARE_LOGGING_CATEGORY(lcChat)

// Levels in increasing severity; a client logs its level and above.
enum class LogLevel { All, Info, Warning, Severe, Off };

void setLogLevel(LogLevel level);

}  // namespace chatkit
