#pragma once
// The full-screen viewer over a media grid's cells: the cells loaded when it opened, the
// one shown (starting at the tapped cell), its author as the title, moving through them,
// and "show in channel", which opens the channel page at the cell's message.

#include "gallery_items_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class Navigator;
namespace chatkit {
class ChatClient;
}

class MediaViewerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the media grid")
    Q_PROPERTY(GalleryItemsModel *items READ items CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY currentChanged)
    Q_PROPERTY(QString mediaUrl READ mediaUrl NOTIFY currentChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY currentChanged)
    Q_PROPERTY(QString position READ position NOTIFY currentChanged)
public:
    MediaViewerState(QList<GalleryItem> items, int startIndex, Navigator *navigator, chatkit::ChatClient *client,
                     QObject *parent = nullptr);

    GalleryItemsModel *items() const { return m_items; }
    int currentIndex() const { return m_index; }
    void setCurrentIndex(int index);
    const GalleryItem *current() const { return m_items->itemAt(m_index); }
    // The author of the item shown.
    QString title() const;
    QString kind() const;
    // The picture or video shown, full size.
    QString mediaUrl() const;
    QString accessibleName() const;
    // "3 / 12"
    QString position() const;

    Q_INVOKABLE void next() { setCurrentIndex(m_index + 1); }
    Q_INVOKABLE void previous() { setCurrentIndex(m_index - 1); }
    Q_INVOKABLE void first() { setCurrentIndex(0); }
    Q_INVOKABLE void last() { setCurrentIndex(m_items->count() - 1); }
    // The channel page of the shown item's message, opened at that message: the channel is
    // watched first when this client holds no state of it.
    Q_INVOKABLE void showInChannel();
    QCoro::Task<> openInChannel();

signals:
    void currentChanged();
    void failed(const QString &error);

private:
    GalleryItemsModel *m_items;
    int m_index = 0;
    QPointer<Navigator> m_navigator;
    QPointer<chatkit::ChatClient> m_client;
};
