#pragma once
// Region capture on Wayland, where programs cannot read the screen: the desktop portal's
// interactive Screenshot lets the member select the region in the desktop's own tool, and
// its file is moved to our path. Without a portal, capture is not allowed.

#include "region_capture.h"

#include <QDBusConnection>

namespace platform {

class PortalRegionCapture : public RegionCapture {
public:
    explicit PortalRegionCapture(QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<bool> isAllowed() override;
    // The portal asks the member itself when the capture starts.
    QCoro::Task<bool> requestAccess() override;
    QCoro::Task<std::optional<CapturedRegion>> capture(QString path) override;

private:
    QDBusConnection m_bus;
};

// Moves `from` to `to` (replacing it), copying across file systems; false on failure.
bool moveFileReplacing(const QString &from, const QString &to);

}  // namespace platform
