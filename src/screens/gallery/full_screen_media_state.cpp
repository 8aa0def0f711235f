/*
 * Drives the file preview page from Downloading to Ready or Failed. setAttachment and retry start
 * loadFile as a detached coroutine, which fetches through the download cache, makes a previewable
 * copy and hands it to showLocalFile, which picks a Kind from the MIME type. Each load takes a new
 * number in m_load, so the outcome of a replaced load is dropped once its await returns. When the
 * view cannot draw the file, it reports back through previewFailed, which lowers the kind to None
 * so that Open is offered instead.
 */
#include "full_screen_media_state.h"

#include "dialogs/dialogs.h"
#include "dialogs/file_opener_prompt.h"
#include "download_cache.h"
#include "file_name_rules.h"

#include "chatkit/core/detached.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFilePreview, "korvi.gallery.preview")

FullScreenMediaState::FullScreenMediaState(QObject *parent) : ScreenState(parent) {}

// Cancelling here stops the request, and the coroutine still waiting on it finds its guarded self
// pointer null and returns without touching this object.
FullScreenMediaState::~FullScreenMediaState() { cancelDownload(); }

void FullScreenMediaState::setAttachment(const chatkit::Attachment &attachment) {
    m_attachment = attachment;
    emit attachmentChanged();
    retry();
}

void FullScreenMediaState::retry() {
    if (m_attachment.assetUrl.isEmpty()) {
        setFailed(kNoAddressText);
        return;
    }
    // loadFile takes the address by value, so a later setAttachment does not change the address
    // being fetched.
    chatkit::runDetached(loadFile(QUrl(m_attachment.assetUrl)), QStringLiteral("previewing a file"));
}

// The request is deleted later rather than at once. m_download is cleared even when the QPointer
// has already gone null, so progress reads afterwards see no download.
void FullScreenMediaState::cancelDownload() {
    if (m_download) {
        m_download->cancel();
        m_download->deleteLater();
    }
    m_download = nullptr;
}

QCoro::Task<> FullScreenMediaState::loadFile(QUrl url) {
    // A second load replaces the first, whose late outcome is dropped.
    cancelDownload();
    // Each load takes a new number. After the await, a number that differs from m_load means a
    // newer load has started. Example: load 1 is running, retry starts load 2, and load 1's late
    // cancellation or result is ignored.
    const quint64 load = ++m_load;
    m_status = Status::Downloading;
    m_localFilePath.clear();
    m_errorText.clear();
    emit statusChanged();

    QPointer<FullScreenMediaState> self(this);
    // The request is parented to this state. C++ ownership keeps QML's garbage collector from
    // deleting it, should it ever reach JavaScript.
    platform::DownloadRequest *request = platform::DownloadCache::current().fetch(url, m_attachment.title, this);
    QQmlEngine::setObjectOwnership(request, QQmlEngine::CppOwnership);
    m_download = request;
    connect(request, &platform::DownloadRequest::progressChanged, this, &FullScreenMediaState::progressChanged);
    // Views re-read progress from the new request, not from the one just cancelled.
    emit progressChanged();
    QString downloaded;
    try {
        downloaded = co_await request->result();
    } catch (const platform::DownloadError &error) {
        // A cancellation, a destroyed state or a newer load leaves the status as it is; only a
        // real failure of the current load is reported.
        if (!self || load != m_load || error.cancelled())
            co_return;
        qCWarning(lcFilePreview) << "download failed:" << (m_download ? m_download->errorText() : QString());
        setFailed(kDownloadFailedText);
        co_return;
    }
    if (!self || load != m_load)
        co_return;
    // An empty path means no copy named with the address's extension could be made, so nothing can
    // be previewed.
    const QString path = platform::previewablePath(downloaded, url);
    if (path.isEmpty()) {
        qCWarning(lcFilePreview) << "no copy with the address's extension could be made";
        setFailed(kDownloadFailedText);
        co_return;
    }
    showLocalFile(path);
}

void FullScreenMediaState::showLocalFile(const QString &path) {
    m_localFilePath = path;
    // The type comes from the file name first and falls back to the attachment's own MIME type, so
    // a name without an extension still gets a kind.
    QString mime = platform::mimeTypeForName(path);
    if (mime.isEmpty())
        mime = m_attachment.mimeType();
    m_kind = kindOf(mime);
    m_text.clear();
    m_textCut = false;
    // Only the first kTextPreviewBytes (1 MiB) are read, and textCut tells the view there is more.
    // Example: a 3 MB log shows its first 1,048,576 bytes with textCut true. A UTF-8 sequence
    // split at the cut decodes as a replacement character.
    if (m_kind == Kind::Text) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.read(kTextPreviewBytes);
            m_textCut = file.size() > kTextPreviewBytes;
            m_text = QString::fromUtf8(bytes);
        } else {
            // A text file that cannot be opened becomes unpreviewable but stays Ready, so Open is
            // still offered.
            m_kind = Kind::None;
            m_errorText = kCannotPreviewText;
        }
    }
    m_status = Status::Ready;
    emit statusChanged();
}

void FullScreenMediaState::setFailed(const QString &error) {
    m_status = Status::Failed;
    m_errorText = error;
    emit statusChanged();
}

void FullScreenMediaState::previewFailed(const QString &error) {
    qCWarning(lcFilePreview) << "preview failed:" << error;
    // Only a Ready file that still has a preview kind is lowered to None, so a repeated or late
    // report changes nothing and emits nothing.
    if (m_status != Status::Ready || m_kind == Kind::None)
        return;
    m_kind = Kind::None;
    m_errorText = kCannotPreviewText;
    emit statusChanged();
}

void FullScreenMediaState::openExternally() {
    // There is nothing to open until a finished download has set the local path.
    if (m_localFilePath.isEmpty())
        return;
    // The dialogs pointer and the path are passed in as arguments, so the detached task keeps its
    // own copies and does not read this state while it runs.
    chatkit::runDetached(
        [](QPointer<Dialogs> dialogs, QString path) -> QCoro::Task<> { co_await openFileForMember(dialogs, path); }(
            scope() ? scope()->dialogs() : nullptr, m_localFilePath),
        QStringLiteral("opening a file"));
}

QUrl FullScreenMediaState::localFileUrl() const {
    return m_localFilePath.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_localFilePath);
}

bool FullScreenMediaState::progressKnown() const {
    // The size is known only when the total is positive and what has been received does not exceed
    // it. A total of 0 or -1 gives false, and the view shows a moving bar.
    return m_download && m_download->bytesTotal() > 0 && m_download->bytesTotal() >= m_download->bytesReceived();
}

double FullScreenMediaState::downloadProgress() const { return m_download ? m_download->progress() : 0.0; }

// Case is ignored. PDF is tested before the image, video and audio prefixes. Any text/ type, or a
// type in textLike, is Text. Example: "Image/PNG" gives Image, and "application/zip" gives None.
FullScreenMediaState::Kind FullScreenMediaState::kindOf(const QString &mimeType) {
    const QString type = mimeType.toLower();
    if (type == QLatin1String("application/pdf"))
        return Kind::Pdf;
    if (type.startsWith(QLatin1String("image/")))
        return Kind::Image;
    if (type.startsWith(QLatin1String("video/")))
        return Kind::Video;
    if (type.startsWith(QLatin1String("audio/")))
        return Kind::Audio;
    static const QStringList textLike{
        QStringLiteral("application/json"), QStringLiteral("application/xml"), QStringLiteral("application/javascript"),
        QStringLiteral("application/x-yaml"), QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/sql"), QStringLiteral("application/csv")};
    if (type.startsWith(QLatin1String("text/")) || textLike.contains(type))
        return Kind::Text;
    return Kind::None;
}
