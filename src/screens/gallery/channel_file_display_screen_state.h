#pragma once
// The list of a channel's files, newest first, each file once. An entry downloads into
// the download cache and then opens with the system's application (a program only after
// the member confirms); one that can be previewed opens in the preview page instead.

#include "channel_gallery_state.h"

#include "download_request.h"

#include <QCoroTask>

class ChannelFileDisplayScreenState : public ChannelGalleryState {
    Q_OBJECT
    QML_ELEMENT
public:
    static inline const QString kDownloadFailedText = QStringLiteral("The download failed");

    explicit ChannelFileDisplayScreenState(QObject *parent = nullptr)
        : ChannelGalleryState(GalleryKind::Files, parent) {}

    // Downloads entry `row` (or takes it from the cache), then opens it. The request, for
    // the entry's progress, or null for no such entry. A failure is told in a snack bar.
    Q_INVOKABLE platform::DownloadRequest *download(int row);
    // The running or finished download of entry `row`, else null.
    Q_INVOKABLE platform::DownloadRequest *downloadOf(int row) const;
    // Shows the downloaded file of entry `row` in the file manager.
    Q_INVOKABLE void showInFolder(int row);
    // Opens entry `row` in the preview page.
    Q_INVOKABLE void preview(int row);

private:
    QCoro::Task<> openWhenDownloaded(platform::DownloadRequest *request);
    QHash<QString, QPointer<platform::DownloadRequest>> m_downloads;  // asset url -> request
};
