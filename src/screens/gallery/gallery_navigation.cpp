/*
 * Pushes a channel's gallery pages, its media viewer and its file preview onto a navigator, each
 * with a ChannelPageArgs that carries only the channel. The ChannelGalleries singleton gives QML
 * the same calls after checking the route, its navigator and the channel.
 */
#include "gallery_navigation.h"

#include "channel_page_args.h"
#include "gallery_items.h"
#include "media_viewer_state.h"
#include "navigator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGalleryNavigation, "korvi.gallery.navigation")

namespace {

QUrl pageUrl(const char *file) {
    // Every page is loaded from the gallery folder of the compiled-in QML resources.
    return QUrl(QStringLiteral("qrc:/qt/qml/Korvi/Screens/gallery/") + QLatin1String(file));
}

// Only the channel is set; the other two fields keep their defaults.
QVariant scopeOf(chatkit::Channel *channel) { return QVariant::fromValue(ChannelPageArgs{channel, {}, {}}); }

}  // namespace

PageRoute *openChannelMedia(Navigator &navigator, chatkit::Channel *channel) {
    return navigator.pushPage(kChannelMediaRoute, pageUrl("ChannelMediaDisplayScreen.qml"), scopeOf(channel));
}

PageRoute *openChannelFiles(Navigator &navigator, chatkit::Channel *channel) {
    return navigator.pushPage(kChannelFilesRoute, pageUrl("ChannelFileDisplayScreen.qml"), scopeOf(channel));
}

PageRoute *openMediaViewer(Navigator &navigator, chatkit::Channel *channel, MediaViewerState *viewer) {
    PageRoute *route = navigator.pushPage(kMediaViewerRoute, pageUrl("MediaViewerPage.qml"), scopeOf(channel),
                                          {{QStringLiteral("viewer"), QVariant::fromValue<QObject *>(viewer)}});
    // Parenting the viewer to the route ties its lifetime to the page. C++ ownership then stops
    // QML's garbage collector from deleting it while the page holds it as a property.
    viewer->setParent(route);
    QQmlEngine::setObjectOwnership(viewer, QQmlEngine::CppOwnership);
    return route;
}

PageRoute *openMessageMedia(Navigator &navigator, chatkit::Channel *channel, const chatkit::Message &message,
                            const chatkit::Attachment &start) {
    const QList<GalleryItem> items = messageMediaItems(message);
    // The viewer starts at the first media attachment equal to `start`. With no match, nothing is
    // allocated and nothing is pushed.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (sameAttachment(items.at(i).attachment, start))
            return openMediaViewer(navigator, channel,
                                   new MediaViewerState(items, int(i), &navigator, channel ? channel->client() : nullptr));
    return nullptr;
}

PageRoute *openFilePreview(Navigator &navigator, chatkit::Channel *channel, const chatkit::Attachment &attachment) {
    return navigator.pushPage(kFilePreviewRoute, pageUrl("KorviFilePreviewPage.qml"), scopeOf(channel),
                              {{QStringLiteral("attachment"), QVariant::fromValue(attachment)}});
}

void ChannelGalleries::openMedia(PageRoute *from, chatkit::Channel *channel) {
    if (from && from->navigator() && channel)
        openChannelMedia(*from->navigator(), channel);
}

void ChannelGalleries::openFiles(PageRoute *from, chatkit::Channel *channel) {
    if (from && from->navigator() && channel)
        openChannelFiles(*from->navigator(), channel);
}

// A variant that does not hold an attachment is logged and ignored. The final call is qualified
// with :: so that it reaches the free function rather than this member of the same name.
void ChannelGalleries::openFilePreview(PageRoute *from, chatkit::Channel *channel, const QVariant &attachment) {
    if (!from || !from->navigator() || !channel)
        return;
    if (!attachment.canConvert<chatkit::Attachment>()) {
        qCWarning(lcGalleryNavigation) << "no attachment to preview";
        return;
    }
    ::openFilePreview(*from->navigator(), channel, attachment.value<chatkit::Attachment>());
}
