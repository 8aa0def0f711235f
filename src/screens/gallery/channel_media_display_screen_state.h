#pragma once
// The grid of a channel's photos and videos, newest first; a cell opens the full-screen
// viewer over every cell loaded so far, at that cell.

#include "channel_gallery_state.h"
#include "media_viewer_state.h"

class ChannelMediaDisplayScreenState : public ChannelGalleryState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ChannelMediaDisplayScreenState(QObject *parent = nullptr)
        : ChannelGalleryState(GalleryKind::Media, parent) {}

    // Pushes the viewer at cell `index`; the viewer's state, or null for no such cell.
    Q_INVOKABLE MediaViewerState *openViewer(int index);
};
