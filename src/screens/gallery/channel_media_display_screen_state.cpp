/*
 * Pushes the media viewer over a copy of the cells loaded so far, starting at the tapped cell;
 * nothing opens without that cell, a navigator or a live channel.
 */
#include "channel_media_display_screen_state.h"

#include "gallery_navigation.h"
#include "media_viewer_state.h"
#include "navigator.h"

#include "chatkit/client/channel.h"

MediaViewerState *ChannelMediaDisplayScreenState::openViewer(int index) {
    if (!items()->itemAt(index) || !navigator() || !channel())
        return nullptr;
    auto *viewer = new MediaViewerState(items()->items(), index, navigator(), channel()->client());
    openMediaViewer(*navigator(), channel(), viewer);
    return viewer;
}
