/*
 * Reads a boolean flag from a message's custom data; a missing flag counts as false.
 */
#include "util/message_tests.h"

bool feShadowed(const chatkit::Message &message) {
    return message.extraData.boolean("fe_shadowed").value_or(false);
}
