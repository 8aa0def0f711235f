#pragma once
// Route groups of the chat service; chat_routes.cpp registers them all.

#include "chat_api.h"

namespace dev::chat {

void registerRoutes(Api &api, bool testEndpoints);

void addChannelRoutes(Api &api);
void addMessageRoutes(Api &api);
void addUserRoutes(Api &api);
void addModerationRoutes(Api &api);
void addSearchRoutes(Api &api);
void addUploadRoutes(Api &api);
void addTestRoutes(Api &api);
void addWebSocket(ChatService &service);

// "type:id" from the two path captures, with the type checked.
QString cidOf(const Call &call, int first = 0);

}  // namespace dev::chat
