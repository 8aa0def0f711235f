// The feed service's answers: activity pages, activities, reactions, follows, users,
// file addresses and error bodies. Each input goes through every decoder.

#include "feed_decode.h"
#include "support/fuzz_input.h"

namespace {
template <typename Decode>
void decodeFeed(Decode &&decode) {
    try {
        decode();
    } catch (const feedkit::FeedError &) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    namespace decode = feedkit::decode;
    const QByteArray body = fuzz::bytes(data, size);
    decodeFeed([&] { decode::activities(body); });
    decodeFeed([&] { decode::activityList(body); });
    decodeFeed([&] { decode::activity(body); });
    decodeFeed([&] { decode::reactions(body); });
    decodeFeed([&] { decode::reaction(body); });
    decodeFeed([&] { decode::follows(body); });
    decodeFeed([&] { decode::user(body); });
    decodeFeed([&] { decode::fileUrl(body); });
    decode::error(400, body, QStringLiteral("fallback"));
    return 0;
}
