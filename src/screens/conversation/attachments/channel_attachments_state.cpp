/*
 * Serves one conversation page's attachments: it runs the file picker and the screenshot capture
 * for the attachment menu and hands the chosen file to the page's composer, shows the composer's
 * refusals, and keeps one AttachmentTileState per shown attachment. The hooks in Page are called
 * on each use rather than cached, so a changed channel or a closed composer is seen at once. Tiles
 * are made on demand by tile(), kept in m_tiles for this object's life and refreshed both when a
 * view asks for them and when the watched channel state reports changed messages.
 */
#include "channel_attachments_state.h"

#include "dialogs/dialogs.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/controllers/attachment_from_file.h"
#include "chatkit/controllers/message_input_controller.h"
#include "chatkit/controllers/message_list_model.h"
#include "chatkit/core/detached.h"

#include "image_provider.h"

#include <QUrl>

namespace {

constexpr int kSnackBarSeconds = 4;

// A default attachment is returned when the QVariant holds something else.
chatkit::Attachment attachmentOf(const QVariant &value) {
    return value.canConvert<chatkit::Attachment>() ? value.value<chatkit::Attachment>() : chatkit::Attachment();
}

// Maps a menu entry to the type addFiles takes; AnyFile becomes "file".
QString typeFor(ChannelAttachmentsState::PickKind kind) {
    switch (kind) {
    case ChannelAttachmentsState::PickKind::Image:
        return QStringLiteral("image");
    case ChannelAttachmentsState::PickKind::Video:
        return QStringLiteral("video");
    case ChannelAttachmentsState::PickKind::AnyFile:
        break;
    }
    return QStringLiteral("file");
}

Dialogs::FileKind dialogKindFor(ChannelAttachmentsState::PickKind kind) {
    switch (kind) {
    case ChannelAttachmentsState::PickKind::Image:
        return Dialogs::FileKind::Image;
    case ChannelAttachmentsState::PickKind::Video:
        return Dialogs::FileKind::Video;
    case ChannelAttachmentsState::PickKind::AnyFile:
        break;
    }
    return Dialogs::FileKind::AnyFile;
}

}  // namespace

// The capture made here for the current platform can be replaced through setRegionCapture().
// Without a composer no refusals are shown.
ChannelAttachmentsState::ChannelAttachmentsState(Page page, QObject *parent)
    : QObject(parent), m_page(std::move(page)), m_capture(platform::makeRegionCapture()) {
    // Every file the member adds (picked, captured, dropped, pasted) is refused here.
    if (m_page.input)
        connect(m_page.input, &chatkit::MessageInputController::attachmentsRefused, this,
                &ChannelAttachmentsState::showRefusals);
}

ChannelAttachmentsState::~ChannelAttachmentsState() = default;

void ChannelAttachmentsState::setRegionCapture(std::unique_ptr<platform::RegionCapture> capture) {
    m_capture = std::move(capture);
}

// Passed on to existing tiles too; tiles made later get it in tile().
void ChannelAttachmentsState::setPreviewOpener(AttachmentTileState::PreviewOpener opener) {
    m_previewOpener = std::move(opener);
    for (AttachmentTileState *tile : std::as_const(m_tiles))
        tile->setPreviewOpener(m_previewOpener);
}

// Refusals ending with the composer's too-large text are gathered into one error sheet however
// many files they name; the rest are joined one per line into a single snack bar. The text is
// rebuilt from the current size limit so the suffix matches the composer's.
void ChannelAttachmentsState::showRefusals(const QStringList &refusals) {
    Dialogs *d = dialogs();
    if (!d || refusals.isEmpty() || !m_page.input)
        return;
    // A refusal names its file: "name: why". The size refusal is the error sheet's text.
    const QString tooLarge = chatkit::fileTooLargeText(m_page.input->maxAttachmentSize());
    QStringList others;
    bool showTooLarge = false;
    for (const QString &refusal : refusals) {
        if (refusal.endsWith(tooLarge))
            showTooLarge = true;
        else
            others << refusal;
    }
    if (!others.isEmpty())
        d->showSnackBar(others.join(QLatin1Char('\n')), kSnackBarSeconds);
    if (showTooLarge)
        chatkit::runDetached(d->errorSheet(tooLarge), QStringLiteral("error sheet"));
}

// --- the menu ---

void ChannelAttachmentsState::pickFile(PickKind kind) {
    // Checked before the dialog opens and again in addPicked() after it returns.
    if (!acceptsFiles())
        return;
    chatkit::runDetached(pickNow(kind), QStringLiteral("pick a file"));
}

QCoro::Task<> ChannelAttachmentsState::pickNow(PickKind kind) {
    // The dialog can outlive the page; `self` turns null when this object is destroyed, and each
    // step after a co_await checks it before touching members.
    QPointer<ChannelAttachmentsState> self(this);
    Dialogs *d = dialogs();
    if (!d)
        co_return;
    // m_running counts open pickers and captures for running(); each path that resumes with this
    // object alive decrements it and emits actionFinished().
    ++m_running;
    const QString path = co_await d->pickFile(dialogKindFor(kind));
    if (!self)
        co_return;
    --m_running;
    if (!path.isEmpty())
        addPicked(path, typeFor(kind));
    emit actionFinished();
}

void ChannelAttachmentsState::addPicked(const QString &path, const QString &type) {
    // The composer may have gone while the dialog was open (a ban, the page closing).
    if (acceptsFiles() && m_page.addFiles)
        m_page.addFiles({path}, type);
}

void ChannelAttachmentsState::takeScreenshot() {
    if (!acceptsFiles())
        return;
    chatkit::runDetached(screenshotNow(), QStringLiteral("take a screenshot"));
}

QCoro::Task<> ChannelAttachmentsState::screenshotNow() {
    QPointer<ChannelAttachmentsState> self(this);
    // Without a capture backend the call ends at once, without actionFinished().
    platform::RegionCapture *capture = m_capture.get();
    if (!capture)
        co_return;
    ++m_running;
    auto finish = [&] {
        --m_running;
        emit actionFinished();
    };
    // Access is requested only when not already allowed; the result is kept in
    // m_screenCaptureAllowed and its signal fires only on a change.
    bool allowed = co_await capture->isAllowed();
    if (!self)
        co_return;
    if (!allowed) {
        allowed = co_await capture->requestAccess();
        if (!self)
            co_return;
    }
    if (m_screenCaptureAllowed != allowed) {
        m_screenCaptureAllowed = allowed;
        emit screenCaptureAllowedChanged();
    }
    if (!allowed) {
        if (Dialogs *d = dialogs())
            d->showSnackBar(kCaptureUnavailableText, kSnackBarSeconds);
        finish();
        co_return;
    }
    // The file name comes from m_clock(), which setClock() can replace.
    const QString path = platform::screenshotPath(m_clock());
    const std::optional<platform::CapturedRegion> region = co_await capture->capture(path);
    if (!self)
        co_return;
    // Without a region nothing is added, but the action still finishes.
    if (region)
        addPicked(region->path, QStringLiteral("image"));
    finish();
}

// --- what the messages show ---

AttachmentTileState *ChannelAttachmentsState::tile(const QString &messageId, int index, const QVariant &attachment,
                                                   const QString &sendState) {
    // The key joins message id and index, as in "m1/2". The tile is parented to this object and
    // kept in C++ ownership so QML never deletes one the hash still points to.
    const QString key = messageId + QLatin1Char('/') + QString::number(index);
    AttachmentTileState *state = m_tiles.value(key);
    if (!state) {
        state = new AttachmentTileState(channel(), dialogs(), messageId, this);
        state->setPreviewOpener(m_previewOpener);
        QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
        m_tiles.insert(key, state);
    }
    state->update(attachmentOf(attachment), sendState == QLatin1String("sent"));
    // Called on every request so a channel that appears or changes later gets watched.
    watchChannel();
    return state;
}

// Connects only once per channel state thanks to the equality check, and drops the old state's
// connections before watching the new one.
void ChannelAttachmentsState::watchChannel() {
    chatkit::Channel *shown = channel();
    chatkit::ChannelState *state = shown ? shown->state() : nullptr;
    if (!state || state == m_watched)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = state;
    connect(state, &chatkit::ChannelState::messagesChanged, this, &ChannelAttachmentsState::refreshTiles);
}

void ChannelAttachmentsState::refreshTiles() {
    if (!m_watched)
        return;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (it.value()->settled())
            continue;  // the list brings these up to date when it shows them
        // The id is everything before the last slash, so an id with slashes survives: "a/b/3"
        // gives "a/b" and index 3.
        const QString messageId = it.key().section(QLatin1Char('/'), 0, -2);
        const int index = it.key().section(QLatin1Char('/'), -1).toInt();
        const chatkit::Message *message = m_watched->findMessage(messageId);
        // A tile whose message is gone or has fewer attachments keeps its last state.
        if (!message || index >= message->attachments.size())
            continue;
        // The list model's send-state names are used so "sent" means the same here as in tile().
        const bool sent = chatkit::MessageListModel::sendStateName(message->status) == QLatin1String("sent");
        it.value()->update(message->attachments.at(index), sent);
    }
}

void ChannelAttachmentsState::openMedia(const QString &messageId, int position) {
    if (m_mediaOpener)
        m_mediaOpener(messageId, position);
}

// A 400 by 200 image gives 180 by 90; a missing or non-positive dimension gives a 180 square.
QSizeF ChannelAttachmentsState::singleImageSize(const chatkit::Attachment &attachment) {
    const qint64 w = attachment.extraData.integer("original_width").value_or(0);
    const qint64 h = attachment.extraData.integer("original_height").value_or(0);
    if (w <= 0 || h <= 0)
        return QSizeF(kSingleImageSide, kSingleImageSide);
    const double longer = double(std::max(w, h));
    return QSizeF(w * kSingleImageSide / longer, h * kSingleImageSide / longer);
}

QSizeF ChannelAttachmentsState::singleImageSize(const QVariant &attachment) const {
    return singleImageSize(attachmentOf(attachment));
}

// Videos use the thumbnail address when present, else a frame of the local file, else a frame of
// the remote asset. Images use the local file only while there is no image address, then the image
// address, then the thumbnail.
QString ChannelAttachmentsState::thumbnailSource(const QVariant &value, const QString &mode) const {
    const chatkit::Attachment a = attachmentOf(value);
    const platform::ImageFit fit = mode == QLatin1String("scale") ? platform::ImageFit::Scale : platform::ImageFit::Clip;
    if (a.type == QLatin1String("video")) {
        if (a.thumbUrl.isEmpty() && a.file && !a.file->path.isEmpty())
            return platform::videoFrameProviderSource(QUrl::fromLocalFile(a.file->path));
        if (a.thumbUrl.isEmpty())
            return a.assetUrl.isEmpty() ? QString() : platform::videoFrameProviderSource(QUrl(a.assetUrl));
        return platform::imageProviderSource(QUrl(a.thumbUrl), fit);
    }
    if (a.file && !a.file->path.isEmpty() && a.imageUrl.isEmpty())
        return platform::imageProviderSource(QUrl::fromLocalFile(a.file->path), fit);
    // The original, which the cache has the CDN resize to the size shown.
    const QString url = !a.imageUrl.isEmpty() ? a.imageUrl : a.thumbUrl;
    if (url.isEmpty())
        return {};
    return platform::imageProviderSource(QUrl(url), fit);
}
