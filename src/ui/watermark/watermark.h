#pragma once
// A faint, repeated, tilted text over the whole window (the signed-in user's id), so any
// picture of the screen carries it. It takes no pointer input: every click reaches the
// page under it. The pattern is cached and rebuilt only when the number of rows or
// columns, the screen's scale factor or an input changes.

#include "watermark_grid.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickPaintedItem>
#include <optional>

class Watermark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY inputsChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY inputsChanged)
    Q_PROPERTY(double cellWidth READ cellWidth WRITE setCellWidth NOTIFY inputsChanged)
    Q_PROPERTY(double cellHeight READ cellHeight WRITE setCellHeight NOTIFY inputsChanged)
    Q_PROPERTY(int rows READ rows NOTIFY patternBuilt)
    Q_PROPERTY(int columns READ columns NOTIFY patternBuilt)
    Q_PROPERTY(int builds READ builds NOTIFY patternBuilt)
public:
    explicit Watermark(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    double cellWidth() const { return m_cellWidth; }
    void setCellWidth(double width);
    double cellHeight() const { return m_cellHeight; }
    void setCellHeight(double height);

    // The grid of the cached pattern (0 by 0 before the first drawing).
    int rows() const { return m_cachedGrid ? m_cachedGrid->rows : 0; }
    int columns() const { return m_cachedGrid ? m_cachedGrid->columns : 0; }
    // How many times a pattern was built; a drawing from the cache does not count.
    int builds() const { return m_builds; }

    // Brings the cache up to date for the current size and the window's scale factor (or
    // the given one); true when it built a new pattern.
    bool updatePattern();
    bool updatePattern(qreal devicePixelRatio);
    const QImage &pattern() const { return m_cachedPattern; }

    void paint(QPainter *painter) override;

signals:
    void inputsChanged();
    void patternBuilt();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void clearCache();
    QImage buildPattern(const WatermarkGrid &grid, qreal ratio) const;

    QString m_text;
    QColor m_color = QColor::fromRgba(0x08FFFF00);
    double m_fontSize = 14;
    double m_cellWidth = 150;
    double m_cellHeight = 150;
    std::optional<WatermarkGrid> m_cachedGrid;
    qreal m_cachedRatio = 0;
    QImage m_cachedPattern;
    int m_builds = 0;
};
