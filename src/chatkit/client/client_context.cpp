/*
 * Builds one client's context: the API client is made as a child of the ChatClient with the
 * client's base address, log and receive timeout, and the uploader is the one in the options or,
 * when none is set, a stream uploader over the context's decoder.
 */
#include "chatkit/client/client_context.h"

#include "chatkit/client/attachment_uploader.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/transport/api_client.h"

namespace chatkit {

namespace {
// Returned by reference: the ApiClient is owned by the ChatClient through its Qt parent, not by
// the context.
ApiClient &makeApi(ChatClient &client, QString apiKey, Decoder &decoder) {
    const ChatClientOptions &options = client.options();
    auto *api = new ApiClient(std::move(apiKey), options.baseUrl, decoder, &client);
    api->setLog(&client.log());
    api->setReceiveTimeout(options.receiveTimeout);
    return *api;
}
}  // namespace

// Members are built in declaration order, so the decoder exists before makeApi and the fallback
// uploader take it; each part gets the whole context, so none may use a part declared after it
// while being constructed.
ClientContext::ClientContext(ChatClient &client, QString apiKey)
    : client(client),
      api(makeApi(client, std::move(apiKey), decoder)),
      uploader(client.options().uploader ? client.options().uploader
                                         : std::make_shared<StreamAttachmentUploader>(decoder)),
      channels(*this),
      outbox(*this),
      events(*this),
      recovery(*this),
      connection(*this),
      queries(*this),
      users(*this) {}

ClientContext::~ClientContext() = default;

void ClientContext::requireUser() const {
    if (!client.currentUser())
        throw ChatError(ChatError::Kind::Client, QStringLiteral("no user is connected"));
}

}  // namespace chatkit
