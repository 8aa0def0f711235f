#pragma once
// An attachment of a message: a file, image, video, voice note or link preview, plus the
// local upload state of one that the user is sending.

#include "chatkit/core/custom_data.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <memory>

namespace chatkit {

// A local file chosen to be sent: a path, or bytes already in memory (a screenshot).
struct AttachmentFile {
    QString path;
    QString name;
    QByteArray bytes;  // empty when the file is read from `path`
    qint64 size = 0;
    QString mimeType;
};

struct Attachment {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString titleLink MEMBER titleLink)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString imageUrl MEMBER imageUrl)
    Q_PROPERTY(QString thumbUrl MEMBER thumbUrl)
    Q_PROPERTY(QString assetUrl MEMBER assetUrl)
    Q_PROPERTY(QString ogScrapeUrl MEMBER ogScrapeUrl)
    Q_PROPERTY(QVariantMap extraData READ extraDataMap)
    Q_PROPERTY(UploadState uploadState MEMBER uploadState)
    Q_PROPERTY(qint64 bytesSent MEMBER bytesSent)
    Q_PROPERTY(qint64 bytesTotal MEMBER bytesTotal)
    Q_PROPERTY(QString uploadError MEMBER uploadError)
    Q_PROPERTY(QString localFilePath READ localFilePath)

public:
    enum class UploadState { None, Preparing, InProgress, Success, Failed };
    Q_ENUM(UploadState)

    QString id;  // local id, made when the user adds the attachment; not sent
    QString type;
    QString title;
    QString titleLink;
    QString text;
    QString fallback;
    QString imageUrl;
    QString thumbUrl;
    QString assetUrl;
    QString ogScrapeUrl;
    CustomData extraData;  // every other field: mime_type, file_size, original_width, ...

    // Local upload of a file the user is sending. None for attachments from the service.
    std::shared_ptr<const AttachmentFile> file;
    UploadState uploadState = UploadState::None;
    qint64 bytesSent = 0;
    qint64 bytesTotal = 0;
    QString uploadError;

    QVariantMap extraDataMap() const { return extraData.toVariantMap(); }
    // "mime_type" in lower case, or empty when the attachment has none.
    QString mimeType() const { return extraData.text("mime_type").value_or(QString()).toLower(); }
    QString localFilePath() const { return file ? file->path : QString(); }
    // Still needs an upload before its message can be sent.
    bool needsUpload() const {
        return file && uploadState != UploadState::Success && uploadState != UploadState::None;
    }
};

}  // namespace chatkit

Q_DECLARE_METATYPE(chatkit::Attachment)
