/*
 * Implements copy-on-write custom fields over a shared, immutable JSON object. Readers go through
 * json() and value(), which fall back to static empty-object and null values when nothing is held.
 * Writers go through mutableJson(), which first makes its own copy if the object is absent or
 * shared. Free functions convert between JSON and QVariant recursively for QML.
 */
#include "chatkit/core/custom_data.h"

#include <QJsonValue>
#include <QVariantList>

namespace chatkit {

namespace {
const Json &emptyObject() {
    // Function-local statics outlive every caller, so json() and value() can return references
    // even when no data is held.
    static const Json empty = Json::object();
    return empty;
}
const Json &nullJson() {
    static const Json null;
    return null;
}
}  // namespace

CustomData::CustomData(Json object) {
    // Empty objects and non-objects leave m_data null, the same state as default construction.
    if (object.is_object() && !object.empty())
        m_data = std::make_shared<const Json>(std::move(object));
}

const Json &CustomData::json() const {
    return m_data ? *m_data : emptyObject();
}

bool CustomData::contains(std::string_view key) const {
    return m_data && m_data->contains(key);
}

const Json &CustomData::value(std::string_view key) const {
    if (!m_data)
        return nullJson();
    const auto it = m_data->find(key);
    return it == m_data->end() ? nullJson() : *it;
}

std::optional<QString> CustomData::text(std::string_view key) const {
    const Json &v = value(key);
    if (!v.is_string())
        return std::nullopt;
    return QString::fromStdString(v.get_ref<const std::string &>());
}

std::optional<bool> CustomData::boolean(std::string_view key) const {
    const Json &v = value(key);
    if (!v.is_boolean())
        return std::nullopt;
    return v.get<bool>();
}

std::optional<qint64> CustomData::integer(std::string_view key) const {
    const Json &v = value(key);
    if (!v.is_number_integer())
        return std::nullopt;
    return v.get<qint64>();
}

Json &CustomData::mutableJson() {
    // Copies when nothing is held or the object is shared: a use_count above 1 means another
    // CustomData points at it, and writing in place would change that copy too. After this step,
    // this instance holds the only reference.
    if (!m_data || m_data.use_count() > 1)
        m_data = std::make_shared<const Json>(m_data ? *m_data : Json::object());
    return const_cast<Json &>(*m_data);
}

void CustomData::set(const std::string &key, Json value) {
    mutableJson()[key] = std::move(value);
}

void CustomData::remove(std::string_view key) {
    // Checking first avoids making a private copy when the key is absent.
    if (contains(key))
        mutableJson().erase(std::string(key));
}

void CustomData::merge(const Json &set, const QStringList &unset) {
    if (set.is_object())
        for (auto it = set.begin(); it != set.end(); ++it)
            mutableJson()[it.key()] = it.value();
    for (const QString &key : unset)
        remove(key.toStdString());
}

QVariantMap CustomData::toVariantMap() const {
    return jsonToVariant(json()).toMap();
}

bool CustomData::operator==(const CustomData &other) const {
    // The same pointer, including both null, counts as equal without a compare. Otherwise json()
    // yields an empty object for a null holder, so null and empty data compare equal.
    if (m_data == other.m_data)
        return true;
    return json() == other.json();
}

QVariant jsonToVariant(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        // Signed and unsigned integers keep distinct 64-bit QVariant types rather than becoming
        // doubles.
        return QVariant::fromValue(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QVariant::fromValue(value.get<quint64>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::array: {
        QVariantList list;
        for (const Json &item : value)
            list.append(jsonToVariant(item));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), jsonToVariant(it.value()));
        return map;
    }
    // Binary values have no QVariant form here and give an invalid QVariant, like null.
    case Json::value_t::binary:
        return {};
    }
    return {};
}

Json variantToJson(const QVariant &value) {
    // QJsonValue knows every QVariant kind that JSON can hold; go through its text form.
    const QJsonValue json = QJsonValue::fromVariant(value);
    switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return nullptr;
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        const double d = json.toDouble();
        // QJsonValue holds every number as a double, so integer QVariant types are read from the
        // original value and stay integers; for example, Int 3 becomes JSON 3 rather than 3.0.
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
            value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong)
            return value.toLongLong();
        return d;
    }
    case QJsonValue::String:
        return json.toString().toStdString();
    case QJsonValue::Array: {
        Json array = Json::array();
        // Arrays and objects recurse over the QVariant's own items, not the QJsonValue's, so
        // nested integers keep their kind too.
        for (const QVariant &item : value.toList())
            array.push_back(variantToJson(item));
        return array;
    }
    case QJsonValue::Object: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = variantToJson(it.value());
        return object;
    }
    }
    return nullptr;
}

}  // namespace chatkit
