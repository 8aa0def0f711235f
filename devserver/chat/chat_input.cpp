/*
 * Reads typed fields out of JSON requests and turns a wrong type into the service's input error
 * through throwInput, naming the field. Every field reader goes through member, which treats a
 * non-object container, a missing key and an explicit null alike, so each of these reads as the
 * reader's empty value. The list readers accept null as an empty list. objectBody and
 * isHealthCheck parse raw text with exceptions turned off, so malformed JSON becomes an input
 * error or a plain false rather than a library exception.
 */
#include "chat_input.h"

#include "chat_error.h"
#include "json_number.h"

namespace dev::chat {

namespace {
// Returns a pointer into `object`, so it is only usable while that object lives. It returns
// nullptr for a non-object, a missing key or a null value.
const Json *member(const Json &object, const char *key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}
}  // namespace

QString optText(const Json &object, const char *key) {
    const Json *v = member(object, key);
    if (!v)
        return {};
    if (!v->is_string())
        throwInput(QStringLiteral("field \"%1\" must be a text").arg(QLatin1String(key)));
    return QString::fromStdString(v->get<std::string>());
}

std::optional<bool> optBool(const Json &object, const char *key) {
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throwInput(QStringLiteral("field \"%1\" must be true or false").arg(QLatin1String(key)));
    return v->get<bool>();
}

std::optional<qint64> optInt(const Json &object, const char *key) {
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    // Anything wholeNumber rejects, such as a text or a fraction, reaches the input error below.
    if (const auto n = wholeNumber(*v))
        return n;
    throwInput(QStringLiteral("field \"%1\" must be a whole number").arg(QLatin1String(key)));
}

// Gives a JSON null, not an empty object, when the field is absent, so callers can tell "not
// given" from "given as {}".
Json optObject(const Json &object, const char *key) {
    const Json *v = member(object, key);
    if (!v)
        return nullptr;
    if (!v->is_object())
        throwInput(QStringLiteral("field \"%1\" must be an object").arg(QLatin1String(key)));
    return *v;
}

Json optArray(const Json &object, const char *key) {
    const Json *v = member(object, key);
    if (!v)
        return nullptr;
    if (!v->is_array())
        throwInput(QStringLiteral("field \"%1\" must be an array").arg(QLatin1String(key)));
    return *v;
}

// An object entry uses a non-empty "user_id", otherwise "id". An entry that is neither a text nor
// an object, or an object with neither field, leaves the id empty and fails.
QStringList idList(const Json &value, const char *what) {
    QStringList ids;
    if (value.is_null())
        return ids;
    if (!value.is_array())
        throwInput(QStringLiteral("%1 must be an array of user ids").arg(QLatin1String(what)));
    for (const Json &item : value) {
        QString id;
        if (item.is_string())
            id = QString::fromStdString(item.get<std::string>());
        else if (item.is_object())
            id = !optText(item, "user_id").isEmpty() ? optText(item, "user_id") : optText(item, "id");
        if (id.isEmpty())
            throwInput(QStringLiteral("%1 must hold user ids").arg(QLatin1String(what)));
        // Duplicates are dropped in first-seen order: ["a", {"id":"b"}, "a"] gives ["a", "b"].
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

QStringList textList(const Json &value, const char *what) {
    QStringList out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        throwInput(QStringLiteral("%1 must be an array of texts").arg(QLatin1String(what)));
    for (const Json &item : value) {
        if (!item.is_string())
            throwInput(QStringLiteral("%1 must be an array of texts").arg(QLatin1String(what)));
        out << QString::fromStdString(item.get<std::string>());
    }
    return out;
}

int boundedInt(const Json &object, const char *key, int fallback, int max, const char *what) {
    const auto value = optInt(object, key);
    if (!value)
        return fallback;
    // Both bounds are inclusive: with max 300, 300 is accepted and 301 is rejected. The int cast
    // keeps the value because it now lies within int's range.
    if (*value < 0 || *value > max)
        throwInput(QStringLiteral("%1 must be between 0 and %2").arg(QLatin1String(what)).arg(max));
    return int(*value);
}

Json objectBody(const QByteArray &body) {
    // An empty or whitespace-only body reads as {}.
    if (body.trimmed().isEmpty())
        return Json::object();
    // Passing false for allow_exceptions makes nlohmann return a discarded value instead of
    // throwing on bad JSON.
    Json json = Json::parse(body.toStdString(), nullptr, false);
    if (json.is_discarded())
        throwInput(QStringLiteral("the request body is not valid JSON"));
    if (!json.is_object())
        throwInput(QStringLiteral("the request body must be a JSON object"));
    return json;
}

bool isHealthCheck(const QString &frame) {
    Json json = Json::parse(frame.toStdString(), nullptr, false);
    // In the array form only the first element is examined. Unparsable text is discarded, which is
    // neither an array nor an object, so it yields false.
    if (json.is_array() && !json.empty())
        json = json[0];
    if (!json.is_object())
        return false;
    const auto type = json.find("type");
    return type != json.end() && type->is_string() && type->get<std::string>() == "health.check";
}

}  // namespace dev::chat
