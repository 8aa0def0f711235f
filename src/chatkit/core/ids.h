#pragma once
// Identifiers the client makes itself.

#include <QString>

namespace chatkit {

// A random UUID (version 4) without braces.
QString randomUuid();
// A message id for a message this client sends: "<user id>-<uuid>". Made before the first
// attempt, so that a retried send can never create a second message.
QString newMessageId(const QString &userId);

}  // namespace chatkit
