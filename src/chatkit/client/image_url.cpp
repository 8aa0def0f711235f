/*
 * resizedImageUrl appends w, h, resize and, for crop, a crop parameter to an address on the
 * service's CDN domain or one of the extra hosts, and only when it already has both oh and ow and
 * none of the four parameters; every other input comes back unchanged. The two helpers map the
 * enums to the parameter values.
 */
#include "chatkit/client/image_url.h"

#include <QUrlQuery>

namespace chatkit {

namespace {
const char *resizeName(ImageResize r) {
    switch (r) {
    case ImageResize::Clip: return "clip";
    case ImageResize::Crop: return "crop";
    case ImageResize::Scale: return "scale";
    case ImageResize::Fill: return "fill";
    }
    // Reached only for a value outside the enum; the crop helper falls back the same way.
    return "clip";
}
const char *cropName(ImageCrop c) {
    switch (c) {
    case ImageCrop::Center: return "center";
    case ImageCrop::Top: return "top";
    case ImageCrop::Bottom: return "bottom";
    case ImageCrop::Left: return "left";
    case ImageCrop::Right: return "right";
    }
    return "center";
}
}  // namespace

QString resizedImageUrl(const QString &text, int width, int height, ImageResize resize, ImageCrop crop,
                        const QStringList &extraHosts) {
    QUrl url(text, QUrl::StrictMode);
    // A malformed address or a non-positive width or height returns the text as given.
    if (!url.isValid() || width <= 0 || height <= 0)
        return text;
    const QString host = url.host().toLower();
    const bool cdn = host.endsWith(QLatin1String(".stream-io-cdn.com")) || extraHosts.contains(host, Qt::CaseInsensitive);
    QUrlQuery query(url);
    if (!cdn || !query.hasQueryItem(QStringLiteral("oh")) || !query.hasQueryItem(QStringLiteral("ow")))
        return text;
    for (const char *key : {"w", "h", "resize", "crop"})
        if (query.hasQueryItem(QLatin1String(key)))
            return text;  // already sized; adding twice would break the address
    QString suffix = QStringLiteral("w=%1&h=%2&resize=%3").arg(width).arg(height).arg(QLatin1String(resizeName(resize)));
    if (resize == ImageResize::Crop)
        suffix += QStringLiteral("&crop=") + QLatin1String(cropName(crop));
    // Append to the original text, so the signed part stays byte for byte as it was.
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    QString base = hash >= 0 ? text.left(hash) : text;
    // '&' joins the existing query; '?' starts one.
    base += base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return base + suffix + (hash >= 0 ? text.mid(hash) : QString());
}

}  // namespace chatkit
