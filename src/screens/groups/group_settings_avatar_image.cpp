/*
 * Turns a picked picture into the group avatar upload. The picture is decoded, scaled to cover 256
 * by 256 and cropped to its centre. It is then encoded in the format the file extension names,
 * falling back to PNG.
 */
#include "group_settings_avatar_image.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMimeDatabase>

namespace {
constexpr int kSide = 256;

// The writer format for a file extension, as the account avatar names them.
QByteArray formatOf(const QString &suffix) {
    const QString s = suffix.toLower();
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg"))
        return "jpeg";
    if (s == QLatin1String("tif") || s == QLatin1String("tiff"))
        return "tiff";
    if (s == QLatin1String("cur"))
        return "ico";
    return s.toLatin1();
}
}  // namespace

AvatarUpload squareAvatar(const QByteArray &contents, const QString &fileName) {
    const QMimeDatabase mimes;
    QImage image;
    if (!image.loadFromData(contents))
        return {contents, fileName, mimes.mimeTypeForFileNameAndData(fileName, contents).name()};
    // Expanding keeps the aspect ratio and makes the shorter side 256; for example, 800x600
    // becomes about 341x256, and the crop then starts at x 42.
    const QSize scaled = image.size().scaled(kSide, kSide, Qt::KeepAspectRatioByExpanding);
    image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.copy((image.width() - kSide) / 2, (image.height() - kSide) / 2, kSide, kSide);

    QFileInfo info(fileName);
    QByteArray format = formatOf(info.suffix());
    QString name = fileName;
    // An extension the writer cannot produce, including none, switches to PNG and renames the file
    // to match.
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        format = "png";
        name = info.completeBaseName() + QStringLiteral(".png");
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // If writing still fails, the buffer is emptied and rewound, and PNG is written instead.
    if (!image.save(&buffer, format.constData())) {
        out.clear();
        buffer.seek(0);
        image.save(&buffer, "png");
        name = info.completeBaseName() + QStringLiteral(".png");
    }
    // The MIME type follows only the final name's extension.
    return {out, name, mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name()};
}
