#pragma once
// Test-only fault injection for the feed service (served only with --test-endpoints):
//
//   POST   /_test/feeds/faults  {"count"?: 1, "status"?: 500, "path_prefix"?, "delay_ms"?: 0}
//       The next `count` calls to the feed service (its REST paths under /api/v1.0/ and its
//       image files under /cdn/images/), of those whose path starts with `path_prefix`
//       when given, are held `delay_ms`, then fail with `status` (4xx or 5xx) in the
//       service's error shape. With "delay_ms" and no "status" they go through after the
//       delay. A new fault replaces a pending one. Chat and account paths are never hit.
//   DELETE /_test/feeds/faults
//       Clears a pending fault.

#include "context.h"

namespace dev::feeds {

void addFaultRoutes(Context &context);

}  // namespace dev::feeds
