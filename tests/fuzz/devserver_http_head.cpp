// The devserver's own reading of a request head (request line and header lines, without
// the blank line that ends them): every input is either accepted with a sane framing or
// refused with a status.
// Input: the head's bytes.

#include "http_head.h"
#include "support/fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    dev::HttpLimits limits;
    limits.maxRequestLineBytes = 4096;  // small, so that the limits themselves are reached
    limits.maxHeaderBytes = 8192;
    limits.maxHeaderCount = 20;
    const dev::RequestHead head = dev::parseRequestHead(fuzz::bytes(data, size), limits);
    if (head.refusal == 0) {
        // An accepted head has one framing, never a negative length.
        if (head.contentLength < 0 || (head.chunked && head.contentLength != 0))
            std::abort();
    } else if (head.refusal < 400 || head.refusal > 599 || head.reason.isEmpty()) {
        std::abort();
    }
    return 0;
}
