#pragma once
// Serves "image://korvi-avatar/…" addresses made by AvatarImages: fetches the pictures
// (through the engine's network access manager), then decodes and draws them on the
// thread pool at the size the view asks for.

#include <QNetworkAccessManager>
#include <QPointer>
#include <QQuickAsyncImageProvider>

class AvatarImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *kId = "korvi-avatar";

    explicit AvatarImageProvider(QNetworkAccessManager *network) : m_network(network) {}

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    QPointer<QNetworkAccessManager> m_network;
};
