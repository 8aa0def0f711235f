/*
 * Handles the member's actions on a channel's file list, each addressed by a row of the inherited
 * items model: download and open, show in folder, and preview. Download requests are kept per
 * asset URL in m_downloads, so the view can ask for a row's progress. Each new request gets a
 * detached coroutine that opens the file once it has arrived.
 */
#include "channel_file_display_screen_state.h"

#include "dialogs/dialogs.h"
#include "dialogs/file_opener_prompt.h"
#include "download_cache.h"
#include "gallery_navigation.h"
#include "navigator.h"

#include "chatkit/core/detached.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFileList, "korvi.gallery.files")

platform::DownloadRequest *ChannelFileDisplayScreenState::downloadOf(int row) const {
    const GalleryItem *item = items()->itemAt(row);
    // Requests are keyed by asset URL, so rows with the same URL share one request; the QPointer
    // reads null once its request is deleted.
    return item ? m_downloads.value(item->attachment.assetUrl) : nullptr;
}

platform::DownloadRequest *ChannelFileDisplayScreenState::download(int row) {
    const GalleryItem *item = items()->itemAt(row);
    if (!item)
        return nullptr;
    const QString url = item->attachment.assetUrl;
    // A press while the file is on its way starts nothing more.
    if (platform::DownloadRequest *running = m_downloads.value(url); running && running->running())
        return running;
    // A finished or failed request for the URL is replaced, and is deleted later rather than at
    // once.
    if (platform::DownloadRequest *old = m_downloads.value(url))
        old->deleteLater();
    platform::DownloadRequest *request = platform::DownloadCache::current().fetch(
        QUrl(url), GalleryItemsModel::titleOf(item->attachment), this);
    // C++ ownership keeps the QML engine from deleting the request it receives; this state, as the
    // parent, owns it.
    QQmlEngine::setObjectOwnership(request, QQmlEngine::CppOwnership);
    m_downloads.insert(url, request);
    chatkit::runDetached(openWhenDownloaded(request), QStringLiteral("opening a file"));
    return request;
}

QCoro::Task<> ChannelFileDisplayScreenState::openWhenDownloaded(platform::DownloadRequest *request) {
    QPointer<ChannelFileDisplayScreenState> self(this);
    QPointer<platform::DownloadRequest> watched(request);
    QString path;
    try {
        path = co_await request->result();
    } catch (const platform::DownloadError &error) {
        // A cancelled download ends quietly; any other download error is logged and shown in a
        // snack bar.
        if (!self || error.cancelled())
            co_return;
        qCWarning(lcFileList) << "download failed:" << (watched ? watched->errorText() : QString());
        if (Dialogs *dialogs = scope() ? scope()->dialogs() : nullptr)
            dialogs->showSnackBar(kDownloadFailedText, 4);
        co_return;
    }
    if (!self)
        co_return;
    co_await openFileForMember(scope() ? scope()->dialogs() : nullptr, path);
}

void ChannelFileDisplayScreenState::showInFolder(int row) {
    platform::DownloadRequest *request = downloadOf(row);
    if (request && request->status() == platform::DownloadRequest::Status::Finished)
        showFileInFolder(scope() ? scope()->dialogs() : nullptr, request->filePath());
}

void ChannelFileDisplayScreenState::preview(int row) {
    const GalleryItem *item = items()->itemAt(row);
    if (item && navigator())
        openFilePreview(*navigator(), channel(), item->attachment);
}
