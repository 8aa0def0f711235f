/*
 * Base state for a channel's gallery screens. It takes the channel from the route arguments, runs
 * a paged message search limited to that channel and gallery kind, and turns the results into
 * items of the gallery model. Every change in the search's count or status rebuilds the items, and
 * body() maps the search status and the item count to what the screen shows.
 */
#include "channel_gallery_state.h"

#include "channel_page_args.h"

#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGallery, "korvi.gallery")

ChannelGalleryState::ChannelGalleryState(GalleryKind kind, QObject *parent)
    : ScreenState(parent), m_kind(kind), m_items(new GalleryItemsModel(this)) {}

void ChannelGalleryState::attached() {
    if (!route())
        return;
    // Without a channel or client no search is made, so body() gives Nothing and the other
    // accessors give false.
    m_channel = route()->arguments().value<ChannelPageArgs>().channel;
    emit routeChanged();
    if (!m_channel || !m_channel->client()) {
        qCWarning(lcGallery) << "gallery opened without a channel";
        emit bodyChanged();
        return;
    }
    m_search = new chatkit::MessageSearchController(m_channel->client(), galleryChannelFilter(m_channel->cid()), this);
    m_search->setMessageFilter(galleryMessageFilter(m_kind));
    m_search->setSort(galleryOrder());
    m_search->setPageSize(kPageSize);
    // Each arriving page changes the count and rebuilds the items. A status change also rebuilds
    // and notifies body, which depends on the status.
    connect(m_search, &chatkit::PagedListModel::countChanged, this, &ChannelGalleryState::rebuild);
    connect(m_search, &chatkit::PagedListModel::statusChanged, this, [this] {
        if (m_search->status() == chatkit::PagedListModel::Status::Failed)
            qCWarning(lcGallery) << "gallery search failed:" << m_search->errorText();
        rebuild();
        emit bodyChanged();
    });
    m_search->refresh();
}

MessageFilterContext ChannelGalleryState::filterContext() const { return filterContextOf(m_channel); }

void ChannelGalleryState::rebuild() {
    if (!m_search)
        return;
    // For example, a first page of 25 messages all hidden from this reader leaves the count at 0
    // while the search is Loaded with more pages, so the next page is fetched.
    m_items->setItems(galleryItems(m_kind, m_search->results(), filterContext()));
    // A page whose every item is hidden from this reader gives the view nothing to
    // scroll: fetch on until something shows or no page is left.
    // A failed page is not asked for again by itself.
    if (m_items->count() == 0 && m_search->status() == chatkit::PagedListModel::Status::Loaded &&
        m_search->hasMore() && m_search->errorText().isEmpty())
        m_search->fetchNextPage();
}

ChannelGalleryState::Body ChannelGalleryState::body() const {
    using Status = chatkit::PagedListModel::Status;
    // Before attached() has made a search, the screen shows Loading if a channel is known and
    // Nothing otherwise.
    if (!m_search)
        return m_channel ? Body::Loading : Body::Nothing;
    if (m_items->count() > 0)
        return Body::Items;
    switch (m_search->status()) {
    case Status::Failed:
        return Body::Nothing;
    case Status::Loaded:
        if (!m_search->errorText().isEmpty())
            return Body::Nothing;
        // No items with pages left gives Loading, since rebuild is fetching on; Empty comes only
        // when no page is left.
        return m_search->hasMore() ? Body::Loading : Body::Empty;
    default:
        return Body::Loading;
    }
}

bool ChannelGalleryState::loadingMore() const {
    return m_search && m_search->status() == chatkit::PagedListModel::Status::LoadingMore;
}

bool ChannelGalleryState::hasMore() const { return m_search && m_search->isLoaded() && m_search->hasMore(); }

void ChannelGalleryState::scrolled(qreal distanceToEnd) {
    // Fetches only in the Loaded state, so a scroll during a page load or after a failure asks for
    // nothing.
    if (distanceToEnd <= kLoadMoreDistance && hasMore() && m_search->status() == chatkit::PagedListModel::Status::Loaded)
        m_search->fetchNextPage();
}
