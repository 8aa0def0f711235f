#pragma once
// What a channel's galleries show of its search results: the media grid's cells (every
// picture and video, link previews left out) and the file list's entries (every file,
// equal ones once), each an attachment with its message. Messages the channel page would
// hide from this reader (shadowed, deleted) are left out here too.

#include "message_filters.h"

#include "chatkit/core/custom_data.h"
#include "chatkit/models/attachment.h"
#include "chatkit/models/message.h"
#include "chatkit/wire/responses.h"

#include <QList>

struct GalleryItem {
    chatkit::Attachment attachment;
    chatkit::Message message;
};

enum class GalleryKind { Media, Files };

// The message filter of the gallery's search.
chatkit::Json galleryMessageFilter(GalleryKind kind);
// The channel filter of a gallery of the channel `cid`.
chatkit::Json galleryChannelFilter(const QString &cid);
// The search's order: newest first.
chatkit::Json galleryOrder();

// The items of the results, in result order.
QList<GalleryItem> galleryItems(GalleryKind kind, const QList<chatkit::SearchResult> &results,
                                const MessageFilterContext &context);

// A message's pictures and videos in attachment order: what the viewer opened from the
// message pages through.
QList<GalleryItem> messageMediaItems(const chatkit::Message &message);

// Whether two attachments are the same file (the list shows it once).
bool sameAttachment(const chatkit::Attachment &a, const chatkit::Attachment &b);
