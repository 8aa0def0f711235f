/*
 * Keeps fetched bytes as files in one folder, each named by the SHA-1 hex of its key, and holds
 * the folder's total size within a limit. write saves each file through QSaveFile, adjusts a
 * running total and then prunes. read touches the file's modification time, so pruning, which
 * removes the oldest-modified files first, spares files that were read recently.
 */
#include "image_disk_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace platform {

namespace {
// Past the limit the store shrinks to this share of it, so it does not prune on every write.
constexpr double kPruneTo = 0.8;
}

ImageDiskStore::ImageDiskStore(QString directory, qint64 limitBytes)
    : m_directory(std::move(directory)), m_limitBytes(limitBytes) {}

QString ImageDiskStore::pathFor(const QString &key) const {
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_directory + QLatin1Char('/') + QString::fromLatin1(hash);
}

QByteArray ImageDiskStore::read(const QString &key) const {
    QFile file(pathFor(key));
    // ExistingOnly stops the lookup from creating an empty file for a missing key.
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return {};
    QByteArray bytes = file.readAll();
    file.close();
    // Recently used files are the last to be pruned.
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return bytes;
}

void ImageDiskStore::write(const QString &key, const QByteArray &bytes) {
    // Empty bytes are not stored, and neither is any single file larger than the whole limit.
    if (bytes.isEmpty() || bytes.size() > m_limitBytes)
        return;
    QMutexLocker lock(&m_mutex);
    QDir().mkpath(m_directory);
    const QString path = pathFor(key);
    // The size of the file being replaced is subtracted below, so rewriting a key does not count
    // it twice; a missing file gives 0.
    const qint64 replaced = QFileInfo(path).size();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return;  // a cache that cannot write only costs a fetch next time
    // While the total is still unknown it is left alone: pruneLocked then counts the folder, the
    // new file included.
    if (m_totalBytes >= 0)
        m_totalBytes += bytes.size() - replaced;
    pruneLocked();
}

void ImageDiskStore::clear() {
    QMutexLocker lock(&m_mutex);
    QDir(m_directory).removeRecursively();
    m_totalBytes = 0;
}

void ImageDiskStore::pruneLocked() {
    QDir dir(m_directory);
    if (m_totalBytes < 0) {
        m_totalBytes = 0;
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files))
            m_totalBytes += info.size();
    }
    if (m_totalBytes <= m_limitBytes)
        return;
    // Oldest first.
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &info : files) {
        // Removal stops at 80% of the limit: with 100 MB allowed and 104 MB held, the oldest files
        // go until 80 MB or less remain.
        if (m_totalBytes <= m_limitBytes * kPruneTo)
            break;
        // A file that cannot be removed keeps counting toward the total.
        if (QFile::remove(info.filePath()))
            m_totalBytes -= info.size();
    }
}

QString imageCacheKey(const QUrl &url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

}  // namespace platform
