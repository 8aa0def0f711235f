/*
 * Keeps one message attachment's last known state and derives from it everything its file tile
 * shows, with the actions the tile's controls run. update() stores the attachment and the
 * message's sent flag and emits changed() only when something differs. Every getter is then
 * computed on demand, most of them through trailing(), which picks the control from the downloaded
 * file, a running download, the sent flag and the upload state, in that order. Downloads go
 * through the shared download cache and end in downloadSettled(); upload retries and cancels go to
 * the channel.
 */
#include "attachment_tile_state.h"

#include "dialogs/dialogs.h"
#include "dialogs/file_opener_prompt.h"

#include "chatkit/client/channel.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

#include "download_cache.h"
#include "file_name_rules.h"
#include "image_provider.h"

#include <QHash>
#include <QLoggingCategory>
#include <QUrl>

// Warnings about failed downloads and failed upload retries are logged under this category.
Q_LOGGING_CATEGORY(lcAttachmentTile, "korvi.attachments")

using chatkit::Attachment;
using State = chatkit::Attachment::UploadState;

namespace {

// How long the download-failure snack bar stays up.
constexpr int kSnackBarSeconds = 4;

}  // namespace

AttachmentTileState::AttachmentTileState(chatkit::Channel *channel, Dialogs *dialogs, QString messageId,
                                         QObject *parent)
    : QObject(parent), m_channel(channel), m_dialogs(dialogs), m_messageId(std::move(messageId)) {}

AttachmentTileState::~AttachmentTileState() = default;

// Compares every field the getters read, so a repeated call with the same attachment (as
// refreshTiles makes on each channel change) causes no redraw.
void AttachmentTileState::update(const Attachment &attachment, bool sent) {
    // `was` aliases m_attachment, so `same` must be computed before the assignment below
    // overwrites it.
    const Attachment &was = m_attachment;
    const bool same = sent == m_sent && attachment.uploadState == was.uploadState &&
                      attachment.bytesSent == was.bytesSent && attachment.bytesTotal == was.bytesTotal &&
                      attachment.uploadError == was.uploadError && attachment.title == was.title &&
                      attachment.assetUrl == was.assetUrl && attachment.imageUrl == was.imageUrl &&
                      attachment.thumbUrl == was.thumbUrl && attachment.id == was.id &&
                      attachment.localFilePath() == was.localFilePath() &&
                      attachment.extraData == was.extraData;
    m_attachment = attachment;
    m_sent = sent;
    // m_initialised makes the first call emit even when the attachment equals the default one, so
    // the views always read the first real state.
    if (!same || !m_initialised) {
        m_initialised = true;
        emit changed();
    }
}

QString AttachmentTileState::title() const {
    if (!m_attachment.title.isEmpty())
        return m_attachment.title;
    return QStringLiteral("File");
}

// Binary units: 500 gives "500 B", 1536 gives "1.5 KB" (one decimal only below 10 KB), 20480 gives
// "20 KB" and 3145728 gives "3.0 MB"; a negative size gives an empty string.
QString AttachmentTileState::sizeText(qint64 bytes) {
    if (bytes < 0)
        return {};
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(QString::number(bytes / 1024.0, 'f', bytes < 10 * 1024 ? 1 : 0));
    return QStringLiteral("%1 MB").arg(QString::number(bytes / (1024.0 * 1024.0), 'f', 1));
}

// The first match wins: a running download's received bytes (with its total when known), then for
// an unsent message the upload error or upload progress, then the size in extraData's "file_size",
// and last the local file's size.
QString AttachmentTileState::subtitle() const {
    const Attachment &a = m_attachment;
    if (m_download && m_download->running()) {
        const QString received = sizeText(m_download->bytesReceived());
        return m_download->bytesTotal() < 0 ? received : received + QStringLiteral(" / ") + sizeText(m_download->bytesTotal());
    }
    if (!m_sent && a.uploadState == State::Failed)
        return a.uploadError.isEmpty() ? kUploadFailedText : a.uploadError;
    if (!m_sent && a.uploadState == State::InProgress && a.bytesTotal > 0)
        return sizeText(a.bytesSent) + QStringLiteral(" / ") + sizeText(a.bytesTotal);
    const std::optional<qint64> size = a.extraData.integer("file_size");
    if (size && *size >= 0)
        return sizeText(*size);
    return a.file ? sizeText(a.file->size) : QString();
}

// Order matters: once a file is downloaded the tile keeps the open control through later updates,
// and a sent message never shows upload controls whatever its uploadState says.
AttachmentTileState::Trailing AttachmentTileState::trailing() const {
    if (!m_localFileUri.isEmpty())
        return Trailing::OpenAgain;
    if (m_download && m_download->running())
        return Trailing::Downloading;
    if (m_sent)
        return downloadUrl().isEmpty() ? Trailing::None : Trailing::Download;
    switch (m_attachment.uploadState) {
    case State::Failed:
        return Trailing::RetryUpload;
    case State::Success:
        return Trailing::Uploaded;
    case State::Preparing:
    case State::InProgress:
        return Trailing::CancelUpload;
    case State::None:
        break;
    }
    return Trailing::None;
}

QString AttachmentTileState::control() const {
    switch (trailing()) {
    case Trailing::OpenAgain:
        return QStringLiteral("open");
    case Trailing::Downloading:
        return QStringLiteral("downloading");
    case Trailing::Download:
        return QStringLiteral("download");
    case Trailing::RetryUpload:
        return QStringLiteral("retry");
    case Trailing::Uploaded:
        return QStringLiteral("uploaded");
    case Trailing::CancelUpload:
        return QStringLiteral("cancel");
    case Trailing::None:
        break;
    }
    return {};
}

// -1 also covers a running download with no known total, which progressUnknown() then reports as
// indeterminate.
double AttachmentTileState::downloadProgress() const {
    if (!m_download || !m_download->running() || m_download->bytesTotal() < 0)
        return -1;
    return m_download->progress();
}

double AttachmentTileState::uploadProgress() const {
    const Attachment &a = m_attachment;
    if (m_sent || a.uploadState != State::InProgress || a.bytesTotal <= 0)
        return -1;
    // Clamped so the ring never reads past full or below empty; 50 of 200 bytes gives 0.25.
    return std::clamp(double(a.bytesSent) / double(a.bytesTotal), 0.0, 1.0);
}

bool AttachmentTileState::progressUnknown() const {
    switch (trailing()) {
    case Trailing::Downloading:
        // trailing() returns Downloading only while m_download is set and running, so the request
        // exists here.
        return m_download->indeterminate();
    case Trailing::CancelUpload:
        return uploadProgress() < 0;
    default:
        return false;
    }
}

AttachmentTileState::FileKind AttachmentTileState::fileKind() const {
    // Told from the title's name, as the file was named when it was sent.
    const QString type = platform::mimeTypeForName(m_attachment.title);
    if (type.startsWith(QLatin1String("image/")))
        return FileKind::Image;
    if (type.startsWith(QLatin1String("video/")))
        return FileKind::Video;
    return FileKind::Other;
}

QString AttachmentTileState::fileKindName() const {
    switch (fileKind()) {
    case FileKind::Image:
        return QStringLiteral("image");
    case FileKind::Video:
        return QStringLiteral("video");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("other");
}

QString AttachmentTileState::iconLabelFor(const QString &mimeType) {
    // Subtypes by what the member knows the file as.
    static const QHash<QString, QString> labels{
        {QStringLiteral("x-7z-compressed"), QStringLiteral("7Z")},
        {QStringLiteral("csv"), QStringLiteral("CSV")},
        {QStringLiteral("msword"), QStringLiteral("DOC")},
        {QStringLiteral("vnd.openxmlformats-officedocument.wordprocessingml.document"), QStringLiteral("DOCX")},
        {QStringLiteral("html"), QStringLiteral("HTML")},
        {QStringLiteral("markdown"), QStringLiteral("MD")},
        {QStringLiteral("vnd.oasis.opendocument.text"), QStringLiteral("ODT")},
        {QStringLiteral("pdf"), QStringLiteral("PDF")},
        {QStringLiteral("vnd.ms-powerpoint"), QStringLiteral("PPT")},
        {QStringLiteral("vnd.openxmlformats-officedocument.presentationml.presentation"), QStringLiteral("PPTX")},
        {QStringLiteral("vnd.rar"), QStringLiteral("RAR")},
        {QStringLiteral("x-rar-compressed"), QStringLiteral("RAR")},
        {QStringLiteral("rtf"), QStringLiteral("RTF")},
        {QStringLiteral("x-tar"), QStringLiteral("TAR")},
        {QStringLiteral("plain"), QStringLiteral("TXT")},
        {QStringLiteral("vnd.ms-excel"), QStringLiteral("XLS")},
        {QStringLiteral("vnd.openxmlformats-officedocument.spreadsheetml.sheet"), QStringLiteral("XLSX")},
        {QStringLiteral("zip"), QStringLiteral("ZIP")},
    };
    // Only the part after the slash counts, lower-cased: "application/PDF" gives "PDF"; an unknown
    // subtype or a string without a slash gives an empty label.
    const QString subtype = mimeType.section(QLatin1Char('/'), 1).toLower();
    return labels.value(subtype);
}

QString AttachmentTileState::iconLabel() const {
    return iconLabelFor(m_attachment.mimeType());
}

// Images and videos only. A local file comes first; otherwise a remote video needs its asset
// address for a frame, and a remote image tries its image, asset and thumbnail addresses in that
// order.
QString AttachmentTileState::previewSource() const {
    const Attachment &a = m_attachment;
    const FileKind kind = fileKind();
    if (kind == FileKind::Other)
        return {};
    if (a.file && !a.file->path.isEmpty()) {
        const QUrl local = QUrl::fromLocalFile(a.file->path);
        return kind == FileKind::Image ? platform::imageProviderSource(local, platform::ImageFit::Crop)
                                       : platform::videoFrameProviderSource(local);
    }
    if (kind == FileKind::Video)
        return a.assetUrl.isEmpty() ? QString() : platform::videoFrameProviderSource(QUrl(a.assetUrl));
    for (const QString &url : {a.imageUrl, a.assetUrl, a.thumbUrl})
        if (!url.isEmpty())
            return platform::imageProviderSource(QUrl(url), platform::ImageFit::Crop);
    return {};
}

QString AttachmentTileState::actionName() const {
    const QString name = title();
    switch (trailing()) {
    case Trailing::OpenAgain:
        return QStringLiteral("Open ") + name;
    case Trailing::Downloading:
        return QStringLiteral("Downloading ") + name;
    case Trailing::Download:
        return QStringLiteral("Download ") + name;
    case Trailing::RetryUpload:
        return QStringLiteral("Retry upload of ") + name;
    case Trailing::Uploaded:
        return name + QStringLiteral(" uploaded");
    case Trailing::CancelUpload:
        return QStringLiteral("Cancel upload of ") + name;
    case Trailing::None:
        break;
    }
    return name;
}

// Prefers the asset address and falls back to the image address when there is none.
QString AttachmentTileState::downloadUrl() const {
    return m_attachment.assetUrl.isEmpty() ? m_attachment.imageUrl : m_attachment.assetUrl;
}

// Each called method checks its own condition again, so a press that arrives after the state moved
// on does nothing.
void AttachmentTileState::activate() {
    switch (trailing()) {
    case Trailing::OpenAgain:
        openAgain();
        break;
    case Trailing::Download:
        download();
        break;
    case Trailing::RetryUpload:
        retryUpload();
        break;
    case Trailing::CancelUpload:
        cancelUpload();
        break;
    case Trailing::Downloading:
    case Trailing::Uploaded:
    case Trailing::None:
        break;
    }
}

// Only a downloaded or downloadable file opens. The preview opener gets the first chance and
// returns true when it takes the file; otherwise activate() opens the local copy again or starts
// the download, whose settling then opens it.
void AttachmentTileState::open() {
    const Trailing now = trailing();
    if (now != Trailing::OpenAgain && now != Trailing::Download)
        return;
    if (m_previewOpener && m_previewOpener(m_messageId, m_attachment))
        return;
    activate();
}

void AttachmentTileState::download() {
    if (trailing() != Trailing::Download)
        return;  // one download per tile
    m_download = platform::DownloadCache::current().fetch(QUrl(downloadUrl()), m_attachment.title, this);
    // Progress updates redraw the tile; a status change may end the download.
    connect(m_download, &platform::DownloadRequest::progressChanged, this, &AttachmentTileState::changed);
    connect(m_download, &platform::DownloadRequest::statusChanged, this, &AttachmentTileState::downloadSettled);
    // Emitted at once so the tile switches to its download state before any progress arrives.
    emit changed();
    // A file already in the cache (or an address that cannot be fetched) settles at once.
    if (!m_download->running())
        downloadSettled();
}

// Runs on each status change and leaves a running request alone. m_download is cleared first so
// trailing() stops reporting Downloading, and the request is only deleted later because this may
// run inside its own signal.
void AttachmentTileState::downloadSettled() {
    platform::DownloadRequest *request = m_download;
    if (!request || request->running())
        return;
    m_download = nullptr;
    request->deleteLater();
    if (request->status() == platform::DownloadRequest::Status::Finished) {
        // Recording the local address turns the control into OpenAgain for the rest of the tile's
        // life, and the file opens right away.
        m_localFileUri = QUrl::fromLocalFile(request->filePath()).toString();
        chatkit::runDetached(openFile(request->filePath()), QStringLiteral("open a downloaded file"));
    } else if (request->status() == platform::DownloadRequest::Status::Failed) {
        qCWarning(lcAttachmentTile) << "download failed:" << request->errorText();
        if (m_dialogs)
            m_dialogs->showSnackBar(kDownloadFailedText, kSnackBarSeconds);
    }
    emit changed();
    // downloadEnded follows changed() so its listeners already read the settled state.
    emit downloadEnded();
}

QCoro::Task<> AttachmentTileState::openFile(QString path) {
    co_await openFileForMember(m_dialogs, path);
}

// Opens the copy recorded by downloadSettled(); before any finished download it does nothing.
void AttachmentTileState::openAgain() {
    if (m_localFileUri.isEmpty())
        return;
    chatkit::runDetached(openFile(m_localFileUri), QStringLiteral("open a downloaded file"));
}

void AttachmentTileState::showInFolder() {
    if (!m_localFileUri.isEmpty())
        showFileInFolder(m_dialogs, m_localFileUri);
}

// Only from the failed state and while the channel still exists; the retry runs detached.
void AttachmentTileState::retryUpload() {
    if (trailing() == Trailing::RetryUpload && m_channel)
        chatkit::runDetached(retryNow(), QStringLiteral("retry an upload"));
}

QCoro::Task<> AttachmentTileState::retryNow() {
    // Copied to locals so the coroutine reads no member of this tile after it starts.
    QPointer<chatkit::Channel> channel = m_channel;
    const QString messageId = m_messageId;
    const QString attachmentId = m_attachment.id;
    try {
        co_await channel->retryAttachmentUpload(messageId, attachmentId);
    } catch (const chatkit::ChatError &error) {
        // The attachment shows its failure (and the retry button) again.
        qCWarning(lcAttachmentTile) << "upload retry failed:" << error.message();
    }
}

// Cancels only a preparing or running upload, and only while the channel still exists.
void AttachmentTileState::cancelUpload() {
    if (trailing() == Trailing::CancelUpload && m_channel)
        m_channel->cancelAttachmentUpload(m_attachment.id);
}
