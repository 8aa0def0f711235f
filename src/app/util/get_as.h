#pragma once
// Typed access to text-keyed maps: the value under a key when it is of the wanted kind,
// else none (a missing key and a value of another kind alike).

#include <QVariantMap>
#include <nlohmann/json.hpp>

#include <optional>

template <typename T>
std::optional<T> getAs(const QVariantMap &map, const QString &key) {
    const auto it = map.constFind(key);
    if (it == map.cend() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->template value<T>();
}

template <typename T>
std::optional<T> getAs(const nlohmann::ordered_json &object, const std::string &key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean())
            return std::nullopt;
    } else if constexpr (std::is_integral_v<T>) {
        if (!it->is_number_integer())
            return std::nullopt;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!it->is_number())
            return std::nullopt;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string())
            return std::nullopt;
    }
    if constexpr (std::is_same_v<T, QString>) {
        if (!it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->template get<std::string>());
    } else {
        return it->template get<T>();
    }
}
