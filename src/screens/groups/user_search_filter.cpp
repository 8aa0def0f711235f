/*
 * Builds the user search's query: an `$and` of an optional autocomplete clause on username or name
 * and the caller's id condition, sorted by name ascending.
 */
#include "user_search_filter.h"

using chatkit::Json;

Json userSearchFilter(const QString &query, Json idCondition) {
    Json all = Json::array();
    if (!query.isEmpty()) {
        const std::string q = query.toStdString();
        all.push_back({{"$or", Json::array({Json{{"username", {{"$autocomplete", q}}}}, Json{{"name", {{"$autocomplete", q}}}}})}});
    }
    all.push_back(std::move(idCondition));
    return Json{{"$and", all}};
}

Json userNameOrder() { return Json::array({Json{{"field", "name"}, {"direction", 1}}}); }
