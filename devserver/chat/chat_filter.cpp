/*
 * Validates and evaluates JSON query filters and provides the sorting and dotted-path lookup used
 * with them. validateFilter checks shape and operators up front, so matchesWith can assume a
 * well-formed filter. Matching pulls each field's value through a caller-supplied FieldLookup.
 * FilterMatcher builds hash sets once for long text-only $in/$nin lists, keyed by each list's
 * address inside its own copy of the filter, which pays off when one matcher tests many rows.
 * Filtering and sorting share one comparison: values of different JSON types never match a range
 * test, and date-like texts of different lengths compare as instants.
 */
#include "chat_filter.h"

#include "chat_error.h"
#include "util.h"

#include <QRegularExpression>

#include <algorithm>

namespace dev::chat {

namespace {

// The operators validateCondition accepts inside a field's condition object.
const std::vector<std::string> kFieldOperators = {"$eq", "$ne", "$in", "$nin", "$gt", "$gte", "$lt",
                                                  "$lte", "$exists", "$contains", "$autocomplete", "$q"};

bool isOperatorObject(const Json &value) {
    // Only the first key is checked. An object such as {"$eq":1,"x":2} counts as an operator
    // object, and validateCondition then rejects "x" as an unsupported operator. An empty object
    // is an operator object with no conditions.
    return value.is_object() && (value.empty() || value.begin().key().rfind('$', 0) == 0);
}

QStringList words(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}_]+"));
    // The text is case-folded and split on runs of anything but letters, digits and underscore.
    // For example, "Hello, World!" gives ["hello","world"].
    return text.toCaseFolded().split(separators, Qt::SkipEmptyParts);
}

// Scripts written without blanks between words (CJK) match by substring instead.
bool unspaced(const QString &word) {
    // A single character at or above this code point makes the whole word match by substring.
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

QString textOf(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

bool anyText(const Json &value, const std::function<bool(const QString &)> &test) {
    if (value.is_array())
        return std::any_of(value.begin(), value.end(), [&](const Json &item) { return item.is_string() && test(textOf(item)); });
    return value.is_string() && test(textOf(value));
}

bool looksLikeDate(const std::string &s) {
    // This is only a shape check: at least 10 characters, dashes at positions 4 and 7, and a
    // leading digit. Parsing decides the rest.
    return s.size() >= 10 && s[4] == '-' && s[7] == '-' && std::isdigit(static_cast<unsigned char>(s[0]));
}

int compareStrings(const std::string &a, const std::string &b) {
    // Texts of equal length are compared byte by byte. Date-like texts of different lengths, such
    // as stamps with and without fractional seconds, are parsed and compared as instants. If
    // either fails to parse, the byte comparison is used.
    if (a.size() != b.size() && looksLikeDate(a) && looksLikeDate(b)) {
        const QDateTime ta = parseIsoTime(QString::fromStdString(a));
        const QDateTime tb = parseIsoTime(QString::fromStdString(b));
        if (ta.isValid() && tb.isValid())
            return ta < tb ? -1 : (tb < ta ? 1 : 0);
    }
    return a < b ? -1 : (b < a ? 1 : 0);
}

int typeRank(const Json &v) {
    // Orders types as null < boolean < number < string < anything else. compareValues uses it to
    // order mixed types, and compareOp uses it to refuse cross-type range tests.
    if (v.is_null()) return 0;
    if (v.is_boolean()) return 1;
    if (v.is_number()) return 2;
    if (v.is_string()) return 3;
    return 4;
}

// Compares two arrays as sets of their serialised elements, ignoring order and duplicates, so
// [1,2,2] equals [2,1].
bool sameSet(const Json &a, const Json &b) {
    std::vector<std::string> x, y;
    for (const Json &v : a) x.push_back(v.dump());
    for (const Json &v : b) y.push_back(v.dump());
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    x.erase(std::unique(x.begin(), x.end()), x.end());
    y.erase(std::unique(y.begin(), y.end()), y.end());
    return x == y;
}

bool equalValue(const std::optional<Json> &value, const Json &operand) {
    // A missing or null value equals only a null operand.
    if (!value || value->is_null())
        return operand.is_null();
    // An array value equals an array operand when both hold the same set. Against a scalar, the
    // array equals it when any element does.
    if (value->is_array()) {
        if (operand.is_array())
            return sameSet(*value, operand);
        return std::any_of(value->begin(), value->end(), [&](const Json &v) { return v == operand; });
    }
    if (value->is_string() && operand.is_string())
        return compareStrings(value->get<std::string>(), operand.get<std::string>()) == 0;
    return *value == operand;
}

// Lists shorter than this are walked: a hash set does not pay for itself.
constexpr std::size_t kSetFrom = 16;

// A list can be a set of texts when every element is a text that is not a date: dates in
// different forms compare equal as instants, which a set of exact texts would miss.
bool isTextSetList(const Json &list) {
    return list.is_array() && list.size() >= kSetFrom && std::all_of(list.begin(), list.end(), [](const Json &v) {
               return v.is_string() && !looksLikeDate(v.get_ref<const std::string &>());
           });
}

bool inList(const std::optional<Json> &value, const Json &list, const FilterMatcher::TextSets *sets) {
    if (!list.is_array())
        throwInput(QStringLiteral("$in and $nin need an array"));
    // A missing or null value is in no list, so $nin matches it.
    if (!value || value->is_null())
        return false;
    // Only FilterMatcher passes sets, and a set exists only for lists that collectTextSets hashed,
    // found by the list's address.
    const auto set = sets ? sets->find(&list) : FilterMatcher::TextSets::const_iterator();
    const bool hashed = sets && set != sets->end();
    auto contains = [&](const Json &v) {
        // A date-like value skips the hash and walks the list instead, so texts naming the same
        // instant in another form still compare equal.
        if (hashed && v.is_string() && !looksLikeDate(v.get_ref<const std::string &>()))
            return set->second.count(v.get_ref<const std::string &>()) > 0;
        if (hashed && !v.is_string())
            return false;  // a list of texts holds no other value
        return std::any_of(list.begin(), list.end(), [&](const Json &o) { return equalValue(v, o); });
    };
    // An array value is in the list when any of its elements is.
    if (value->is_array())
        return std::any_of(value->begin(), value->end(), contains);
    return contains(*value);
}

bool compareOp(const std::optional<Json> &value, const Json &operand, const std::string &op) {
    // Range operators never match a missing or null value, or a null operand.
    if (!value || value->is_null() || operand.is_null())
        return false;
    auto test = [&](const Json &v) {
        // The value and operand must share a type rank, so {"$gt":5} never matches the text "6".
        if (typeRank(v) != typeRank(operand))
            return false;
        const int c = compareValues(v, operand);
        if (op == "$gt") return c > 0;
        if (op == "$gte") return c >= 0;
        if (op == "$lt") return c < 0;
        // The only operator left here is $lte.
        return c <= 0;
    };
    if (value->is_array())
        return std::any_of(value->begin(), value->end(), test);
    return test(*value);
}

bool present(const std::optional<Json> &value) {
    // Missing, null and empty-array values all count as absent for $exists.
    return value && !value->is_null() && !(value->is_array() && value->empty());
}

bool applyOperator(const std::string &op, const Json &operand, const std::optional<Json> &value,
                   const FilterMatcher::TextSets *sets) {
    if (op == "$eq") return equalValue(value, operand);
    if (op == "$ne") return !equalValue(value, operand);
    if (op == "$in") return inList(value, operand, sets);
    if (op == "$nin") return !inList(value, operand, sets);
    if (op == "$gt" || op == "$gte" || op == "$lt" || op == "$lte") return compareOp(value, operand, op);
    if (op == "$exists") {
        if (!operand.is_boolean())
            throwInput(QStringLiteral("$exists needs true or false"));
        return present(value) == operand.get<bool>();
    }
    if (op == "$contains") {
        if (!value) return false;
        // On an array value, any element equal to the operand matches. On a scalar, this behaves
        // like $eq.
        if (value->is_array())
            return std::any_of(value->begin(), value->end(), [&](const Json &v) { return equalValue(v, operand); });
        return equalValue(value, operand);
    }
    if (op == "$autocomplete" || op == "$q") {
        if (!operand.is_string())
            throwInput(QStringLiteral("%1 needs a text").arg(QString::fromStdString(op)));
        if (!value) return false;
        const QString query = textOf(operand);
        return anyText(*value, [&](const QString &text) {
            // $q needs every query word as a whole word, and $autocomplete needs each as a word
            // prefix. On an array value, one matching text element is enough.
            return op == "$q" ? fullTextMatch(text, query) : autocompleteMatch(text, query);
        });
    }
    // Unknown operators are normally refused earlier by validateFilter, but matchesFilter does not
    // validate, so this is still reached.
    throwInput(QStringLiteral("operator %1 is not supported").arg(QString::fromStdString(op)));
}

void validateCondition(const std::string &field, const Json &condition) {
    // A bare value is an implicit $eq. A plain object with no leading $ key is refused.
    if (!isOperatorObject(condition)) {
        if (condition.is_object())
            throwInput(QStringLiteral("field \"%1\" must be compared with an operator").arg(QString::fromStdString(field)));
        return;
    }
    for (const auto &[op, operand] : condition.items()) {
        if (std::find(kFieldOperators.begin(), kFieldOperators.end(), op) == kFieldOperators.end())
            throwInput(QStringLiteral("operator %1 is not supported on field \"%2\"")
                           .arg(QString::fromStdString(op), QString::fromStdString(field)));
        if ((op == "$in" || op == "$nin") && !operand.is_array())
            throwInput(QStringLiteral("%1 on field \"%2\" needs an array").arg(QString::fromStdString(op), QString::fromStdString(field)));
        if ((op == "$autocomplete" || op == "$q") && !operand.is_string())
            throwInput(QStringLiteral("%1 on field \"%2\" needs a text").arg(QString::fromStdString(op), QString::fromStdString(field)));
        if (op == "$exists" && !operand.is_boolean())
            throwInput(QStringLiteral("$exists on field \"%1\" needs true or false").arg(QString::fromStdString(field)));
        // Object operands are refused for every operator.
        if (operand.is_object())
            throwInput(QStringLiteral("%1 on field \"%2\" cannot take an object").arg(QString::fromStdString(op), QString::fromStdString(field)));
    }
}

}  // namespace

void validateFilter(const Json &filter) {
    // A null filter means no conditions.
    if (filter.is_null())
        return;
    if (!filter.is_object())
        throwInput(QStringLiteral("filter conditions must be an object"));
    for (const auto &[key, condition] : filter.items()) {
        if (key == "$and" || key == "$or" || key == "$nor") {
            if (!condition.is_array())
                throwInput(QStringLiteral("%1 needs an array of filters").arg(QString::fromStdString(key)));
            for (const Json &part : condition)
                validateFilter(part);
        } else if (key.rfind('$', 0) == 0) {
            // Only $and, $or and $nor may appear at the top with a leading $.
            throwInput(QStringLiteral("operator %1 is not supported at the top of a filter").arg(QString::fromStdString(key)));
        } else {
            validateCondition(key, condition);
        }
    }
}

namespace {

bool matchesWith(const Json &filter, const FieldLookup &lookup, const FilterMatcher::TextSets *sets) {
    if (!filter.is_object())
        return true;  // null: no conditions (anything else was refused by validateFilter)
    for (const auto &[key, condition] : filter.items()) {
        if (key == "$and" || key == "$or" || key == "$nor") {
            auto test = [&](const Json &part) { return matchesWith(part, lookup, sets); };
            // An empty $and matches, and an empty $or matches. An empty $nor also matches.
            // Otherwise $and needs all branches, $or any branch and $nor no branch.
            const bool ok = key == "$and"  ? std::all_of(condition.begin(), condition.end(), test)
                            : key == "$or" ? condition.empty() || std::any_of(condition.begin(), condition.end(), test)
                                           : std::none_of(condition.begin(), condition.end(), test);
            if (!ok)
                return false;
            continue;
        }
        // The lookup runs once per field key, and its result is shared by every operator in that
        // field's condition.
        const std::optional<Json> value = lookup(key);
        if (isOperatorObject(condition)) {
            for (const auto &[op, operand] : condition.items())
                if (!applyOperator(op, operand, value, sets))
                    return false;
        } else if (!equalValue(value, condition)) {
            return false;
        }
    }
    return true;
}

// Walks the same structure as matchesWith. It hashes each $in/$nin list of at least kSetFrom texts
// that contains no dates.
void collectTextSets(const Json &filter, FilterMatcher::TextSets &sets) {
    if (!filter.is_object())
        return;
    for (const auto &[key, condition] : filter.items()) {
        if (key == "$and" || key == "$or" || key == "$nor") {
            for (const Json &part : condition)
                collectTextSets(part, sets);
        } else if (isOperatorObject(condition)) {
            for (const auto &[op, operand] : condition.items()) {
                if ((op != "$in" && op != "$nin") || !isTextSetList(operand))
                    continue;
                // The key is the address of the list inside the filter held by FilterMatcher,
                // which is the same object that matches later walks.
                auto &set = sets[&operand];
                for (const Json &v : operand)
                    set.insert(v.get<std::string>());
            }
        }
    }
}

}  // namespace

bool matchesFilter(const Json &filter, const FieldLookup &lookup) {
    return matchesWith(filter, lookup, nullptr);
}

FilterMatcher::FilterMatcher(const Json &filter) : m_filter(filter) {
    collectTextSets(m_filter, m_sets);
}

bool FilterMatcher::matches(const FieldLookup &lookup) const {
    return matchesWith(m_filter, lookup, &m_sets);
}

// Finds a field named as a top-level key or inside nested $and/$or/$nor branches, including under
// $nor. It does not look inside operator objects.
bool filterMentions(const Json &filter, const std::string &field) {
    if (!filter.is_object())
        return false;
    for (const auto &[key, condition] : filter.items()) {
        if (key == field)
            return true;
        if (condition.is_array() && (key == "$and" || key == "$or" || key == "$nor"))
            for (const Json &part : condition)
                if (filterMentions(part, field))
                    return true;
    }
    return false;
}

// Accepts either an array of entries or a single object. An entry is either
// {"field":name,"direction":d}, where direction defaults to 1, or a map of names to directions.
// For example, [{"field":"created_at","direction":-1}] gives one descending field.
std::vector<SortField> parseSort(const Json &sort) {
    std::vector<SortField> out;
    if (sort.is_null())
        return out;
    auto direction = [](const Json &d) {
        // The direction must be the integer 1 or -1; a float such as 1.0 is refused.
        if (!d.is_number_integer() || (d.get<int>() != 1 && d.get<int>() != -1))
            throwInput(QStringLiteral("sort direction must be 1 or -1"));
        return d.get<int>();
    };
    auto addObject = [&](const Json &entry) {
        if (!entry.is_object())
            throwInput(QStringLiteral("sort entries must be objects"));
        if (entry.contains("field")) {
            if (!entry["field"].is_string() || entry["field"].get<std::string>().empty())
                throwInput(QStringLiteral("sort field must be a text"));
            out.push_back({entry["field"].get<std::string>(), entry.contains("direction") ? direction(entry["direction"]) : 1});
            return;
        }
        for (const auto &[field, d] : entry.items())
            out.push_back({field, direction(d)});
    };
    if (sort.is_array()) {
        for (const Json &entry : sort)
            addObject(entry);
    } else if (sort.is_object()) {
        addObject(sort);
    } else {
        throwInput(QStringLiteral("sort must be an array"));
    }
    return out;
}

int compareValues(const std::optional<Json> &a, const std::optional<Json> &b) {
    // A missing value sorts before a present one, and two missing values are equal.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    const int ra = typeRank(*a), rb = typeRank(*b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (a->is_number()) {
        // All numbers compare as doubles, so 2 and 2.0 are equal.
        const double x = a->get<double>(), y = b->get<double>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a->is_string())
        return compareStrings(a->get<std::string>(), b->get<std::string>());
    if (a->is_boolean())
        return int(a->get<bool>()) - int(b->get<bool>());
    // Arrays and objects fall back to comparing their serialised text.
    const std::string x = a->dump(), y = b->dump();
    return x < y ? -1 : (y < x ? 1 : 0);
}

int compareBySort(const std::vector<SortField> &sort, const FieldLookup &a, const FieldLookup &b) {
    for (const SortField &s : sort) {
        const int c = compareValues(a(s.field), b(s.field));
        if (c != 0)
            return c * s.direction;
    }
    return 0;
}

// Follows a dotted path one key at a time. For example, "a.b" on {"a":{"b":1}} gives 1.
std::optional<Json> resolvePath(const Json &document, const std::string &path) {
    const size_t dot = path.find('.');
    const std::string head = path.substr(0, dot);
    auto step = [&](const Json &node) -> std::optional<Json> {
        if (!node.is_object())
            return std::nullopt;
        auto it = node.find(head);
        if (it == node.end())
            return std::nullopt;
        if (dot == std::string::npos)
            return *it;
        return resolvePath(*it, path.substr(dot + 1));
    };
    // On an array, each element is stepped into and array results are flattened. For example,
    // "tags" on [{"tags":["a"]},{"tags":["b","c"]}] gives ["a","b","c"]. If no element has the
    // key, the path counts as missing.
    if (!document.is_array())
        return step(document);
    Json out = Json::array();
    for (const Json &item : document) {
        auto value = step(item);
        if (!value)
            continue;
        if (value->is_array())
            for (const Json &v : *value) out.push_back(v);
        else
            out.push_back(*value);
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

bool autocompleteMatch(const QString &text, const QString &query) {
    const QStringList wanted = words(query);
    // A query with no words matches any text.
    if (wanted.isEmpty())
        return true;
    const QStringList have = words(text);
    const QString folded = text.toCaseFolded();
    return std::all_of(wanted.begin(), wanted.end(), [&](const QString &w) {
        // An unspaced word must occur anywhere in the folded text. Any other word must be a prefix
        // of one of the text's words.
        if (unspaced(w))
            return folded.contains(w);
        return std::any_of(have.begin(), have.end(), [&](const QString &h) { return h.startsWith(w); });
    });
}

int fullTextScore(const QString &text, const QString &query) {
    const QStringList wanted = words(query);
    const QStringList have = words(text);
    const QString folded = text.toCaseFolded();
    int score = 0;
    // Each query word counts separately, so a repeated query word scores once for each occurrence
    // in the query.
    for (const QString &w : wanted)
        if (unspaced(w) ? folded.contains(w) : have.contains(w))
            ++score;
    return score;
}

bool fullTextMatch(const QString &text, const QString &query) {
    const int wanted = int(words(query).size());
    // All query words must be found. Unlike autocompleteMatch, a query with no words never
    // matches.
    return wanted > 0 && fullTextScore(text, query) == wanted;
}

}  // namespace dev::chat
