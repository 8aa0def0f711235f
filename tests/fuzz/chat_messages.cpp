// Answers that carry messages: a page of replies, one sent or edited message, one message
// fetched with its channel, and the error body of a refused call.

#include "support/chat_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.messages(body); });
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.message(body); });
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.messageWithChannel(body); });
    fuzz::decodeChat([&](chatkit::Decoder &d) { d.error(body); });
    return 0;
}
