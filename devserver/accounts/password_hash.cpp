/*
 * Hashes passwords into argon2id encoded strings with a fresh salt per call and checks passwords
 * against them.
 */
#include "password_hash.h"

#include <QRandomGenerator>

#include <argon2.h>

namespace dev::password {

namespace {
constexpr uint32_t kTimeCost = 2;
constexpr uint32_t kMemoryKiB = 19 * 1024;
constexpr uint32_t kParallelism = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
}  // namespace

QString hash(const QString &plain) {
    const QByteArray utf8 = plain.toUtf8();
    // Four 32-bit words hold the 16 salt bytes, so fillRange fills the whole salt.
    quint32 salt[kSaltBytes / 4];
    QRandomGenerator::system()->fillRange(salt);
    const size_t length = argon2_encodedlen(kTimeCost, kMemoryKiB, kParallelism, kSaltBytes,
                                            kHashBytes, Argon2_id);
    QByteArray encoded(static_cast<qsizetype>(length), '\0');
    const int rc = argon2id_hash_encoded(kTimeCost, kMemoryKiB, kParallelism, utf8.constData(),
                                         static_cast<size_t>(utf8.size()), salt, kSaltBytes,
                                         kHashBytes, encoded.data(), length);
    // A failed hash throws rather than returning an empty string.
    if (rc != ARGON2_OK)
        throw std::runtime_error(argon2_error_message(rc));
    return QString::fromLatin1(encoded.constData());
}

bool verify(const QString &encoded, const QString &plain) {
    const QByteArray utf8 = plain.toUtf8();
    // The encoded string carries its own costs and salt, so these constants don't matter here; any
    // failure, malformed input included, gives false.
    return argon2id_verify(encoded.toLatin1().constData(), utf8.constData(),
                           static_cast<size_t>(utf8.size())) == ARGON2_OK;
}

}  // namespace dev::password
