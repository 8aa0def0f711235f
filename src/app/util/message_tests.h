#pragma once
// Tests of messages that the program's filters apply.

#include "chatkit/models/message.h"

// The channel page sent the message in shadowed mode: its custom "fe_shadowed" is true
// (a text "true" or any other value is not).
bool feShadowed(const chatkit::Message &message);
