#pragma once
// Message search: a channel filter, then a full-text query or a message filter, with
// sort, limit and offset or the "next" cursor.

#include "chat_parts.h"

namespace dev::chat {

class SearchOps : public ChatOps {
public:
    explicit SearchOps(ChatParts &parts);

    // The search call's payload in, its answer ({"results", "next"?, "previous"?}) out.
    Json search(const UserRow &viewer, const Json &payload);
};

}  // namespace dev::chat
