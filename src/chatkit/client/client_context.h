#pragma once
// The parts of one chat client, for the kit's own classes: channel handles, the queries,
// the connection and the tests of the kit reach the client's transport, registry and
// outbox through this context. The program sees only ChatClient.

#include "chatkit/client/channel_queries.h"
#include "chatkit/client/channel_recovery.h"
#include "chatkit/client/channel_registry.h"
#include "chatkit/client/client_connection.h"
#include "chatkit/client/event_router.h"
#include "chatkit/client/offline_link.h"
#include "chatkit/client/outbox.h"
#include "chatkit/client/user_calls.h"
#include "chatkit/wire/decoder.h"

#include <memory>

namespace chatkit {

class ApiClient;
class AttachmentUploader;
class ChatClient;

class ClientContext {
public:
    ClientContext(ChatClient &client, QString apiKey);
    ~ClientContext();
    ClientContext(const ClientContext &) = delete;
    ClientContext &operator=(const ClientContext &) = delete;

    // Fails with a client error while no user is set.
    void requireUser() const;

    ChatClient &client;
    Decoder decoder;
    ApiClient &api;  // a child of the client
    std::shared_ptr<AttachmentUploader> uploader;
    OfflineLink offline;
    ChannelRegistry channels;
    Outbox outbox;
    EventRouter events;
    ChannelRecovery recovery;
    ClientConnection connection;
    ChannelQueries queries;
    UserCalls users;
};

// The context of a client (lives as long as the client).
ClientContext &clientContext(ChatClient &client);

}  // namespace chatkit
