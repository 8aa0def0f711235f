/*
 * Holds the viewer's own copy of the items in a child model, plus a clamped current index that
 * every derived property reads through current(). showInChannel runs openInChannel detached; that
 * coroutine watches the item's channel when needed and then pushes the channel page at the item's
 * message.
 */
#include "media_viewer_state.h"

#include "channel_page_args.h"
#include "navigator.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMediaViewer, "korvi.gallery.viewer")

MediaViewerState::MediaViewerState(QList<GalleryItem> items, int startIndex, Navigator *navigator,
                                   chatkit::ChatClient *client, QObject *parent)
    : QObject(parent), m_items(new GalleryItemsModel(this)), m_navigator(navigator), m_client(client) {
    m_items->setItems(std::move(items));
    // Clamping keeps the index inside the list: a start of 7 with 5 items gives 4, and -2 gives 0.
    // An empty list keeps 0, where current() is null and every text is empty.
    m_index = std::clamp(startIndex, 0, std::max(0, m_items->count() - 1));
}

void MediaViewerState::setCurrentIndex(int index) {
    // Out-of-range moves do nothing, so next on the last item or previous on the first stays put
    // without a signal.
    if (index < 0 || index >= m_items->count() || index == m_index)
        return;
    m_index = index;
    emit currentChanged();
}

QString MediaViewerState::title() const {
    return current() ? GalleryItemsModel::authorOf(current()->message) : QString();
}

QString MediaViewerState::kind() const { return current() ? current()->attachment.type : QString(); }

QString MediaViewerState::mediaUrl() const {
    if (!current())
        return {};
    const chatkit::Attachment &a = current()->attachment;
    if (a.type == QLatin1String("video"))
        return a.assetUrl;
    // For a picture, the full image comes before the asset; the thumbnail is only the last resort.
    return !a.imageUrl.isEmpty() ? a.imageUrl : !a.assetUrl.isEmpty() ? a.assetUrl : a.thumbUrl;
}

QString MediaViewerState::accessibleName() const {
    return current() ? GalleryItemsModel::accessibleNameOf(*current()) : QString();
}

QString MediaViewerState::position() const {
    // Shown one-based: index 2 of 12 items reads "3 / 12".
    return m_items->count() == 0 ? QString() : QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_items->count());
}

void MediaViewerState::showInChannel() {
    chatkit::runDetached(openInChannel(), QStringLiteral("showing a picture in its channel"));
}

QCoro::Task<> MediaViewerState::openInChannel() {
    const GalleryItem *item = current();
    if (!item || !m_navigator)
        co_return;
    // The message is copied because the current item can change, or the viewer be destroyed,
    // during the await below.
    const chatkit::Message message = item->message;
    const auto [type, id] = chatkit::splitCid(message.cid);
    // A cid without a type names no channel, so nothing opens.
    if (!m_client || type.isEmpty())
        co_return;
    QPointer<MediaViewerState> self(this);
    QPointer<chatkit::Channel> channel = m_client->channel(type, id);
    try {
        // The channel is watched only when this client holds no state for it yet.
        if (!channel->state())
            co_await channel->watch();
    } catch (const chatkit::ChatError &error) {
        qCWarning(lcMediaViewer) << "channel could not be watched:" << error.message();
        // The guard keeps the signal from being emitted on a destroyed viewer.
        if (self)
            emit failed(error.message());
        co_return;
    }
    // The viewer, the channel or the navigator may be gone after the await, so each is checked
    // again.
    if (!self || !channel || !m_navigator)
        co_return;
    m_navigator->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{channel, message, {}}));
}
