#pragma once
// Custom fields of a record (the keys the service does not define), kept in key order as
// an ordered JSON object. Shared and immutable, so that copies of messages and users cost
// two pointers; writing makes a private copy first. An empty object holds no allocation.

#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace chatkit {

using Json = nlohmann::ordered_json;

class CustomData {
public:
    CustomData() = default;
    explicit CustomData(Json object);  // a non-object is taken as empty

    bool isEmpty() const { return !m_data || m_data->empty(); }
    const Json &json() const;  // always an object
    bool contains(std::string_view key) const;
    // The value under the key, or null JSON when absent.
    const Json &value(std::string_view key) const;
    std::optional<QString> text(std::string_view key) const;    // only when it is a string
    std::optional<bool> boolean(std::string_view key) const;     // only when it is a bool
    std::optional<qint64> integer(std::string_view key) const;   // only when it is an integer

    void set(const std::string &key, Json value);
    void remove(std::string_view key);
    // Sets every key of `set` (an object) and removes every key in `unset`.
    void merge(const Json &set, const QStringList &unset = {});

    QVariantMap toVariantMap() const;

    bool operator==(const CustomData &other) const;

private:
    Json &mutableJson();
    std::shared_ptr<const Json> m_data;
};

// JSON <-> QVariant, for handing custom data to QML.
QVariant jsonToVariant(const Json &value);
Json variantToJson(const QVariant &value);

}  // namespace chatkit
