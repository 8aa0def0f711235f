/*
 * Chooses the process-wide URL opener: an installed one if set, otherwise a lazily created system
 * opener. It also decides which addresses count as web addresses.
 */
#include "url_opener.h"

#include <QDesktopServices>

namespace platform {

namespace {
UrlOpener *g_installed = nullptr;
}

UrlOpener &UrlOpener::current() {
    static SystemUrlOpener system;
    // An installed opener is not owned and must outlive its installation.
    return g_installed ? *g_installed : system;
}

void UrlOpener::setCurrent(UrlOpener *opener) {
    g_installed = opener;
}

bool SystemUrlOpener::open(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

bool isWebAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace platform
