#pragma once
// The program-wide offline store of the chat client, made with default settings on first
// use (the application's data folder). The login attaches it to the client it makes;
// clearing the cache disconnects it with flushing and connects it again.

#include "chatkit/offline/sqlite_persistence_client.h"

chatkit::SqlitePersistenceClient &chatPersistentClient();
