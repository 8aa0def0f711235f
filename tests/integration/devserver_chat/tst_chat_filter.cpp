// The chat service's query language, evaluated in process: operators, dotted paths,
// exact member sets, word matching, and the errors for filters it refuses.

#include "chat/chat_error.h"
#include "chat/chat_filter.h"

#include <QtTest>

using dev::Json;
using namespace dev::chat;

// Lets std::string be a QTest data column, so each row can carry the raw filter text that QFETCH
// hands back to evaluates and refuses.
Q_DECLARE_METATYPE(std::string)

namespace {

// The single record every filter runs against, parsed once at static start-up. It has scalars,
// text arrays, an array of objects for dotted paths, an empty array, a timestamp with microseconds
// and mixed-script text.
const Json kRecord = Json::parse(R"({
    "id": "u1", "name": "Alice Nakamura", "role": "user", "teams": ["blue", "red"], "age": 30,
    "created_at": "2024-05-01T10:00:00.000000Z", "members": ["a", "b"],
    "attachments": [{"type": "image"}, {"type": "file"}], "empty": [],
    "text": "Budget review on Friday", "title": "Tarnel小助手 help"})");

// The record tested once, and through a matcher made for many records: both must agree.
std::pair<bool, bool> matches(const std::string &filter) {
    // validateFilter runs before either evaluation, so a refused filter throws here and neither
    // matcher sees it.
    const Json parsed = Json::parse(filter);
    validateFilter(parsed);
    // Dotted names such as "attachments.type" are resolved against kRecord by resolvePath; both
    // evaluations share this one lookup.
    const FieldLookup lookup = [](const std::string &field) { return resolvePath(kRecord, field); };
    return {matchesFilter(parsed, lookup), FilterMatcher(parsed).matches(lookup)};
}

// A list of `count` other ids around `inner` (may be empty), as JSON text.
std::string longList(int count, const std::string &inner) {
    // For example longList(2, "") gives ["other-0", "other-1", "last"]. `inner` is pasted in as
    // raw JSON, so callers pass quoted texts or bare numbers.
    std::string list = "[";
    for (int i = 0; i < count; ++i)
        list += "\"other-" + std::to_string(i) + "\", ";
    return list + (inner.empty() ? std::string("\"last\"") : inner) + "]";
}

}  // namespace

class TestChatFilter : public QObject {
    Q_OBJECT
private slots:
    void evaluates_data();
    void evaluates();
    void refuses_data();
    void refuses();
    void sorts();
};

void TestChatFilter::evaluates_data() {
    QTest::addColumn<std::string>("filter");
    QTest::addColumn<bool>("expected");
    const std::pair<const char *, bool> cases[] = {
        {R"({"role": "user"})", true},
        {R"({"role": {"$eq": "admin"}})", false},
        {R"({"id": {"$ne": "u1"}})", false},
        {R"({"id": {"$in": ["u2", "u1"]}})", true},
        {R"({"id": {"$nin": ["u1"]}})", false},
        {R"({"teams": {"$contains": "blue"}})", true},
        {R"({"teams": {"$in": ["green", "red"]}})", true},
        {R"({"teams": "blue"})", true},
        {R"({"teams": {}})", true},
        {R"({"members": ["b", "a"]})", true},
        {R"({"members": ["a"]})", false},
        {R"({"members": {"$eq": ["a", "b"]}})", true},
        {R"({"members": {"$in": ["b"]}})", true},
        {R"({"age": {"$gt": 29, "$lte": 30}})", true},
        {R"({"age": {"$lt": 30}})", false},
        {R"({"age": {"$gt": "29"}})", false},
        {R"({"created_at": {"$gte": "2024-05-01T10:00:00Z"}})", true},
        {R"({"created_at": {"$lt": "2024-05-01T09:59:59.999Z"}})", false},
        {R"({"name": {"$autocomplete": "ali naka"}})", true},
        {R"({"name": {"$autocomplete": "lice"}})", false},
        {R"({"title": {"$autocomplete": "小助"}})", true},
        {R"({"text": {"$q": "BUDGET friday"}})", true},
        {R"({"text": {"$q": "budg"}})", false},
        {R"({"attachments.type": {"$in": ["image"]}})", true},
        {R"({"attachments.type": "video"})", false},
        {R"({"attachments": {"$exists": true}})", true},
        {R"({"empty": {"$exists": true}})", false},
        {R"({"missing": {"$exists": false}})", true},
        {R"({"missing": "x"})", false},
        {R"({"missing": {"$ne": "x"}})", true},
        {R"({"$or": [{"role": "admin"}, {"name": {"$autocomplete": "al"}}]})", true},
        {R"({"$and": [{"role": "user"}, {"age": {"$gt": 40}}]})", false},
        {R"({"$nor": [{"role": "admin"}]})", true},
        {R"({"$and": [{"$or": [{"id": "x"}, {"id": "u1"}]}, {"teams": {"$contains": "red"}}]})", true},
    };
    // Each short filter's own text serves as its row name.
    for (const auto &[filter, expected] : cases)
        QTest::newRow(filter) << std::string(filter) << expected;
    // Long lists, looked up by a matcher in a set: ids, array fields, values that are not
    // texts, and dates that equal a listed date written another way.
    const std::pair<std::string, bool> longCases[] = {
        {R"({"id": {"$in": )" + longList(40, R"("u1")") + "}}", true},
        {R"({"id": {"$in": )" + longList(40, "") + "}}", false},
        {R"({"id": {"$nin": )" + longList(40, R"("u1")") + "}}", false},
        {R"({"id": {"$nin": )" + longList(40, "") + "}}", true},
        {R"({"teams": {"$in": )" + longList(40, R"("red")") + "}}", true},
        {R"({"members": {"$nin": )" + longList(40, R"("b")") + "}}", false},
        {R"({"age": {"$in": )" + longList(40, "30") + "}}", true},
        {R"({"age": {"$in": )" + longList(40, R"("30")") + "}}", false},
        {R"({"created_at": {"$in": )" + longList(40, R"("2024-05-01T10:00:00Z")") + "}}", true},
        {R"({"$or": [{"role": "admin"}, {"id": {"$in": )" + longList(40, R"("u1")") + "}}]}", true},
    };
    // The full text holds forty filler ids, so a row is named by its first 20 and last 40
    // characters. The tail carries the listed value being looked for.
    for (const auto &[filter, expected] : longCases)
        QTest::newRow(filter.substr(0, 20).c_str() + QByteArray(" ... ") + filter.substr(filter.size() - 40).c_str())
            << filter << expected;
}

void TestChatFilter::evaluates() {
    QFETCH(std::string, filter);
    QFETCH(bool, expected);
    // The single evaluation and the reusable matcher are compared one by one, so a failure shows
    // which of the two disagrees.
    const auto [once, matcher] = matches(filter);
    QCOMPARE(once, expected);
    QCOMPARE(matcher, expected);
}

void TestChatFilter::refuses_data() {
    QTest::addColumn<std::string>("filter");
    for (const char *filter : {R"({"name": {"$regex": "a"}})", R"({"$where": "1"})", R"({"id": {"$in": "u1"}})",
                               R"({"$and": {"id": "u1"}})", R"({"name": {"$autocomplete": 5}})",
                               R"({"name": {"first": "x"}})", R"({"id": {"$exists": "yes"}})", R"([1])",
                               R"({"id": {"$eq": {"a": 1}}})"})
        QTest::newRow(filter) << std::string(filter);
}

void TestChatFilter::refuses() {
    QFETCH(std::string, filter);
    // Refusal may come from validateFilter or from evaluation. Any exception other than ChatError
    // escapes and fails the row.
    try {
        matches(filter);
        QFAIL("the filter was accepted");
    } catch (const ChatError &error) {
        // Every refused filter must carry code 4 and HTTP status 400.
        QCOMPARE(error.code, 4);
        QCOMPARE(error.status, 400);
    }
}

void TestChatFilter::sorts() {
    const Json rows = Json::parse(R"([{"n": "b", "t": 2}, {"n": "a", "t": 2}, {"n": "c", "t": 1}, {"t": 3}])");
    // The long form {"field", "direction"} and the short form {"n": 1} are mixed, and both must
    // parse to one key each.
    const auto sort = parseSort(Json::parse(R"([{"field": "t", "direction": -1}, {"n": 1}])"));
    QCOMPARE(sort.size(), size_t(2));
    std::vector<Json> ordered(rows.begin(), rows.end());
    // stable_sort keeps input order for ties. compareBySort returns a negative value when `a` goes
    // first.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Json &a, const Json &b) {
        return compareBySort(sort, [&](const std::string &f) { return resolvePath(a, f); },
                             [&](const std::string &f) { return resolvePath(b, f); }) < 0;
    });
    std::string names;
    for (const Json &row : ordered)
        names += row.value("n", "-");
    // Trace: t descending puts {"t": 3} first (no "n", written "-"). The two t = 2 rows follow
    // ordered by n ascending (a, b), then c with t = 1, giving "-abc".
    QCOMPARE(QString::fromStdString(names), QStringLiteral("-abc"));
    // A direction other than 1 or -1, and a bare text in place of a list, must both be refused.
    QVERIFY_THROWS_EXCEPTION(ChatError, parseSort(Json::parse(R"([{"field": "t", "direction": 2}])")));
    QVERIFY_THROWS_EXCEPTION(ChatError, parseSort(Json::parse(R"("t")")));
}

QTEST_APPLESS_MAIN(TestChatFilter)
#include "tst_chat_filter.moc"
