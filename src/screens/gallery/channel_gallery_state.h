#pragma once
// What both galleries of a channel share: the channel's messages with photos and videos
// (or files) from the service's message search, newest first, 20 a page; the items the
// reader may see; the body to show (spinner, nothing after a failure, the empty view, the
// items); the next page once the view is scrolled near its end, while a cursor is left.
//
// The channel comes from the route's ChannelPageArgs: the galleries open inside the
// channel's scope (see gallery_navigation.h).

#include "screen_state.h"

#include "gallery_items_model.h"

#include "chatkit/client/channel.h"
#include "chatkit/controllers/message_search_controller.h"

#include <QPointer>

class ChannelGalleryState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the gallery screens")
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY bodyChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY bodyChanged)
    Q_PROPERTY(GalleryItemsModel *items READ items CONSTANT)
    Q_PROPERTY(chatkit::Channel *channel READ channel NOTIFY routeChanged)
public:
    enum class Body { Loading, Nothing, Empty, Items };
    Q_ENUM(Body)
    // How close to its end (logical pixels) the view comes before the next page loads.
    static constexpr qreal kLoadMoreDistance = 100;
    static constexpr int kPageSize = 20;

    Body body() const;
    bool loadingMore() const;
    bool hasMore() const;
    GalleryItemsModel *items() const { return m_items; }
    chatkit::Channel *channel() const { return m_channel; }
    chatkit::MessageSearchController *search() const { return m_search; }

    // The view is `distanceToEnd` from the end of its content: near enough, the next page
    // loads (when there is one and none is loading).
    Q_INVOKABLE void scrolled(qreal distanceToEnd);

signals:
    void bodyChanged();

protected:
    ChannelGalleryState(GalleryKind kind, QObject *parent);
    void attached() override;
    Navigator *navigator() const { return route() ? route()->navigator() : nullptr; }

private:
    void rebuild();
    MessageFilterContext filterContext() const;

    GalleryKind m_kind;
    QPointer<chatkit::Channel> m_channel;
    chatkit::MessageSearchController *m_search = nullptr;
    GalleryItemsModel *m_items = nullptr;
};
