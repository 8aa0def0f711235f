#pragma once
// The chat kit's decoder as a client holds it: one for the whole run, so that its shared
// users and texts carry over from one input to the next as they do between answers.

#include "chatkit/core/error.h"
#include "chatkit/wire/decoder.h"

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline chatkit::Decoder &chatDecoder() {
    static chatkit::Decoder decoder;
    return decoder;
}

// Runs one decoding; a ChatError is the expected answer to bad input, anything else escapes.
template <typename Decode>
void decodeChat(Decode &&decode) {
    try {
        decode(chatDecoder());
    } catch (const chatkit::ChatError &) {
    }
}

}  // namespace fuzz
