#pragma once
// One-colour icons from the program's SVG set, drawn in their colour into plain images by
// the "korvi-icon" image provider that this singleton installs in its engine (a tinting
// effect would cost an offscreen layer per icon).
//
//   Image { source: IconImages.url("mute", "#888"); sourceSize: ... }

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>

class IconImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static IconImages *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Empty for an empty name.
    Q_INVOKABLE QString url(const QString &name, const QColor &color) const;

private:
    // Made only by `create`, which installs the image provider.
    IconImages() = default;
};

class IconImageProvider : public QQuickImageProvider {
public:
    static constexpr const char *kId = "korvi-icon";
    IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
