#pragma once
// The bytes of fetched pictures (and of video first frames) on disk, one file per key,
// bounded in total: past the limit the least recently used files go. Safe to use from
// several threads at once; a file is written whole or not at all.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QUrl>

namespace platform {

class ImageDiskStore {
public:
    ImageDiskStore(QString directory, qint64 limitBytes);

    // The bytes kept under `key`, or empty.
    QByteArray read(const QString &key) const;
    void write(const QString &key, const QByteArray &bytes);
    // Removes every file ("clear cache").
    void clear();

    QString directory() const { return m_directory; }
    QString pathFor(const QString &key) const;

private:
    void pruneLocked();

    const QString m_directory;
    const qint64 m_limitBytes;
    mutable QMutex m_mutex;
    qint64 m_totalBytes = -1;  // unknown until the folder was read once
};

// The part of an address that names a picture: without the query (signatures and expiry
// times change while the file stays the same), the fragment and any user information.
QString imageCacheKey(const QUrl &url);

}  // namespace platform
