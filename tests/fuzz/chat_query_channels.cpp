// Answers of query channels ({"channels": [...]}) and of one channel's query or watch.

#include "support/chat_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.channelStates(body); });
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.channelState(body); });
    return 0;
}
