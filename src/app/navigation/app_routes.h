#pragma once
// The route table: turns a route name and its arguments into a page. Names are compared
// exactly (case-sensitive), in table order; any other name gives no route.

#include "page_route.h"

#include <memory>

class AppRoutes {
public:
    // Throws std::invalid_argument when a route that reads arguments gets the wrong kind.
    static std::unique_ptr<PageRoute> generateRoute(const RouteSettings &settings);
    // The names the table knows, in comparison order.
    static QStringList names();
};
