/*
 * Draws the watermark text, tilted and repeated once per cell, into a cached image that paint
 * copies at the item's top-left corner. A change to any input clears the cache and asks for a
 * repaint; a resize or a move to another screen only asks for one. paint calls updatePattern,
 * which rebuilds the image only when the covering grid or the device pixel ratio differs from the
 * cached ones, and each build bumps the build count and emits patternBuilt.
 */
#include "watermark.h"

#include <QPainter>
#include <QQuickWindow>

#include <cmath>

Watermark::Watermark(QQuickItem *parent) : QQuickPaintedItem(parent) {
    // With no buttons, hover or touch accepted and the item disabled, pointer input goes to the
    // items beneath.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
    setEnabled(false);
    // The cache must be dropped here: updatePattern compares only grid and ratio, so a new text or
    // colour would otherwise reuse the old image.
    connect(this, &Watermark::inputsChanged, this, [this] {
        clearCache();
        update();
    });
}

void Watermark::setText(const QString &text) {
    if (m_text != text) {
        m_text = text;
        emit inputsChanged();
    }
}

void Watermark::setColor(const QColor &color) {
    if (m_color != color) {
        m_color = color;
        emit inputsChanged();
    }
}

void Watermark::setFontSize(double size) {
    if (!qFuzzyCompare(m_fontSize, size)) {
        m_fontSize = size;
        emit inputsChanged();
    }
}

void Watermark::setCellWidth(double width) {
    if (!qFuzzyCompare(m_cellWidth, width)) {
        m_cellWidth = width;
        emit inputsChanged();
    }
}

void Watermark::setCellHeight(double height) {
    if (!qFuzzyCompare(m_cellHeight, height)) {
        m_cellHeight = height;
        emit inputsChanged();
    }
}

void Watermark::clearCache() {
    m_cachedGrid.reset();
    m_cachedRatio = 0;
    m_cachedPattern = QImage();
}

// A move alone needs no repaint, since the pattern is drawn at the item's own origin.
void Watermark::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void Watermark::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickPaintedItem::itemChange(change, value);
    // Moved to a screen of another scale: the next drawing builds the pattern for it.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        update();
}

bool Watermark::updatePattern() {
    return updatePattern(window() ? window()->effectiveDevicePixelRatio() : 1.0);
}

bool Watermark::updatePattern(qreal ratio) {
    // Two sizes that round up to the same grid share one pattern: a 400 by 310 item with 150-unit
    // cells is 3 by 3 either way, and shrinking it to 350 by 300 rebuilds nothing.
    const WatermarkGrid grid = WatermarkGrid::cover(size(), m_cellWidth, m_cellHeight);
    if (m_cachedGrid && *m_cachedGrid == grid && qFuzzyCompare(m_cachedRatio, ratio))
        return false;
    m_cachedPattern = buildPattern(grid, ratio);
    m_cachedGrid = grid;
    m_cachedRatio = ratio;
    ++m_builds;
    emit patternBuilt();
    return true;
}

QImage Watermark::buildPattern(const WatermarkGrid &grid, qreal ratio) const {
    // Device pixels for the whole grid, rounded up: 3 columns of 150 at ratio 1.5 give 675 pixels
    // across.
    const QSize pixels(static_cast<int>(std::ceil(grid.columns * m_cellWidth * ratio)),
                       static_cast<int>(std::ceil(grid.rows * m_cellHeight * ratio)));
    // An empty grid, as for an empty item or non-positive cells, yields a null image, and paint
    // then draws nothing.
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    if (m_text.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    // The pixel size is rounded and kept at least 1, so a size below 0.5 still draws.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(m_fontSize))));
    painter.setFont(font);
    painter.setPen(m_color);
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const QPointF centre((column + 0.5) * m_cellWidth, (row + 0.5) * m_cellHeight);
            painter.save();
            // Each copy is clipped to its cell, so tilted text never runs into a neighbour.
            painter.setClipRect(QRectF(column * m_cellWidth, row * m_cellHeight, m_cellWidth, m_cellHeight));
            painter.translate(centre);
            painter.rotate(30.0);  // π/6 clockwise
            // The box is twice the cell width, so text wider than a cell is still centred on the
            // cell before the clip cuts it.
            const QRectF box(-m_cellWidth, -m_cellHeight / 2, 2 * m_cellWidth, m_cellHeight);
            painter.drawText(box, Qt::AlignCenter, m_text);
            painter.restore();
        }
    }
    return image;
}

void Watermark::paint(QPainter *painter) {
    updatePattern();
    if (!m_cachedPattern.isNull())
        painter->drawImage(QPointF(0, 0), m_cachedPattern);
}
