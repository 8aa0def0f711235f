#pragma once
// The user search of the screens that pick people: users whose user name or name begins
// with the typed text (every user for an empty text), narrowed by an id condition, in
// name order.

#include "chatkit/core/custom_data.h"

#include <QString>

// {"$and": [{"$or": [username, name prefix]} (only with a query), idCondition]}
chatkit::Json userSearchFilter(const QString &query, chatkit::Json idCondition);
chatkit::Json userNameOrder();
