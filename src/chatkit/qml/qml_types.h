#pragma once
// Makes the kit's types known to QML under "Korvi.ChatKit 1.0": the client, channel
// handles and states and the list controllers as uncreatable types (made in C++ and
// handed to views), the records as value types. Call once before loading views.

namespace chatkit {

void registerQmlTypes();

}  // namespace chatkit
