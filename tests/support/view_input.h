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

inline void typeText(QQuickWindow *window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

}  // namespace view
