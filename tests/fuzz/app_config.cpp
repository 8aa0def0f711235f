// The program's settings file (--config FILE or KORVI_CONFIG).

#include "app_config.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    AppConfig config;
    QString error;
    config.read(fuzz::bytes(data, size), QStringLiteral("config.json"), &error);
    return 0;
}
