/*
 * Maps each address, without its query and fragment, to a cache folder named by a hash. A request
 * is served from the transfer already running for that key, or from a finished file in the folder,
 * or from a new transfer. m_running holds one transfer per key; a transfer removes itself when it
 * ends, and cancelAll stops them all. current() gives the installed cache, or else one made on
 * first use under the system cache folder.
 */
#include "download_cache.h"

#include "download_transfer.h"
#include "file_name_rules.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

// A QPointer, so once an installed cache is destroyed, current() falls back to the program's own.
QPointer<DownloadCache> g_installed;

// Room for the ".part" ending of the file being written.
constexpr int kMaxDownloadNameBytes = kMaxFileNameBytes - 5;

const QString kPartEnding = QStringLiteral(".part");

}  // namespace

DownloadCache::DownloadCache(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder) {}

DownloadCache::~DownloadCache() {
    // Before the network manager goes, which takes the replies with it.
    cancelAll();
}

void DownloadCache::cancelAll() {
    // Each transfer leaves the table as it ends.
    const QList<QPointer<DownloadTransfer>> running = m_running.values();
    for (const QPointer<DownloadTransfer> &transfer : running) {
        if (transfer)
            transfer->cancel();
    }
    // Drops whatever entries are left, such as null pointers to transfers already deleted.
    m_running.clear();
}

QUrl DownloadCache::keyOf(const QUrl &url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString DownloadCache::folderFor(const QUrl &key) const {
    // The first 32 hex digits of the SHA-256 of the key, so each folder name has a fixed length
    // and addresses with equal file names land in different folders.
    const QByteArray hash = QCryptographicHash::hash(key.toEncoded(), QCryptographicHash::Sha256).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash.left(32));
}

DownloadRequest *DownloadCache::fetch(const QUrl &url, const QString &fileName, QObject *owner) {
    auto *request = new DownloadRequest(url, owner ? owner : this);
    // Invalid or relative addresses settle before any lookup, so they never reach the network or
    // the cache folder.
    if (!url.isValid() || url.isRelative()) {
        request->settle(DownloadRequest::Status::Failed, QStringLiteral("The address cannot be downloaded."));
        return request;
    }
    const QUrl key = keyOf(url);
    // The running transfer is checked before the cache, because its folder may hold only a partial
    // file.
    if (DownloadTransfer *running = m_running.value(key)) {
        running->join(request);
        return request;
    }
    if (const QString cached = cachedFile(url); !cached.isEmpty()) {
        request->settle(DownloadRequest::Status::Finished, cached);
        return request;
    }
    const QString name = safeFileName(fileName.isEmpty() ? url.fileName() : fileName, kMaxDownloadNameBytes);
    auto *transfer = new DownloadTransfer(folderFor(key), name, this);
    m_running.insert(key, transfer);
    connect(transfer, &DownloadTransfer::ended, this, [this, key, transfer] {
        // The entry is removed only if it still points to this transfer, so a later transfer under
        // the same key stays in the table.
        if (m_running.value(key) == transfer)
            m_running.remove(key);
        transfer->deleteLater();
    });
    // Joined before start, so if start fails at once (the folder cannot be written), this request
    // still receives the failure.
    transfer->join(request);
    transfer->start(&m_network, url);
    return request;
}

QCoro::Task<QString> DownloadCache::download(QUrl url, QString fileName) {
    // The request belongs to the cache and is deleted here once it has settled. The QPointer
    // covers the request being deleted during the wait, in which case result() throws a
    // cancellation.
    QPointer<DownloadRequest> request = fetch(url, fileName, this);
    try {
        QString path = co_await request->result();
        if (request)
            request->deleteLater();
        co_return path;
    } catch (...) {
        if (request)
            request->deleteLater();
        throw;
    }
}

QString DownloadCache::cachedFile(const QUrl &url) const {
    const QUrl key = keyOf(url);
    if (m_running.value(key))
        return {};
    // A name that ends in ".part" itself is never found again; it is fetched anew.
    const QDir folder(folderFor(key));
    // Any regular file in the key's folder, hidden ones included, counts as the cached copy, taken
    // in name order; a leftover ".part" file is skipped.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        if (!file.fileName().endsWith(kPartEnding))
            return file.absoluteFilePath();
    }
    return {};
}

bool DownloadCache::isDownloading(const QUrl &url) const {
    return !m_running.value(keyOf(url)).isNull();
}

bool DownloadCache::clear() {
    cancelAll();
    QDir folder(m_folder);
    return !folder.exists() || folder.removeRecursively();
}

QString previewablePath(const QString &downloadedFile, const QUrl &url) {
    const QString copy = pathWithUrlExtension(downloadedFile, url);
    if (copy.isEmpty())
        return downloadedFile;
    // Equal sizes are taken to mean an earlier identical copy. Otherwise the old copy is removed
    // first, because QFile::copy does not overwrite an existing file.
    if (QFileInfo(copy).size() == QFileInfo(downloadedFile).size())
        return copy;  // made by an earlier preview
    QFile::remove(copy);
    return QFile::copy(downloadedFile, copy) ? copy : QString();
}

DownloadCache &DownloadCache::current() {
    if (g_installed)
        return *g_installed;
    static QPointer<DownloadCache> program;
    if (!program) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Made on first use with the application as its parent, so it lives as long as the
        // application.
        program = new DownloadCache(folder + QStringLiteral("/downloads"), QCoreApplication::instance());
    }
    return *program;
}

void DownloadCache::setCurrent(DownloadCache *cache) {
    g_installed = cache;
}

}  // namespace platform
