#pragma once
// Files downloaded for opening or previewing, kept in a cache folder so a second look
// needs no second download. Each address gets its own folder (equal file names never
// meet) and is keyed without its query, since signed CDN addresses change theirs. One
// transfer serves every request of an address at a time. The settings page's
// "clear cache" empties it.
//
// A file tile's state:
//     m_download = platform::DownloadCache::current().fetch(assetUrl, title, this);
//     // bind m_download's progress / indeterminate / status; open filePath when finished
// or in a coroutine:
//     const QString path = co_await cache.download(assetUrl, title);

#include "download_request.h"

#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace platform {

class DownloadTransfer;

class DownloadCache : public QObject {
    Q_OBJECT
public:
    explicit DownloadCache(const QString &folder, QObject *parent = nullptr);
    ~DownloadCache() override;

    QString folder() const { return m_folder; }

    // The request for the file at `url`, named `fileName` (made safe; the address's last
    // segment when empty). Joins the running transfer of that address, whichever name it
    // was started with; finished at once when the file is in the cache; failed at once for
    // an address that is not absolute. The request belongs to `owner` (else the cache).
    Q_INVOKABLE platform::DownloadRequest *fetch(const QUrl &url, const QString &fileName = {},
                                                 QObject *owner = nullptr);
    // The same, awaited: the file's path, or DownloadError.
    QCoro::Task<QString> download(QUrl url, QString fileName = {});
    // The cached file of `url`, empty when it has none (or is still downloading).
    QString cachedFile(const QUrl &url) const;
    // Whether a transfer of `url` is running.
    bool isDownloading(const QUrl &url) const;

    // Cancels every running transfer and deletes every file; false when some could not be
    // deleted.
    bool clear();

    // The key of an address: without its query and fragment.
    static QUrl keyOf(const QUrl &url);

    // The program's cache (in the system's cache folder) unless another was installed.
    static DownloadCache &current();
    // Installs `cache` (not owned; null restores the program's own).
    static void setCurrent(DownloadCache *cache);

private:
    void cancelAll();
    QString folderFor(const QUrl &key) const;

    QString m_folder;
    QNetworkAccessManager m_network;
    QHash<QUrl, QPointer<DownloadTransfer>> m_running;
};

// The file to hand to a preview engine, which goes by the name's extension: the downloaded
// file itself when its name carries the extension of the address (or the address has
// none), else a copy beside it that does. Empty when that copy cannot be made.
QString previewablePath(const QString &downloadedFile, const QUrl &url);

}  // namespace platform
