#pragma once
// Small helpers shared by the fuzz targets.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The fuzzer's bytes as a QByteArray that owns a copy (decoders may keep what they read).
inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

}  // namespace fuzz
