#pragma once
// Connecting a member who just signed in (login) or signed up to the chat service, from
// the account record that was stored a moment before: the chat client, the chat user built
// from the record read back, the connection, and the chat sign-in kept for the next start.

#include <QCoroTask>

class PendingClients;
class Scope;
namespace chatkit {
struct User;
}

// Makes the run's chat client into `clients.chat` (with the program's offline store when
// `withPersistence`), reads "user" back from the secure store, connects that member and,
// without waiting, stores "STREAM_API_KEY", "STREAM_USER_ID" and "STREAM_TOKEN". Returns
// the connected chat user. Raises on any failure (a JsonFailure with "Something went
// wrong when connecting user" when no record is stored); the caller retires `clients`.
QCoro::Task<chatkit::User> connectSignedInMember(Scope *scope, PendingClients &clients, bool withPersistence);
