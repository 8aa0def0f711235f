#pragma once
// Real PNG files for upload tests (the services check that images are images).

#include <QByteArray>

namespace testing {

// A width x height PNG of one colour; `noise` fills it with pixels that do not compress,
// for files that must be large.
QByteArray pngImage(int width, int height, bool noise = false);

}  // namespace testing
