#pragma once
// Where the desktop's portal service answers on the session bus.

#include <QString>

namespace platform::portal {

inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

}  // namespace platform::portal
