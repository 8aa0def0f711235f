// The advertisement configuration file, as downloaded and as stored again after writing.

#include "advertisement_config.h"
#include "support/fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QString error;
    const auto config = AdvertisementConfig::fromJson(fuzz::bytes(data, size), &error);
    if (!config)
        return 0;
    // What is stored is read back at the next start: it must decode to the same thing.
    const auto again = AdvertisementConfig::fromJson(config->toJson(), &error);
    if (!again || !(*again == *config))
        std::abort();
    return 0;
}
