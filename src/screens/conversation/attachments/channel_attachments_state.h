#pragma once
// A conversation page's attachments (the channel page's, a thread's): adding files to the
// message being written (the attachment menu's photo, video, file and screenshot entries;
// drops and pastes arrive through the page's addFiles, the same way), telling the member
// why a file was refused,
// and the state behind each attachment the messages show (AttachmentTileState), with the
// image sizes and thumbnail addresses the views ask for.
//
// A file above the composer's size limit is refused with the error sheet
// ("The file is too large to upload. The file size limit is 100 MB."); its size comes
// from the file system, the file is never read for the check.

#include "attachment_tile_state.h"
#include "region_capture.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <QVariant>

#include <functional>
#include <memory>

namespace chatkit {
class Channel;
class ChannelState;
class MessageInputController;
}
class Dialogs;

class ChannelAttachmentsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the channel page")
    Q_PROPERTY(bool screenCaptureAllowed READ screenCaptureAllowed NOTIFY screenCaptureAllowedChanged)

public:
    // What the menu's entries pick.
    enum class PickKind { Image, Video, AnyFile };
    Q_ENUM(PickKind)

    // The longer side of a single image, and the box of an image group.
    static constexpr int kSingleImageSide = 180;
    static constexpr int kImageGroupSide = 200;

    static inline const QString kCaptureUnavailableText = QStringLiteral("Screen capture is not available here.");

    // What the page lends its attachments: its composer and the way files go into it.
    struct Page {
        chatkit::MessageInputController *input = nullptr;
        // The composer is shown and takes files.
        std::function<bool()> acceptsFiles;
        // Adds files (paths) as attachments of `type` ("image", "video", "file"; empty:
        // told from each file) through the composer's limits.
        std::function<void(const QStringList &paths, const QString &type)> addFiles;
        std::function<chatkit::Channel *()> channel;
        std::function<Dialogs *()> dialogs;
    };

    ChannelAttachmentsState(Page page, QObject *parent);
    ~ChannelAttachmentsState() override;

    // The attachment menu's entries. Each does nothing unless the composer is shown (also
    // when the picker or the capture returns).
    Q_INVOKABLE void pickFile(ChannelAttachmentsState::PickKind kind);
    Q_INVOKABLE void takeScreenshot();
    bool screenCaptureAllowed() const { return m_screenCaptureAllowed; }

    // Shows why files were not added: a file above the size limit in the error sheet, any
    // other refusal in a snack bar.
    void showRefusals(const QStringList &refusals);

    // The state of attachment `index` of a message as the list shows it now (made on first
    // use, brought up to date on each call); `sendState` is the message's ("sent"...).
    Q_INVOKABLE AttachmentTileState *tile(const QString &messageId, int index, const QVariant &attachment,
                                          const QString &sendState);
    // A single image's size: its longer side 180 from "original_width" and
    // "original_height" when both are positive, else 180 by 180.
    Q_INVOKABLE QSizeF singleImageSize(const QVariant &attachment) const;
    static QSizeF singleImageSize(const chatkit::Attachment &attachment);
    // The image source of an attachment's picture through the image cache, which decodes
    // it at the Image's sourceSize (and fetches the CDN's resized copy where it can).
    // `mode` is "scale" or "clip". The local file while it uploads; empty without either.
    Q_INVOKABLE QString thumbnailSource(const QVariant &attachment, const QString &mode) const;

    // A click on image `position` of a message: the media viewer opens there, when one is
    // installed (setMediaOpener).
    Q_INVOKABLE void openMedia(const QString &messageId, int position);
    using MediaOpener = std::function<void(const QString &messageId, int position)>;
    void setMediaOpener(MediaOpener opener) { m_mediaOpener = std::move(opener); }

    // For tests and other platforms.
    void setRegionCapture(std::unique_ptr<platform::RegionCapture> capture);
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setPreviewOpener(AttachmentTileState::PreviewOpener opener);

    // Menu actions still running (a picker or capture open).
    int running() const { return m_running; }

signals:
    void screenCaptureAllowedChanged();
    // A menu action ended (added a file, or not).
    void actionFinished();

private:
    QCoro::Task<> pickNow(PickKind kind);
    QCoro::Task<> screenshotNow();
    Dialogs *dialogs() const { return m_page.dialogs ? m_page.dialogs() : nullptr; }
    bool acceptsFiles() const { return m_page.acceptsFiles && m_page.acceptsFiles(); }
    chatkit::Channel *channel() const { return m_page.channel ? m_page.channel() : nullptr; }
    void addPicked(const QString &path, const QString &type);
    // Brings every tile up to date with its message in the channel (uploads progress
    // there, and a sent message replaces the local one).
    void refreshTiles();
    void watchChannel();

    Page m_page;
    std::unique_ptr<platform::RegionCapture> m_capture;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    AttachmentTileState::PreviewOpener m_previewOpener;
    MediaOpener m_mediaOpener;
    bool m_screenCaptureAllowed = false;
    int m_running = 0;
    QHash<QString, AttachmentTileState *> m_tiles;  // by message id and index
    QPointer<chatkit::ChannelState> m_watched;
};
