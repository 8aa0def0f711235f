#pragma once
// The query language of the chat service: MongoDB-style filters ($eq $ne $in $nin $gt
// $gte $lt $lte $exists $contains $autocomplete $q $and $or $nor) evaluated against one
// record at a time, and sorts given as [{"field", "direction"}].

#include "http.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dev::chat {

// The value of a field of the record under test, or nothing when the record lacks it.
// Array-valued fields (members, teams, attachments.type) match when any element does.
using FieldLookup = std::function<std::optional<Json>(const std::string &field)>;

// Throws ChatError (code 4) for a malformed filter or an unknown operator, so that bad
// filters fail the same way whether or not there are records to test.
void validateFilter(const Json &filter);
// The filter must have passed validateFilter.
bool matchesFilter(const Json &filter, const FieldLookup &lookup);

// One filter tested against many records: its long $in/$nin lists of texts are looked up
// in a hash set instead of being walked for every record. Holds `filter` by reference;
// the filter must have passed validateFilter and outlive the matcher.
class FilterMatcher {
public:
    explicit FilterMatcher(const Json &filter);
    bool matches(const FieldLookup &lookup) const;

    // Texts of one list operand, keyed by the operand's address in the filter.
    using TextSets = std::unordered_map<const Json *, std::unordered_set<std::string>>;

private:
    const Json &m_filter;
    TextSets m_sets;
};
// True when the filter names `field` anywhere (also inside $and/$or/$nor).
bool filterMentions(const Json &filter, const std::string &field);

struct SortField {
    std::string field;
    int direction = 1;  // 1 ascending, -1 descending
};
// Accepts [{"field": f, "direction": d}] and the shorthand [{f: d}] or {f: d}.
std::vector<SortField> parseSort(const Json &sort);
// Orders JSON values: missing < null < numbers/strings/dates by value; dates written in
// different RFC 3339 forms compare as instants.
int compareValues(const std::optional<Json> &a, const std::optional<Json> &b);
// Compares two records by the sort fields, looking values up through each record's lookup.
int compareBySort(const std::vector<SortField> &sort, const FieldLookup &a, const FieldLookup &b);

// Resolves a dotted path ("attachments.type") in a document; arrays met on the way are
// mapped over and flattened into one array.
std::optional<Json> resolvePath(const Json &document, const std::string &path);

// Every word of the query is a prefix of some word of the text (case-insensitive).
bool autocompleteMatch(const QString &text, const QString &query);
// Every word of the query is a whole word of the text (case-insensitive).
bool fullTextMatch(const QString &text, const QString &query);
// How many words of the query occur in the text: the relevance of a search hit.
int fullTextScore(const QString &text, const QString &query);

}  // namespace dev::chat
