/*
 * Turns a logical selection into a plan of device-pixel rectangles, one per screen it touches,
 * then paints the result from the per-screen grabs by that plan. Pieces refer to screens by index,
 * so the screens given to planRegionCapture must be in the same order as the grabs given to
 * assembleRegion.
 */
#include "region_capture_geometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Logical edges to device edges: rounding edges, not sizes, keeps neighbouring pieces
// without gaps or overlaps.
int deviceEdge(int logical, int origin, qreal ratio) {
    // Example: logical edge 101 on a screen at origin 0 with ratio 1.5 gives lround(151.5) = 152.
    return int(std::lround((logical - origin) * ratio));
}

QRect deviceRect(const QRect &logical, QPoint origin, qreal ratio) {
    const int left = deviceEdge(logical.x(), origin.x(), ratio);
    const int top = deviceEdge(logical.y(), origin.y(), ratio);
    const int right = deviceEdge(logical.x() + logical.width(), origin.x(), ratio);
    const int bottom = deviceEdge(logical.y() + logical.height(), origin.y(), ratio);
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

CapturePlan planRegionCapture(const QRect &selection, const QList<ScreenGrab> &screens) {
    CapturePlan plan;
    if (selection.isEmpty())
        return plan;
    // Only screens the selection touches set the scale, and the finest of them wins. A ratio still
    // at 0 means the selection misses every screen.
    qreal ratio = 0;
    for (const ScreenGrab &screen : screens)
        if (screen.geometry.intersects(selection))
            ratio = std::max(ratio, screen.devicePixelRatio);
    if (ratio <= 0)
        return plan;
    plan.devicePixelRatio = ratio;
    plan.size = deviceRect(QRect(QPoint(0, 0), selection.size()), QPoint(0, 0), ratio).size();
    for (int i = 0; i < screens.size(); ++i) {
        const ScreenGrab &screen = screens[i];
        const QRect part = screen.geometry.intersected(selection);
        if (part.isEmpty())
            continue;
        // Clipped to the grab's actual size, so rounding never reaches past its edge.
        const QRect source = deviceRect(part, screen.geometry.topLeft(), screen.devicePixelRatio)
                                 .intersected(QRect(QPoint(0, 0), screen.imageSize));
        // Uses the plan's ratio, not the screen's. A 100×100 logical part on a ratio-1 screen
        // becomes 200×200 in a ratio-2 plan, and drawImage scales it up.
        const QRect target = deviceRect(part, selection.topLeft(), ratio);
        if (!source.isEmpty() && !target.isEmpty())
            plan.pieces.append({i, source, target});
    }
    // If no piece survives clipping, the size is cleared too, so callers see a single empty state.
    if (plan.pieces.isEmpty())
        plan = {};
    return plan;
}

QRect dragRectangle(QPoint from, QPoint to) {
    // Example: a drag from (5,8) to (2,3) gives x 2, y 3, size 4×6.
    return QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                 QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
}


QImage assembleRegion(const CapturePlan &plan, const QList<QImage> &grabs) {
    if (plan.isEmpty())
        return {};
    QImage result(plan.size, QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    // Smoothing only matters where a piece is scaled up to the plan's finer ratio.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const CapturePiece &piece : plan.pieces) {
        if (piece.screen < 0 || piece.screen >= grabs.size())
            continue;
        QImage grab = grabs[piece.screen];
        grab.setDevicePixelRatio(1);  // rectangles are in device pixels
        painter.drawImage(piece.target, grab, piece.source);
    }
    painter.end();
    return result;
}

}  // namespace platform
