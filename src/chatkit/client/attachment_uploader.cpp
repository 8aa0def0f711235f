/*
 * Uploads one attachment through the API client and decodes the storage answer with the shared
 * decoder.
 */
#include "chatkit/client/attachment_uploader.h"

#include "chatkit/wire/decoder.h"

namespace chatkit {

QCoro::Task<UploadResult> StreamAttachmentUploader::upload(ApiClient &api, QString channelType, QString channelId,
                                                           QString kind, AttachmentFile file,
                                                           ProgressCallback progress, QPointer<CancelToken> cancel) {
    // Any kind other than "image", including an empty one, goes to the file endpoint; for example
    // type "messaging", id "c1" and kind "video" post to "/channels/messaging/c1/file".
    const QString endpoint = kind == QLatin1String("image") ? QStringLiteral("image") : QStringLiteral("file");
    const QByteArray body = co_await api.upload(
        QStringLiteral("/channels/%1/%2/%3").arg(channelType, channelId, endpoint), std::move(file),
        std::move(progress), cancel);
    // The decoder turns the raw answer into the UploadResult that the caller receives.
    co_return m_decoder.upload(body);
}

}  // namespace chatkit
