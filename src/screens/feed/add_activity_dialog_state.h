#pragma once
// The editor in which staff write or change a timeline post: a text and up to six images.
// Images are uploaded as soon as they are picked (`init`); images already saved with the
// post come in as `succeed`, their stored addresses encoded as a URL component. Closing
// deletes what this editor uploaded, in the background. Sending hands the removed images
// to the caller, which deletes them once the post is written: a post that failed to save
// still shows them, and the editor reopens with them.

#include <image_storage.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <optional>

class AppLocalizations;
class Dialogs;
namespace platform {
class ErrorReporter;
}

enum class DialogImgTypeEnum { init, succeed };

struct DialogImgListItem {
    QString url;
    DialogImgTypeEnum type = DialogImgTypeEnum::init;
    bool operator==(const DialogImgListItem &) const = default;
};

struct DialogRetuern {
    QString message;
    QList<DialogImgListItem> imgList;
};

class AddActivityDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the timeline")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QStringList imageSources READ imageSources NOTIFY imagesChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(bool editing READ editing CONSTANT)
public:
    static constexpr int kMaxImages = 6;

    struct Services {
        QPointer<Dialogs> dialogs;
        const AppLocalizations *texts = nullptr;
        platform::ErrorReporter *reporter = nullptr;
        std::optional<feedkit::ImageStorage> storage;  // the member's image storage
    };

    // `content` fills the editor once, `removed` its removed list (an editor reopened
    // after a failed save); `editing` tells a change from a new post.
    AddActivityDialogState(Services services, DialogRetuern content, QList<DialogImgListItem> removed, bool editing,
                           QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // What the gallery shows: saved images decoded, uploads as they came.
    QStringList imageSources() const;
    bool uploading() const { return m_uploading; }
    bool editing() const { return m_editing; }
    const QList<DialogImgListItem> &imgList() const { return m_imgList; }
    const QList<DialogImgListItem> &removedList() const { return m_removed; }

    // Picks images into an empty list and uploads the first six side by side.
    Q_INVOKABLE void addImg();
    QCoro::Task<> addImages();
    // Moves the first image to the removed list; nothing is deleted yet.
    Q_INVOKABLE void tempRemoveImg();
    Q_INVOKABLE void send();
    Q_INVOKABLE void close();

    bool isClosed() const { return m_closed; }
    // The text and images when closed with send; none when closed with the cross.
    const std::optional<DialogRetuern> &result() const { return m_result; }

    // The address the storage knows an item by: a saved item's stored address is encoded.
    static QString storageUrl(const DialogImgListItem &item);
    // Starts deleting the items' images from the storage; failures reach the reporter.
    static void deleteInBackground(const feedkit::ImageStorage &storage, const QList<DialogImgListItem> &items);

signals:
    void textChanged();
    void imagesChanged();
    void uploadingChanged();
    void closed();

private:
    QCoro::Task<> refuseEmpty();
    void finish(std::optional<DialogRetuern> result);
    void setUploading(bool uploading);

    Services m_services;
    QString m_text;
    QList<DialogImgListItem> m_imgList;
    QList<DialogImgListItem> m_removed;
    bool m_uploading = false;
    bool m_editing = false;
    bool m_closed = false;
    std::optional<DialogRetuern> m_result;
};
