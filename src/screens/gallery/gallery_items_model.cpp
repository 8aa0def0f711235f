/*
 * Exposes gallery items to views as a list model. setItems compares the new list with the current
 * one to choose between inserting rows at the end and a full reset. data derives each role's value
 * from the item's attachment and message on every read.
 */
#include "gallery_items_model.h"

#include <QLocale>
#include <QUrl>

namespace {

// A row is in the same place only when both its message and its attachment match. Matching the
// attachment alone would merge one file posted in two messages.
bool samePlace(const GalleryItem &a, const GalleryItem &b) {
    return a.message.id == b.message.id && sameAttachment(a.attachment, b.attachment);
}

}  // namespace

void GalleryItemsModel::setItems(QList<GalleryItem> items) {
    // The new list appends when the old rows are its exact prefix. Example: with 20 rows kept, a
    // new list of 40 whose first 20 match inserts rows 20..39; if row 5 differs, the model resets.
    const qsizetype kept = m_items.size();
    const bool appends = items.size() >= kept &&
                         std::equal(m_items.cbegin(), m_items.cend(), items.cbegin(), samePlace);
    // An identical list changes nothing and emits nothing.
    if (appends && items.size() == kept)
        return;
    if (appends) {
        // Inserting rows lets the view keep its scroll position, which a reset would lose.
        beginInsertRows({}, static_cast<int>(kept), static_cast<int>(items.size()) - 1);
        m_items = std::move(items);
        endInsertRows();
    } else {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
    }
    // Emitted on both paths, even when a reset leaves the count as it was.
    emit countChanged();
}

int GalleryItemsModel::rowCount(const QModelIndex &parent) const {
    // The model is a flat list, so a valid parent has no rows.
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> GalleryItemsModel::roleNames() const {
    return {{AttachmentRole, "attachment"}, {KindRole, "kind"},          {TitleRole, "title"},
            {PictureUrlRole, "pictureUrl"}, {AssetUrlRole, "assetUrl"},  {MimeTypeRole, "mimeType"},
            {FileSizeRole, "fileSize"},     {AuthorRole, "author"},      {MessageIdRole, "messageId"},
            {CreatedAtRole, "createdAt"},   {AccessibleNameRole, "accessibleName"},
            {SizeTextRole, "sizeText"}};
}

QString GalleryItemsModel::titleOf(const chatkit::Attachment &attachment) {
    if (!attachment.title.isEmpty())
        return attachment.title;
    // The fallback is the last path segment of the asset address, e.g. a path ending in report.pdf
    // gives report.pdf. It is empty when both are missing.
    return QUrl(attachment.assetUrl).fileName();
}

QString GalleryItemsModel::authorOf(const chatkit::Message &message) {
    return message.user ? message.user->displayName() : QString();
}

QString GalleryItemsModel::accessibleNameOf(const GalleryItem &item) {
    const QString &type = item.attachment.type;
    if (type == QLatin1String("file"))
        return titleOf(item.attachment);
    const QString what = type == QLatin1String("video") ? QStringLiteral("Video") : QStringLiteral("Photo");
    const QString author = authorOf(item.message);
    // Example: a video reads "Video by " followed by the author's display name. Any type other
    // than file or video is called Photo, and the author part is left out when there is no name.
    return author.isEmpty() ? what : what + QStringLiteral(" by ") + author;
}

QVariant GalleryItemsModel::data(const QModelIndex &index, int role) const {
    const GalleryItem *item = itemAt(index.row());
    if (!item)
        return {};
    const chatkit::Attachment &a = item->attachment;
    switch (role) {
    case AttachmentRole:
        return QVariant::fromValue(a);
    case KindRole:
        return a.type;
    case TitleRole:
        return titleOf(a);
    case PictureUrlRole:
        // The video's own address is handed over, because no still picture is taken for it here.
        if (a.type == QLatin1String("video"))
            return a.assetUrl;
        // An image falls back from the full picture to the thumbnail, then to the asset itself.
        return !a.imageUrl.isEmpty() ? a.imageUrl : !a.thumbUrl.isEmpty() ? a.thumbUrl : a.assetUrl;
    case AssetUrlRole:
        return a.assetUrl;
    case MimeTypeRole:
        return a.mimeType();
    case FileSizeRole: {
        // A file_size value in the extra data that is not a number reads as -1, meaning unknown.
        const chatkit::Json &size = a.extraData.value("file_size");
        return size.is_number() ? size.get<qint64>() : qint64(-1);
    }
    case AuthorRole:
        return authorOf(item->message);
    case MessageIdRole:
        return item->message.id;
    case CreatedAtRole:
        return item->message.createdAtTime();
    case AccessibleNameRole:
        return accessibleNameOf(*item);
    case SizeTextRole: {
        const chatkit::Json &size = a.extraData.value("file_size");
        // One decimal in traditional 1024-based units. Example: 1258291 bytes gives "1.2 MB".
        return size.is_number() ? QLocale().formattedDataSize(size.get<qint64>(), 1, QLocale::DataSizeTraditionalFormat)
                                : QString();
    }
    default:
        return {};
    }
}
