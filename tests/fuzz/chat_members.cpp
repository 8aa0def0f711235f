// Answers of query members and of channel updates (members added or removed, the channel
// and its system message), and the users answers beside them.

#include "support/chat_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.channelUpdate(body); });
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.users(body); });
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.ownUser(body, "own_user"); });
    return 0;
}
