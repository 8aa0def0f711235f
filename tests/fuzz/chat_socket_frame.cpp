// The chat socket's frames: events, health checks and the refusal of a handshake.

#include "support/chat_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView frame(data, static_cast<qsizetype>(size));
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.frame(frame); });
    // A missed-events answer carries the same events as a list.
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.events(frame); });
    return 0;
}
