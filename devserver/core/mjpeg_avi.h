#pragma once
// A Motion-JPEG AVI file from JPEG frames: the simplest video that common players
// (GStreamer's avidemux and jpegdec among them) decode, for the demo's videos.

#include <QByteArray>
#include <QList>
#include <QSize>

namespace dev {

// One video stream of `frames` (each a whole JPEG file of `size` pixels) shown at
// `framesPerSecond`, with an index so that players can seek. Empty without frames.
QByteArray mjpegAvi(const QList<QByteArray> &frames, QSize size, int framesPerSecond);

}  // namespace dev
