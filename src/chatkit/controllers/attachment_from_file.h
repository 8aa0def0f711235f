#pragma once
// One way from a local file to an attachment, for every path a file takes into the
// composer (picked, pasted, dropped): type and MIME type from the name, size, and the
// refusal (naming the file) when it cannot be sent.

#include "chatkit/models/attachment.h"

#include <QImage>
#include <QString>

#include <optional>

namespace chatkit {

// The largest file the composer sends: 100 MB.
inline constexpr qint64 kMaxAttachmentBytes = 104857600;
inline constexpr int kMaxAttachments = 10;

struct FileAttachment {
    std::optional<Attachment> attachment;  // set when the file can be sent
    QString refusal;                       // else why not, naming the file
};

// `path` a local path or a "file:" URL. `type` forces the attachment type ("image",
// "video", "file"); empty: told from the MIME type (images and videos by their kind,
// anything else a file).
FileAttachment attachmentFromFile(const QString &path, const QString &type = {},
                                  qint64 maxBytes = kMaxAttachmentBytes);

// The refusal texts, shared with the composer's own checks.
QString fileTooLargeText(qint64 maxBytes);
QString tooManyFilesText(int maxCount);

// Saves a pasted image as a PNG file in the temporary folder "korvi" (made when missing)
// and returns its path; empty with `error` set when it cannot be written.
QString savePastedImage(const QImage &image, QString *error = nullptr);

}  // namespace chatkit
