#pragma once
// The geometry of the watermark: how many rows and columns of cells cover an area, and
// whether the pattern drawn last can be drawn again.

#include <QSizeF>

struct WatermarkGrid {
    int rows = 0;
    int columns = 0;

    // Cells cover the area from its top-left corner and may run past its far edges.
    static WatermarkGrid cover(const QSizeF &area, double cellWidth, double cellHeight);
    bool operator==(const WatermarkGrid &other) const = default;
};
