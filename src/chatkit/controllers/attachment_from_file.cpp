/*
 * Turns a local path or file: URL into an Attachment ready for upload, or into a refusal text
 * prefixed with the file's name, checking existence, folder, readability and size in that order.
 * The MIME type comes from the name only, and the attachment type from it unless the caller forces
 * one. savePastedImage writes an image to a PNG in a temporary folder, so that it can then take
 * the same path.
 */
#include "chatkit/controllers/attachment_from_file.h"

#include "chatkit/core/ids.h"
#include "file_name_rules.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace chatkit {

namespace {

QString localPath(const QString &pathOrUrl) {
    if (pathOrUrl.startsWith(QLatin1String("file:")))
        return QUrl(pathOrUrl).toLocalFile();
    return pathOrUrl;
}

// An empty or any other MIME type gives file.
QString typeOf(const QString &mimeType) {
    if (mimeType.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (mimeType.startsWith(QLatin1String("video/")))
        return QStringLiteral("video");
    return QStringLiteral("file");
}

}  // namespace

QString fileTooLargeText(qint64 maxBytes) {
    // Whole megabytes, rounded down: the default 104857600 bytes reads as 100 MB.
    return QStringLiteral("The file is too large to upload. The file size limit is %1 MB.").arg(maxBytes / (1024 * 1024));
}

QString tooManyFilesText(int maxCount) {
    return QStringLiteral("You can attach at most %1 files.").arg(maxCount);
}

FileAttachment attachmentFromFile(const QString &pathOrUrl, const QString &type, qint64 maxBytes) {
    const QString path = localPath(pathOrUrl);
    const QFileInfo info(path);
    // A path with no file name part, such as one ending in a slash, names itself in refusals.
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    auto refuse = [&](const QString &why) { return FileAttachment{std::nullopt, name + QStringLiteral(": ") + why}; };
    if (path.isEmpty() || !info.exists())
        return refuse(QStringLiteral("The file does not exist."));
    if (info.isDir())
        return refuse(QStringLiteral("Folders cannot be attached."));
    if (!info.isReadable())
        return refuse(QStringLiteral("The file cannot be read."));
    // Example: with the default limit a file of 104857601 bytes is refused, and one of exactly
    // 104857600 is accepted.
    if (info.size() > maxBytes)
        return refuse(fileTooLargeText(maxBytes));

    // By the name alone: the file is not opened here (it may be large).
    const QString mimeType = platform::mimeTypeForName(info.fileName(), path);

    auto file = std::make_shared<AttachmentFile>();
    file->path = info.absoluteFilePath();
    file->name = info.fileName();
    file->size = info.size();
    file->mimeType = mimeType;

    Attachment a;
    a.id = randomUuid();
    a.type = type.isEmpty() ? typeOf(mimeType) : type;
    a.title = file->name;
    a.file = std::move(file);
    a.uploadState = Attachment::UploadState::Preparing;
    if (!mimeType.isEmpty())
        a.extraData.set("mime_type", mimeType.toStdString());
    // mime_type is set only when known; file_size always.
    a.extraData.set("file_size", info.size());
    return {std::move(a), {}};
}

QString savePastedImage(const QImage &image, QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    if (image.isNull())
        return fail(QStringLiteral("The clipboard holds no image."));
    const QDir dir(QDir::tempPath() + QStringLiteral("/korvi"));
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return fail(QStringLiteral("The folder for pasted images cannot be made."));
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = QStringLiteral("Pasted-%1_%2.png")
                             .arg(now.toString(QStringLiteral("yyyy-M-d_h-m-s")), randomUuid().left(8));
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG"))
        return fail(QStringLiteral("The pasted image cannot be saved."));
    return path;
}

}  // namespace chatkit
