// Answers of message search ({"results": [{"message": {..., "channel": {...}}}], "next": ...}).

#include "support/chat_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.search(body); });
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.upload(body); });
    return 0;
}
