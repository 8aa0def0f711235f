/*
 * Rounds each side up: a 400 by 310 area in 150-unit cells gives 3 rows and 3 columns;
 * non-positive cells or an empty area give 0 by 0.
 */
#include "watermark_grid.h"

#include <cmath>

WatermarkGrid WatermarkGrid::cover(const QSizeF &area, double cellWidth, double cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0 || area.isEmpty())
        return {};
    return {static_cast<int>(std::ceil(area.height() / cellHeight)),
            static_cast<int>(std::ceil(area.width() / cellWidth))};
}
