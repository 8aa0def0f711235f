#pragma once
// The galleries' cells and entries as a list model for the grid, the list and the viewer.
// A new page that only adds items at the end inserts rows, so the view keeps its place.

#include "gallery_items.h"

#include <QAbstractListModel>
#include <QQmlEngine>

class GalleryItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the gallery screens")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        AttachmentRole = Qt::UserRole + 1,
        KindRole,        // "image", "video" or "file"
        TitleRole,       // the attachment's title, else the last segment of its address
        PictureUrlRole,  // the picture of an image; the video itself for a video
        AssetUrlRole,    // the file to download or play
        MimeTypeRole,
        FileSizeRole,    // bytes; -1 when unknown
        AuthorRole,      // the author's display name
        MessageIdRole,
        CreatedAtRole,
        AccessibleNameRole,  // "Photo by Alice", "Video by Alice", "report.pdf"
        SizeTextRole,        // "1.2 MB"; empty when unknown
    };

    using QAbstractListModel::QAbstractListModel;

    void setItems(QList<GalleryItem> items);
    const QList<GalleryItem> &items() const { return m_items; }
    const GalleryItem *itemAt(int row) const { return row >= 0 && row < m_items.size() ? &m_items.at(row) : nullptr; }
    int count() const { return static_cast<int>(m_items.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The texts the views show, for one item.
    static QString titleOf(const chatkit::Attachment &attachment);
    static QString authorOf(const chatkit::Message &message);
    static QString accessibleNameOf(const GalleryItem &item);

signals:
    void countChanged();

private:
    QList<GalleryItem> m_items;
};
