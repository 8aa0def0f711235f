/*
 * Builds the parts of the galleries' search query and turns search results into gallery items. The
 * attachment types the query asks for are checked again for each attachment, because a matching
 * message can carry other attachments too. The file list keeps one entry per equal file.
 */
#include "gallery_items.h"

namespace {

bool isMedia(const chatkit::Attachment &a) {
    // A link preview carries the picture of the page it points at: no photo of the channel.
    return (a.type == QLatin1String("image") || a.type == QLatin1String("video")) && a.ogScrapeUrl.isEmpty();
}

bool isFile(const chatkit::Attachment &a) { return a.type == QLatin1String("file"); }

}  // namespace

chatkit::Json galleryMessageFilter(GalleryKind kind) {
    const chatkit::Json types = kind == GalleryKind::Media ? chatkit::Json::array({"image", "video"})
                                                           : chatkit::Json::array({"file"});
    return {{"attachments.type", {{"$in", types}}}};
}

chatkit::Json galleryChannelFilter(const QString &cid) {
    return {{"cid", {{"$in", chatkit::Json::array({cid.toStdString()})}}}};
}

chatkit::Json galleryOrder() { return chatkit::Json::array({{{"field", "created_at"}, {"direction", -1}}}); }

// Only the attachment's own fields are compared, not its message, so the same file posted in two
// messages counts as one.
bool sameAttachment(const chatkit::Attachment &a, const chatkit::Attachment &b) {
    return a.type == b.type && a.title == b.title && a.assetUrl == b.assetUrl && a.imageUrl == b.imageUrl &&
           a.thumbUrl == b.thumbUrl && a.titleLink == b.titleLink && a.text == b.text && a.extraData == b.extraData;
}

QList<GalleryItem> galleryItems(GalleryKind kind, const QList<chatkit::SearchResult> &results,
                                const MessageFilterContext &context) {
    QList<GalleryItem> items;
    for (const chatkit::SearchResult &result : results) {
        // Messages the channel page would hide from this reader are skipped before any of their
        // attachments is looked at.
        if (!defaultFilter(result.message, context))
            continue;
        for (const chatkit::Attachment &attachment : result.message.attachments) {
            if (kind == GalleryKind::Media ? !isMedia(attachment) : !isFile(attachment))
                continue;
            // Only the file list drops repeats, keeping the first one in result order. The check
            // scans every item taken so far, so a page of n files costs up to n² comparisons. The
            // media grid keeps every cell.
            if (kind == GalleryKind::Files &&
                std::any_of(items.cbegin(), items.cend(),
                            [&](const GalleryItem &seen) { return sameAttachment(seen.attachment, attachment); }))
                continue;
            items.append({attachment, result.message});
        }
    }
    return items;
}

// Unlike galleryItems, this applies no reader filter and no repeat check.
QList<GalleryItem> messageMediaItems(const chatkit::Message &message) {
    QList<GalleryItem> items;
    for (const chatkit::Attachment &attachment : message.attachments)
        if (isMedia(attachment))
            items.append({attachment, message});
    return items;
}
