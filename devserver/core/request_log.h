#pragma once
// Test-only record of the requests the server received, so tests can compare what two
// clients sent for the same operation. GET /_test/requests lists, DELETE clears.

#include "server.h"

#include <deque>

namespace dev {

class RequestLog {
public:
    explicit RequestLog(Server &server, size_t capacity = 5000);

private:
    std::deque<Json> m_entries;
    size_t m_capacity;
};

}  // namespace dev
