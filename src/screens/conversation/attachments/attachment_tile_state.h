#pragma once
// One attachment as a message shows it: what its file tile says (title, size or progress),
// which control sits at its end, and what that control does. In order: open the
// downloaded file again; the download's progress; download (a sent message); else the
// upload's retry, check mark or cancel. A download runs once per tile (pressing again
// while it runs does nothing); a failed one gives the button back and says so in a snack
// bar. Uploads are retried and cancelled through the channel.
//
// The page's ChannelAttachmentsState makes one per attachment shown and keeps it while
// the page lives, so a download goes on while its message scrolls out of view.

#include "chatkit/models/attachment.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>

class Dialogs;
namespace chatkit {
class Channel;
}
namespace platform {
class DownloadRequest;
}

class AttachmentTileState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page's attachments")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(Trailing trailing READ trailing NOTIFY changed)
    // The same for the kit's views, which know the page's types only by name: "open",
    // "downloading", "download", "retry", "uploaded", "cancel" or "".
    Q_PROPERTY(QString control READ control NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY changed)
    Q_PROPERTY(bool progressUnknown READ progressUnknown NOTIFY changed)
    Q_PROPERTY(QString localFileUri READ localFileUri NOTIFY changed)
    Q_PROPERTY(QString fileKind READ fileKindName NOTIFY changed)
    Q_PROPERTY(QString iconLabel READ iconLabel NOTIFY changed)
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY changed)
    Q_PROPERTY(QString actionName READ actionName NOTIFY changed)

public:
    // The control at the tile's end.
    enum class Trailing { None, OpenAgain, Downloading, Download, RetryUpload, Uploaded, CancelUpload };
    Q_ENUM(Trailing)
    // What the file-type image shows: a picture, a video's first frame, or an icon.
    enum class FileKind { Image, Video, Other };
    Q_ENUM(FileKind)

    static inline const QString kDownloadFailedText = QStringLiteral("The file could not be downloaded.");
    static inline const QString kUploadFailedText = QStringLiteral("Upload failed");

    // Opens a previewable file in the program instead of the system's application; false
    // when it does not take this file.
    using PreviewOpener = std::function<bool(const QString &messageId, const chatkit::Attachment &attachment)>;

    AttachmentTileState(chatkit::Channel *channel, Dialogs *dialogs, QString messageId, QObject *parent = nullptr);
    ~AttachmentTileState() override;

    // The attachment as the message holds it now; `sent`: the message reached the service.
    void update(const chatkit::Attachment &attachment, bool sent);
    void setPreviewOpener(PreviewOpener opener) { m_previewOpener = std::move(opener); }
    const chatkit::Attachment &attachment() const { return m_attachment; }
    // Sent and not uploaded from here: nothing about it changes any more but a download.
    bool settled() const { return m_sent && !m_attachment.file; }

    QString title() const;
    QString subtitle() const;
    Trailing trailing() const;
    QString control() const;
    // 0..1 while a download of known size runs; -1 otherwise.
    double downloadProgress() const;
    // 0..1 while an upload runs; -1 otherwise.
    double uploadProgress() const;
    // A download or upload runs without a known total: a spinner rather than a ring.
    bool progressUnknown() const;
    QString localFileUri() const { return m_localFileUri; }
    FileKind fileKind() const;
    // "image", "video" or "other".
    QString fileKindName() const;
    // The file-type icon's label, from the subtype of "mime_type" ("PDF", "DOCX"...);
    // empty for the generic file icon.
    QString iconLabel() const;
    // The image source of the file-type image (a picture or a video frame, through the
    // image cache); empty when the icon stands in.
    QString previewSource() const;
    // What the trailing control does, for screen readers: "Download report.pdf".
    QString actionName() const;

    // The trailing control was pressed.
    Q_INVOKABLE void activate();
    // A tap on the tile (desktop): opens the file, downloading it first when needed.
    Q_INVOKABLE void open();
    Q_INVOKABLE void download();
    Q_INVOKABLE void openAgain();
    // Shows the downloaded file in the system's file manager.
    Q_INVOKABLE void showInFolder();
    Q_INVOKABLE void retryUpload();
    Q_INVOKABLE void cancelUpload();

    // The label of the file-type icon for a MIME type.
    static QString iconLabelFor(const QString &mimeType);
    // "1.5 MB", "12 KB", "300 B".
    static QString sizeText(qint64 bytes);

signals:
    void changed();
    // A download this tile started finished, failed or was cancelled.
    void downloadEnded();

private:
    QString downloadUrl() const;
    void downloadSettled();
    QCoro::Task<> openFile(QString path);
    QCoro::Task<> retryNow();

    QPointer<chatkit::Channel> m_channel;
    QPointer<Dialogs> m_dialogs;
    QString m_messageId;
    chatkit::Attachment m_attachment;
    bool m_sent = false;
    bool m_initialised = false;
    QPointer<platform::DownloadRequest> m_download;
    QString m_localFileUri;
    PreviewOpener m_previewOpener;
};
