/*
 * Converts the account record and its preference and service lists between structs and JSON, and
 * hashes them to agree with their equality. Decoding goes through JsonReader, whose optional
 * readers leave a field empty when its key is absent. Encoding writes every key, with absent
 * values as null. User round-trips as text through fromJsonString and toJsonString. Each qHash
 * overload feeds the record's fields into one HashBuilder chain, in declaration order, so equal
 * records hash alike.
 */
#include "user.h"

#include "json_reader.h"
#include "wire_time.h"

#include <QHashFunctions>

namespace account {

namespace {

// Accumulates a hash over fields; absent optionals hash differently from any value.
class HashBuilder {
public:
    // The seed given to qHash starts the chain, so the same fields under a different seed give a
    // different result.
    explicit HashBuilder(size_t seed) : m_seed(seed) {}

    template <typename T>
    HashBuilder &add(const T &value) {
        using ::qHash;  // the account overloads would hide Qt's for built-in types
        // Each value is hashed with seed 0 and then mixed in, so field order matters: swapping the
        // values of two fields generally changes the result.
        mix(qHash(value, size_t{0}));
        return *this;
    }
    template <typename T>
    HashBuilder &add(const std::optional<T> &value) {
        // Mixing the flag first keeps neighbouring fields apart: {none, 5} feeds false, true,
        // h(5), while {5, none} feeds true, h(5), false. An empty optional mixes only its flag.
        mix(value.has_value());
        return value ? add(*value) : *this;
    }
    template <typename T>
    HashBuilder &add(const QList<T> &values) {
        // The whole list collapses to one qHashRange value, which finds the Preference and Service
        // overloads below for lists of those types.
        mix(qHashRange(values.begin(), values.end(), size_t{0}));
        return *this;
    }
    size_t result() const { return m_seed; }

private:
    // Each step folds the new hash into the running seed together with shifted copies of that
    // seed, so the result depends on the order of the calls.
    void mix(size_t h) { m_seed ^= h + 0x9e3779b97f4a7c15ULL + (m_seed << 6) + (m_seed >> 2); }
    size_t m_seed;
};

// Decodes every element of the list under key with the given converter and keeps the list's order.
// An empty list gives an empty QList.
template <typename T>
QList<T> mapList(const JsonReader &reader, const char *key, T (*fromMap)(const Json &)) {
    QList<T> out;
    for (const Json &element : reader.list(key))
        out.append(fromMap(element));
    return out;
}

QString jsonText(const Json &value) {
    return QString::fromStdString(value.dump());
}

}  // namespace

Preference Preference::fromMap(const Json &map) {
    const JsonReader r(map, "Preference");
    // Both fields are optional, so an empty object reads as a Preference with neither field set.
    return {r.optionalText("option"), r.optionalWholeNumber("selection")};
}

Json Preference::toMap() const {
    return Json{{"option", optionalJson(option)}, {"selection", optionalJson(selection)}};
}

QString Preference::toJson() const {
    return jsonText(toMap());
}

Service Service::fromMap(const Json &map) {
    const JsonReader r(map, "Service");
    Service service;
    service.resetQuota = r.optionalWholeNumber("resetQuota");
    // Each element is read through the reader with the list's key as its name, so a mistyped
    // element is reported under "portfolioIds".
    for (const Json &id : r.list("portfolioIds"))
        service.portfolioIds.append(r.wholeNumber(id, "portfolioIds"));
    service.strategy = r.optionalText("strategy");
    service.active = r.optionalBoolean("active");
    service.activeUntil = r.optionalText("activeUntil");
    service.serviceId = r.optionalWholeNumber("serviceId");
    return service;
}

Json Service::toMap() const {
    return Json{{"resetQuota", optionalJson(resetQuota)},
                {"portfolioIds", Json(std::vector<qint64>(portfolioIds.begin(), portfolioIds.end()))},
                {"strategy", optionalJson(strategy)},
                {"active", optionalJson(active)},
                {"activeUntil", optionalJson(activeUntil)},
                {"serviceId", optionalJson(serviceId)}};
}

QString Service::toJson() const {
    return jsonText(toMap());
}

User User::fromJson(const Json &object) {
    const JsonReader r(object, "User");
    User user;
    user.feedFileToken = r.optionalText("feedFileToken");
    user.token = r.optionalText("token");
    // The short key "fT" wins. "feedToken" is read only when "fT" yields nothing, so a record
    // carrying both keys keeps the "fT" value.
    user.feedToken = r.optionalText("fT");
    if (!user.feedToken)
        user.feedToken = r.optionalText("feedToken");
    user.chatToken = r.optionalText("cT");
    user.username = r.optionalText("username");
    user.phone = r.optionalText("phone");
    user.email = r.optionalText("email");
    user.firstname = r.optionalText("firstname");
    user.lastname = r.optionalText("lastname");
    user.preferences = mapList(r, "preferences", &Preference::fromMap);
    user.serviceList = mapList(r, "serviceList", &Service::fromMap);
    user.userId = r.optionalWholeNumber("userId");
    // The key uses the wire date-time format. toJson writes it back only when it is set.
    user.deactivateAt = r.optionalDateTime("deactivate_at");
    return user;
}

User User::fromJsonString(const QString &text) {
    // The text is encoded as UTF-8 before parsing. The label names this text in a parse error.
    return fromJson(parseJsonText(text.toUtf8(), QStringLiteral("The account record")));
}

Json User::toJson() const {
    Json preferenceMaps = Json::array();
    for (const Preference &preference : preferences)
        preferenceMaps.push_back(preference.toMap());
    Json serviceMaps = Json::array();
    for (const Service &service : serviceList)
        serviceMaps.push_back(service.toMap());

    // Only "fT" and "cT" are written, so a feed token that was read from "feedToken" comes back
    // under "fT".
    Json out{{"feedFileToken", optionalJson(feedFileToken)},
             {"token", optionalJson(token)},
             {"fT", optionalJson(feedToken)},
             {"cT", optionalJson(chatToken)},
             {"username", optionalJson(username)},
             {"phone", optionalJson(phone)},
             {"email", optionalJson(email)},
             {"firstname", optionalJson(firstname)},
             {"lastname", optionalJson(lastname)},
             {"preferences", std::move(preferenceMaps)},
             {"serviceList", std::move(serviceMaps)},
             {"userId", optionalJson(userId)}};
    // The key is left out rather than written as null, so records that never had a deactivation
    // date stay without the key.
    if (deactivateAt)
        out["deactivate_at"] = platform::formatRecordDateTime(*deactivateAt).toStdString();
    return out;
}

QString User::toJsonString() const {
    return jsonText(toJson());
}

// Empty when userId is absent. For example, userId 10042 gives "10042".
QString User::streamUserId() const {
    return userId ? QString::number(*userId) : QString();
}

// The lists are compared element by element with the defaulted operators of Preference and
// Service, so their order matters.
bool User::operator==(const User &other) const {
    return feedFileToken == other.feedFileToken && token == other.token && feedToken == other.feedToken &&
           chatToken == other.chatToken && username == other.username && phone == other.phone &&
           email == other.email && firstname == other.firstname && lastname == other.lastname &&
           preferences == other.preferences && serviceList == other.serviceList && userId == other.userId;
}

size_t qHash(const Preference &preference, size_t seed) {
    return HashBuilder(seed).add(preference.option).add(preference.selection).result();
}

size_t qHash(const Service &service, size_t seed) {
    return HashBuilder(seed)
        .add(service.resetQuota)
        .add(service.portfolioIds)
        .add(service.strategy)
        .add(service.active)
        .add(service.activeUntil)
        .add(service.serviceId)
        .result();
}

// Mirrors the fields of operator== so that equal records always hash alike, as std::hash<User>
// requires.
size_t qHash(const User &user, size_t seed) {
    return HashBuilder(seed)
        .add(user.feedFileToken)
        .add(user.token)
        .add(user.feedToken)
        .add(user.chatToken)
        .add(user.username)
        .add(user.phone)
        .add(user.email)
        .add(user.firstname)
        .add(user.lastname)
        .add(user.preferences)
        .add(user.serviceList)
        .add(user.userId)
        .result();
}

}  // namespace account
