#pragma once
// Decoding pictures at the size they are shown. The reader scales while it decodes (JPEG
// decodes straight at a fraction of its size), so a 6000 x 4000 photo shown as a
// thumbnail never occupies 96 MB, not even for a moment.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QIODevice;

namespace platform {

// How a picture meets the size asked for, as the service's CDN names it. Clip, Scale and
// Fill keep the whole picture within the size; Crop covers the size and cuts the overhang
// around the centre. No mode ever enlarges a picture.
enum class ImageFit { Clip, Crop, Scale, Fill };

// The longer side of a picture decoded without a size asked for.
inline constexpr int kLargestDecodedSide = 4096;

struct DecodePlan {
    QSize scaledSize;  // the whole picture scaled to this
    QRect clipRect;    // then this part kept (null: all of it)
    QSize resultSize() const { return clipRect.isNull() ? scaledSize : clipRect.size(); }
};

// How a picture of `original` pixels is decoded for `requested` (device pixels; a side of
// 0 or less follows from the other; neither: at most kLargestDecodedSide). The result
// never exceeds the size asked for. An invalid original gives an invalid plan.
DecodePlan planDecode(QSize original, QSize requested, ImageFit fit);

// Decodes the picture in `device` for `requested`, turned upright as its metadata says.
// A null image with `error` set when the bytes are no picture.
QImage decodeImage(QIODevice *device, QSize requested, ImageFit fit, QString *error);

}  // namespace platform
