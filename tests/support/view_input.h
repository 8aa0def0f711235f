#pragma once
// Driving a view as a person would: a click in the middle of an item, typed text.

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace view {

// Waits until `item` has kept its place in the window for a few frames: a list still
// scrolling to a new message would otherwise take a click meant for one row elsewhere.
inline bool waitUntilStill(QQuickItem *item, int timeoutMs = 5000) {
    if (!item)
        return false;
    QPointF last = item->mapToScene(QPointF());
    QElapsedTimer still;
    still.start();
    return QTest::qWaitFor([&] {
        const QPointF now = item->mapToScene(QPointF());
        if (now != last) {
            last = now;
            still.restart();
        }
        return still.elapsed() >= 100;
    }, timeoutMs);
}

// Fails the test (instead of crashing it) when the item to click was not found.
inline void clickOn(QQuickWindow *window, QQuickItem *item, Qt::MouseButton button = Qt::LeftButton) {
    QVERIFY2(item, "no item to click on");
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, button, Qt::NoModifier, centre.toPoint());
}

// A press in the middle of `item`, a move by `dx` in steps a drag recognises, a release.
inline void dragBy(QQuickWindow *window, QQuickItem *item, int dx) {
    QVERIFY2(item, "no item to drag");
    const QPoint start = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step)
        QTest::mouseMove(window, start + QPoint(dx * step / kSteps, 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, 0));
}

inline void typeText(QQuickWindow *window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

}  // namespace view
