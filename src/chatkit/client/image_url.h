#pragma once
// Resized image addresses on the service's CDN: extra query parameters on the original
// (signed) address. Only for hosts that accept them and for addresses that carry the
// original size ("oh", "ow"); every other address is returned unchanged.

#include "chatkit/client/options.h"

#include <QStringList>
#include <QUrl>

namespace chatkit {

QString resizedImageUrl(const QString &url, int width, int height, ImageResize resize = ImageResize::Clip,
                        ImageCrop crop = ImageCrop::Center, const QStringList &extraHosts = {});

}  // namespace chatkit
