#pragma once
// The arithmetic of cutting a selected region out of screen grabs. Screens sit in one
// logical coordinate space (origins may be negative, left of or above the primary
// screen); each grab is in its screen's device pixels. The region is cut in device
// pixels, so nothing is scaled on a HiDPI screen; when it spans screens of different
// pixel ratios, the finer ratio wins and the coarser part is scaled up to it.

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

namespace platform {

struct ScreenGrab {
    QRect geometry;            // logical
    qreal devicePixelRatio = 1;
    QSize imageSize;           // the grab, device pixels
};

struct CapturePiece {
    int screen = -1;  // index into the grabs
    QRect source;     // in that grab, device pixels
    QRect target;     // in the result, device pixels
    friend bool operator==(const CapturePiece &, const CapturePiece &) = default;
};

struct CapturePlan {
    QSize size;  // of the result, device pixels
    qreal devicePixelRatio = 1;
    QList<CapturePiece> pieces;
    bool isEmpty() const { return pieces.isEmpty(); }
};

// How `selection` (logical) is assembled from `screens`; empty when it touches none.
CapturePlan planRegionCapture(const QRect &selection, const QList<ScreenGrab> &screens);

// The rectangle between two points of a drag, both corners included.
QRect dragRectangle(QPoint from, QPoint to);

// The result of `plan` drawn from `grabs` (one per screen, in the plan's order); parts of
// the region no screen covers stay black.
QImage assembleRegion(const CapturePlan &plan, const QList<QImage> &grabs);

}  // namespace platform
