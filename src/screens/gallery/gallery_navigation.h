#pragma once
// Pages shown inside a channel's scope: the media grid, the file list, the media viewer
// and the file preview. They are no entries of the route table: each is pushed on the
// navigator of the page that opens it, with that channel's ChannelPageArgs as arguments,
// as the channel page itself is.
//
//     openChannelMedia(*route->navigator(), channel);          // C++
//     ChannelGalleries.openFilePreview(route, channel, attachment)  // QML

#include "chatkit/models/attachment.h"
#include "chatkit/models/message.h"

#include <QObject>
#include <QQmlEngine>

class MediaViewerState;
class Navigator;
class PageRoute;
namespace chatkit {
class Channel;
}

// Route names, for observers and tests.
inline const QString kChannelMediaRoute = QStringLiteral("ChannelMediaDisplayScreen");
inline const QString kChannelFilesRoute = QStringLiteral("ChannelFileDisplayScreen");
inline const QString kMediaViewerRoute = QStringLiteral("MediaViewer");
inline const QString kFilePreviewRoute = QStringLiteral("KorviFilePreviewPage");

PageRoute *openChannelMedia(Navigator &navigator, chatkit::Channel *channel);
PageRoute *openChannelFiles(Navigator &navigator, chatkit::Channel *channel);
// The viewer's page owns `viewer`.
PageRoute *openMediaViewer(Navigator &navigator, chatkit::Channel *channel, MediaViewerState *viewer);
PageRoute *openFilePreview(Navigator &navigator, chatkit::Channel *channel, const chatkit::Attachment &attachment);
// The viewer over a message's pictures and videos, at `start`; none when `start` is not one
// of them.
PageRoute *openMessageMedia(Navigator &navigator, chatkit::Channel *channel, const chatkit::Message &message,
                            const chatkit::Attachment &start);

// The same for views: `from` is the route of the page that opens them.
class ChannelGalleries : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void openMedia(PageRoute *from, chatkit::Channel *channel);
    Q_INVOKABLE void openFiles(PageRoute *from, chatkit::Channel *channel);
    // `attachment` is a chatkit::Attachment (a message's attachments in QML).
    Q_INVOKABLE void openFilePreview(PageRoute *from, chatkit::Channel *channel, const QVariant &attachment);
};
