#pragma once
// Turns the service's JSON answers and socket frames into the kit's models, with
// simdjson. One decoder per client (it is not thread-safe); users and short texts are
// shared across everything it decodes. Every method throws ChatError(Decode) when the
// text is not JSON of the expected shape; fields it does not know are ignored or kept as
// custom data, never fatal.

#include "chatkit/wire/responses.h"

#include <QByteArrayView>

#include <memory>

namespace chatkit {

class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    SocketFrame frame(QByteArrayView data);
    ChannelStateData channelState(QByteArrayView data);       // query / watch of one channel
    QList<ChannelStateData> channelStates(QByteArrayView data);  // {"channels": [...]}
    QList<UserPtr> users(QByteArrayView data);                 // {"users": [...] or {id: user}}
    Message message(QByteArrayView data);                      // {"message": {...}}
    SearchResult messageWithChannel(QByteArrayView data);      // get message: channel inside
    QList<Message> messages(QByteArrayView data);              // {"messages": [...]}
    SearchPage search(QByteArrayView data);
    ChannelUpdateResult channelUpdate(QByteArrayView data);
    UploadResult upload(QByteArrayView data);
    std::optional<OwnUser> ownUser(QByteArrayView data, const char *key);  // e.g. "own_user"
    QList<Event> events(QByteArrayView data);                  // {"events": [...]}
    // Never throws: a body that is not an error body gives an empty result.
    ApiErrorBody error(QByteArrayView data);

    // Records as written by the kit's own encoder (offline store): one object each.
    ChannelData channelRecord(QByteArrayView data);
    Message messageRecord(QByteArrayView data);
    Member memberRecord(QByteArrayView data);
    Read readRecord(QByteArrayView data);
    UserPtr userRecord(QByteArrayView data);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace chatkit
