/*
 * Hands out one offline store, made on first call and never deleted.
 */
#include "chat/chat_persistence.h"

chatkit::SqlitePersistenceClient &chatPersistentClient() {
    static chatkit::SqlitePersistenceClient *client = new chatkit::SqlitePersistenceClient();  // lives for the run
    return *client;
}
