#pragma once
// Sends a message's files to storage before the message itself. The standard uploader
// posts them to the channel's image or file endpoint; a program may supply its own.

#include "chatkit/transport/api_client.h"
#include "chatkit/wire/responses.h"

#include <QCoroTask>

namespace chatkit {

class AttachmentUploader {
public:
    virtual ~AttachmentUploader() = default;
    // `kind` is "image" for pictures, anything else is sent as a file.
    virtual QCoro::Task<UploadResult> upload(ApiClient &api, QString channelType, QString channelId, QString kind,
                                             AttachmentFile file, ProgressCallback progress,
                                             QPointer<CancelToken> cancel) = 0;
};

class StreamAttachmentUploader : public AttachmentUploader {
public:
    explicit StreamAttachmentUploader(Decoder &decoder) : m_decoder(decoder) {}
    QCoro::Task<UploadResult> upload(ApiClient &api, QString channelType, QString channelId, QString kind,
                                     AttachmentFile file, ProgressCallback progress,
                                     QPointer<CancelToken> cancel) override;

private:
    Decoder &m_decoder;
};

}  // namespace chatkit
