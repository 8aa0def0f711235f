#pragma once
// The file preview page: downloads the attachment into the download cache (progress, or a
// moving bar while the size is unknown), gives the local copy the extension of the
// address when its name lacks it (preview engines go by it), and tells the view how to
// show the file: as a PDF, a picture, a video, a sound, text (its first megabyte), or not
// at all ("No preview", with Open). A failed download, or an address missing, is an
// error with Retry.

#include "screen_state.h"

#include "chatkit/models/attachment.h"

#include <QCoroTask>
#include <QPointer>

namespace platform {
class DownloadRequest;
}

class FullScreenMediaState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::Attachment attachment READ attachment WRITE setAttachment NOTIFY attachmentChanged)
    Q_PROPERTY(QString title READ title NOTIFY attachmentChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString localFilePath READ localFilePath NOTIFY statusChanged)
    Q_PROPERTY(QUrl localFileUrl READ localFileUrl NOTIFY statusChanged)
    Q_PROPERTY(Kind previewKind READ previewKind NOTIFY statusChanged)
    Q_PROPERTY(QString text READ text NOTIFY statusChanged)
    Q_PROPERTY(bool textCut READ textCut NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool progressKnown READ progressKnown NOTIFY progressChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY progressChanged)
public:
    enum class Status { Downloading, Ready, Failed };
    Q_ENUM(Status)
    enum class Kind { None, Pdf, Image, Video, Audio, Text };
    Q_ENUM(Kind)
    static constexpr qint64 kTextPreviewBytes = 1 << 20;
    static inline const QString kNoAddressText = QStringLiteral("This file has no address to download it from.");
    static inline const QString kDownloadFailedText = QStringLiteral("The file could not be downloaded.");
    static inline const QString kCannotPreviewText = QStringLiteral("This file cannot be previewed.");

    explicit FullScreenMediaState(QObject *parent = nullptr);
    ~FullScreenMediaState() override;

    chatkit::Attachment attachment() const { return m_attachment; }
    // Setting the attachment starts its download.
    void setAttachment(const chatkit::Attachment &attachment);
    QString title() const { return m_attachment.title; }
    Status status() const { return m_status; }
    QString localFilePath() const { return m_localFilePath; }
    QUrl localFileUrl() const;
    Kind previewKind() const { return m_kind; }
    QString text() const { return m_text; }
    bool textCut() const { return m_textCut; }
    QString errorText() const { return m_errorText; }
    bool progressKnown() const;
    // 0..1 of a known size.
    double downloadProgress() const;

    // Downloads again after a failure.
    Q_INVOKABLE void retry();
    // Opens the local file with the system's application (a program only when confirmed).
    Q_INVOKABLE void openExternally();
    // The view could not draw the file: it is offered to open instead.
    Q_INVOKABLE void previewFailed(const QString &error);

    // The way a file of this MIME type is shown.
    static Kind kindOf(const QString &mimeType);

signals:
    void attachmentChanged();
    void statusChanged();
    void progressChanged();

private:
    QCoro::Task<> loadFile(QUrl url);
    void setFailed(const QString &error);
    void showLocalFile(const QString &path);
    void cancelDownload();

    chatkit::Attachment m_attachment;
    QPointer<platform::DownloadRequest> m_download;
    Status m_status = Status::Downloading;
    QString m_localFilePath;
    Kind m_kind = Kind::None;
    QString m_text;
    bool m_textCut = false;
    QString m_errorText;
    quint64 m_load = 0;
};
