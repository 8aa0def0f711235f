#pragma once
// The fields that filters and sorts can name on channels, users, members and messages,
// as seen by one user, and the queries built on them (query channels, query users,
// query members, search).

#include "chat_filter.h"
#include "chat_parts.h"

namespace dev::chat {

FieldLookup channelFields(const ChatParts &parts, const UserRow &viewer, const ChannelRow &channel);
FieldLookup userFields(const ChatParts &parts, const UserRow &user);
FieldLookup memberFields(const ChatParts &parts, const MemberRow &member);
FieldLookup messageFields(const ChatParts &parts, const MessageRow &message, const Json &rendered);

// Channels the viewer may read that match the filter, in the sort's order (the default
// is last_updated descending), from offset, at most limit.
std::vector<const ChannelRow *> queryChannels(const ChatParts &parts, const UserRow &viewer, const Json &filter,
                                              const std::vector<SortField> &sort, int offset, int limit);
std::vector<const UserRow *> queryUsers(const ChatParts &parts, const Json &filter, const std::vector<SortField> &sort,
                                        int offset, int limit);

}  // namespace dev::chat
