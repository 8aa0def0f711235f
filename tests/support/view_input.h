#pragma once
// Driving a view as a person would: a click in the middle of an item, typed text.

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace view {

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
