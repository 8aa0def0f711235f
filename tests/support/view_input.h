#pragma once
// Driving a view as a person would: a click in the middle of an item, typed text.
// Header-only (view tests link Qt Quick; the fixture library does not).

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

inline void clickOn(QQuickWindow *window, QQuickItem *item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

inline void typeText(QQuickWindow *window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}
