// What a client sends over the devserver's chat socket: the user token and connect
// payload of the handshake, then text frames (health checks and anything else).
// Input: the token on the first line, text frames after, one a line.

#include "chat_input.h"
#include "jwt.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QList<QByteArray> lines = fuzz::bytes(data, size).split('\n');
    dev::jwt::verify(lines.value(0), "fuzz-secret");
    for (qsizetype i = 1; i < lines.size(); ++i)
        dev::chat::isHealthCheck(QString::fromUtf8(lines[i]));
    return 0;
}
