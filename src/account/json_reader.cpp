/*
 * Parses JSON text and reads typed keys from one object through JsonReader, which raises
 * DecodeError naming the record, the key and only the kind of a wrong value. Optional reads treat
 * null as absent, required reads reject it, and the optionalJson writers turn absent values back
 * into null.
 */
#include "json_reader.h"

#include "wire_time.h"

#include <cmath>
#include <limits>

namespace account {

namespace {

// Used in messages in place of the value itself, so no token text reaches an error.
const char *typeName(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a truth value";
    case Json::value_t::string: return "text";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "an unknown value";
    }
}

}  // namespace

Json parseJsonText(const QByteArray &utf8, const QString &what) {
    // Parsing without exceptions returns a discarded value on bad input; the error reports only
    // the byte count, never the content.
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (value.is_discarded())
        throw NotJsonError(QStringLiteral("%1 is not JSON (%2 bytes)").arg(what).arg(utf8.size()).toStdString());
    return value;
}

// Only a reference to `object` is kept, so the JSON must outlive the reader.
JsonReader::JsonReader(const Json &object, const char *record) : m_object(object), m_record(record) {
    if (!object.is_object())
        throw DecodeError(std::string(record) + ": expected a JSON object, got " + typeName(object));
}

void JsonReader::fail(const char *key, const char *problem) const {
    throw DecodeError(std::string(m_record) + ": \"" + key + "\" " + problem);
}

void JsonReader::wrongType(const char *key, const char *expected, const Json &value) const {
    fail(key, (std::string("must be ") + expected + ", got " + typeName(value)).c_str());
}

const Json *JsonReader::optionalValue(const char *key) const {
    const auto it = m_object.find(key);
    // An explicit null counts as absent for every optional read.
    if (it == m_object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// `test` is a JSON member predicate such as is_string, called on the found value.
const Json *JsonReader::optionalOfType(const char *key, TypeTest test, const char *expected) const {
    const Json *value = optionalValue(key);
    if (value && !(value->*test)())
        wrongType(key, expected, *value);
    return value;
}

const Json &JsonReader::requiredOfType(const char *key, TypeTest test, const char *expected) const {
    const auto it = m_object.find(key);
    if (it == m_object.end())
        fail(key, "is missing");
    // A null present under a required key fails the type test, giving e.g. "must be text, got
    // null".
    if (!((*it).*test)())
        wrongType(key, expected, *it);
    return *it;
}

std::optional<QString> JsonReader::optionalText(const char *key) const {
    const Json *value = optionalOfType(key, &Json::is_string, "text");
    return value ? std::optional(QString::fromStdString(value->get<std::string>())) : std::nullopt;
}

std::optional<bool> JsonReader::optionalBoolean(const char *key) const {
    const Json *value = optionalOfType(key, &Json::is_boolean, "a truth value");
    return value ? std::optional(value->get<bool>()) : std::nullopt;
}

std::optional<qint64> JsonReader::optionalWholeNumber(const char *key) const {
    const Json *value = optionalValue(key);
    if (!value)
        return std::nullopt;
    return wholeNumber(*value, key);
}

qint64 JsonReader::wholeNumber(const Json &value, const char *key) const {
    // nlohmann counts unsigned values as integers too, so they are excluded here and checked
    // separately against the qint64 range.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto n = value.get<quint64>();
        // Values above 9223372036854775807 can only come as unsigned and are refused.
        if (n > quint64(std::numeric_limits<qint64>::max()))
            fail(key, "is out of range");
        return qint64(n);
    }
    if (value.is_number_float()) {
        // Truncation goes towards zero: 2.9 gives 2 and -2.9 gives -2, while NaN and infinities
        // fail the finite check.
        const double n = std::trunc(value.get<double>());
        // 2^63 is exactly representable; the range of qint64 is [-2^63, 2^63).
        if (!std::isfinite(n) || n < -9223372036854775808.0 || n >= 9223372036854775808.0)
            fail(key, "is out of range");
        return qint64(n);
    }
    // wrongType is [[noreturn]], so no value is needed after it.
    wrongType(key, "a number", value);
}

std::optional<QDateTime> JsonReader::optionalDateTime(const char *key) const {
    const std::optional<QString> text = optionalText(key);
    if (!text)
        return std::nullopt;
    // People set these times by hand: one without zone is their local time.
    const QDateTime time = platform::parseDateTime(QStringView(*text), platform::Zoneless::Local);
    // Text that platform::parseDateTime cannot read gives an invalid time and raises here.
    if (!time.isValid())
        fail(key, "is not an ISO-8601 date-time");
    return time;
}

QString JsonReader::text(const char *key) const {
    return QString::fromStdString(requiredOfType(key, &Json::is_string, "text").get<std::string>());
}

bool JsonReader::boolean(const char *key) const {
    return requiredOfType(key, &Json::is_boolean, "a truth value").get<bool>();
}

const Json &JsonReader::list(const char *key) const {
    return requiredOfType(key, &Json::is_array, "a list");
}

Json optionalJson(const std::optional<QString> &value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json optionalJson(const std::optional<qint64> &value) {
    return value ? Json(*value) : Json(nullptr);
}

Json optionalJson(const std::optional<bool> &value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace account
