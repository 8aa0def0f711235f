#pragma once
// Serves "image://korvi-avatar/…" addresses made by AvatarImages: the pictures come from
// the program's image cache (fetched once, kept on disk, decoded at the piece's size),
// then are cut and drawn on the thread pool.

#include "image_cache.h"

#include <QPointer>
#include <QQuickAsyncImageProvider>

class AvatarImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *kId = "korvi-avatar";

    // `cache` null: one of its own, in memory only (engines without the program's cache).
    explicit AvatarImageProvider(platform::ImageCache *cache);
    ~AvatarImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    std::unique_ptr<platform::ImageCache> m_ownCache;
    QPointer<platform::ImageCache> m_cache;
};
