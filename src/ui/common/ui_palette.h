#pragma once
// Colours the shared views take instead of the style's hint and secondary text colours,
// which fall below a 4.5:1 contrast on light rows.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class UiPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // `materialTheme` is the view's Material.theme (Material.Dark is 1).
    Q_INVOKABLE QColor secondaryText(int materialTheme) const {
        return materialTheme == 1 ? QColor(0xB0B3B8) : QColor(0x5F6368);
    }
};
