/*
 * Tests Watermark, which tiles a text over an area in 150 by 150 cells. WatermarkGrid::cover
 * chooses how many rows and columns the cells need. updatePattern rebuilds the tiled image only
 * when the grid, the inputs or the scale change, and builds() counts how many rebuilds happened.
 * The last test checks that a Watermark placed above a page lets clicks through to it.
 */
#include "watermark.h"

#include <QMouseEvent>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {
// Counts the clicks that reach it.
class ClickTarget : public QQuickItem {
public:
    // Only the left button is accepted, which matches the clicks the test sends.
    explicit ClickTarget(QQuickItem *parent) : QQuickItem(parent) { setAcceptedMouseButtons(Qt::LeftButton); }
    int clicks = 0;

protected:
    // A Qt Quick item must accept the press in order to receive the matching release, and only the
    // release is counted.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *) override { ++clicks; }
};
}  // namespace

class WatermarkTest : public QObject {
    Q_OBJECT
private slots:
    // A size that does not divide evenly gets a partial extra cell, and an exact multiple gets
    // none. For example, 1000/150 ≈ 6.67 gives 7 columns, 1050/150 is exactly 7, and 1051 needs 8.
    // 300 by 150 gives 2 columns and 1 row, and 0 by 0 gives none.
    void gridCoversTheArea_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("1000x700") << QSizeF(1000, 700) << 5 << 7;
        QTest::newRow("1040 wide keeps 7") << QSizeF(1040, 700) << 5 << 7;
        QTest::newRow("1051 wide gives 8") << QSizeF(1051, 700) << 5 << 8;
        QTest::newRow("exact multiple") << QSizeF(300, 150) << 1 << 2;
        QTest::newRow("empty") << QSizeF(0, 0) << 0 << 0;
    }
    void gridCoversTheArea() {
        QFETCH(QSizeF, size);
        QFETCH(int, rows);
        QFETCH(int, columns);
        const WatermarkGrid grid = WatermarkGrid::cover(size, 150, 150);
        QCOMPARE(grid.rows, rows);
        QCOMPARE(grid.columns, columns);
    }

    void patternIsCachedUntilGridOrInputsChange() {
        Watermark mark;
        mark.setText(QStringLiteral("10000103"));
        mark.setSize(QSizeF(1000, 700));
        // The pattern covers whole cells, so 7 by 5 cells of 150 give 1050 by 750 pixels.
        QVERIFY(mark.updatePattern());
        QCOMPARE(mark.rows(), 5);
        QCOMPARE(mark.columns(), 7);
        QCOMPARE(mark.pattern().size(), QSize(1050, 750));

        mark.setSize(QSizeF(1040, 700));
        // 1040 wide still needs 7 by 5 cells, so nothing is rebuilt, the call returns false and
        // the build count stays at 1.
        QVERIFY(!mark.updatePattern());
        QCOMPARE(mark.builds(), 1);

        mark.setSize(QSizeF(1051, 700));
        QVERIFY(mark.updatePattern());
        QCOMPARE(mark.columns(), 8);

        mark.setColor(QColor::fromRgba(0x080000FF));  // new input empties the cache
        QVERIFY(mark.updatePattern());
        // There are three builds: the first one, the one for the eighth column and the one for the
        // new colour.
        QCOMPARE(mark.builds(), 3);
    }

    void textIsDrawnOnlyWhenSet() {
        Watermark mark;
        mark.setSize(QSizeF(300, 300));
        mark.setColor(QColor(255, 0, 0, 255));
        mark.updatePattern();
        auto opaquePixels = [](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += qAlpha(image.pixel(x, y)) > 0;
            return count;
        };
        // With no text set, every pixel is fully transparent even though the colour is opaque.
        QCOMPARE(opaquePixels(mark.pattern()), 0);  // signed out: nothing visible
        mark.setText(QStringLiteral("10000103"));
        mark.updatePattern();
        QVERIFY(opaquePixels(mark.pattern()) > 50);
    }

    // A screen of another scale needs a pattern of another pixel size.
    void patternFollowsTheScaleFactor() {
        Watermark mark;
        mark.setText(QStringLiteral("10000103"));
        mark.setSize(QSizeF(300, 150));
        // The pattern's pixel size is the grid size times the scale. The 2 by 1 grid at 1.0 gives
        // 300 by 150, at 2.0 gives 600 by 300 with that device pixel ratio, and at 1.5 gives 450
        // by 225.
        QVERIFY(mark.updatePattern(1.0));
        QCOMPARE(mark.pattern().size(), QSize(300, 150));
        // The same scale again changes nothing, so the call returns false.
        QVERIFY(!mark.updatePattern(1.0));
        QVERIFY(mark.updatePattern(2.0));
        QCOMPARE(mark.pattern().size(), QSize(600, 300));
        QCOMPARE(mark.pattern().devicePixelRatio(), 2.0);
        QVERIFY(mark.updatePattern(1.5));
        QCOMPARE(mark.pattern().size(), QSize(450, 225));
        QCOMPARE(mark.builds(), 3);
    }

    // A click on the watermark reaches the page under it.
    void clicksReachThePageBelow() {
        QQuickWindow window;
        window.resize(400, 300);
        auto *below = new ClickTarget(window.contentItem());
        below->setSize(QSizeF(400, 300));
        auto *mark = new Watermark(window.contentItem());
        mark->setText(QStringLiteral("10000103"));
        mark->setSize(QSizeF(400, 300));
        mark->setZ(1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // childAt finds the watermark at the click point, so the later click passes through it
        // rather than landing beside it.
        QCOMPARE(window.contentItem()->childAt(200, 150), mark);  // the watermark is on top
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
        QTRY_COMPARE(below->clicks, 1);
        // A second point near the corner shows that the pass-through is not limited to the centre.
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 280));
        QTRY_COMPARE(below->clicks, 2);
    }
};

// QTEST_MAIN is used here because showing a QQuickWindow needs a QGuiApplication.
QTEST_MAIN(WatermarkTest)
#include "tst_watermark.moc"
