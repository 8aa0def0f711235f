#include "icon_images.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

IconImages *IconImages::create(QQmlEngine *qmlEngine, QJSEngine *) {
    if (!qmlEngine->imageProvider(QLatin1String(IconImageProvider::kId)))
        qmlEngine->addImageProvider(QLatin1String(IconImageProvider::kId), new IconImageProvider);
    return new IconImages;
}

QString IconImages::url(const QString &name, const QColor &color) const {
    if (name.isEmpty())
        return {};
    return QStringLiteral("image://%1/%2/%3")
        .arg(QLatin1String(IconImageProvider::kId), name, color.name(QColor::HexArgb).mid(1));
}

QImage IconImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    // "name/aarrggbb"; names are plain words, so an address never leaves the icon folder.
    static const QRegularExpression form(QStringLiteral("^([A-Za-z0-9_-]+)/([0-9a-fA-F]{8})$"));
    const QRegularExpressionMatch match = form.match(id);
    if (!match.hasMatch())
        return {};
    QSvgRenderer svg(QStringLiteral(":/qt/qml/Korvi/Ui/assets/icons/%1.svg").arg(match.captured(1)));
    if (!svg.isValid())
        return {};
    // Without a usable requested size, the icon is drawn at 48x48.
    const QSize pixels = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(48, 48);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The eight hex digits are parsed as 0xAARRGGBB.
    painter.fillRect(image.rect(), QColor::fromRgba(match.captured(2).toUInt(nullptr, 16)));
    painter.end();
    if (size)
        *size = pixels;
    return image;
}
