#pragma once
// The member's avatar as it is uploaded: the picked picture decoded and re-encoded, never
// the picked bytes themselves. Every frame is coalesced, turned upright (EXIF
// orientation), scaled so that its shorter side is `side`, cut to the centre square,
// stripped of metadata (camera, GPS) and encoded in the format the file name's extension
// names. Decoding runs under resource limits, so a hostile file ends in an error.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace platform {

class AvatarImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The encoder an extension names, ignoring case ("jpg" and "jpeg": "JPEG", "png", "gif",
// "bmp", "tif"/"tiff", "tga", "ico"/"cur": "ICO", "pvr"); empty for any other.
QString avatarEncoderFor(const QString &extension);

// The re-encoded square; raises AvatarImageError when the extension names no encoder or
// the contents are no picture this program reads.
QByteArray makeAvatarImage(const QByteArray &contents, const QString &extension, int side = 256);

// The same on a worker thread; the caller's thread stays free.
QCoro::Task<QByteArray> makeAvatarImageInBackground(QByteArray contents, QString extension, int side = 256);

}  // namespace platform
