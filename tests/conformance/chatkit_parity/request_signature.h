#pragma once
// What of a logged request the parity test compares: method, path (with this run's ids
// replaced by names), query keys, and the key paths of the JSON body and of the JSON
// "payload" query value. Values are not compared: ids, times and tokens differ by run.

#include <QHash>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace parity {

using Json = nlohmann::ordered_json;

inline void keyPaths(const Json &value, const std::string &prefix, QStringList &out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            out << QString::fromStdString(prefix + it.key());
            keyPaths(it.value(), prefix + it.key() + ".", out);
        }
    } else if (value.is_array()) {
        for (const Json &item : value)
            keyPaths(item, prefix.empty() ? "[]." : prefix.substr(0, prefix.size() - 1) + "[].", out);
    }
}

inline QString sortedKeys(const Json &value) {
    QStringList keys;
    keyPaths(value, "", keys);
    keys.removeDuplicates();
    keys.sort();
    return keys.join(QLatin1Char(','));
}

// One line per request; `names` maps this run's ids to the names both runs share.
inline QString signature(const Json &request, const QHash<QString, QString> &names) {
    QString path = QString::fromStdString(request.value("path", std::string()));
    QStringList ids = names.keys();
    std::sort(ids.begin(), ids.end(), [](const QString &x, const QString &y) { return x.size() > y.size(); });
    for (const QString &id : ids)  // longest first: one id may start another
        path.replace(id, names.value(id));
    QStringList query;
    for (const Json &k : request.value("query_keys", Json::array()))
        query << QString::fromStdString(k.get<std::string>());
    query.sort();
    QString line = QString::fromStdString(request.value("method", std::string())) + QLatin1Char(' ') + path +
                   QStringLiteral(" query[") + query.join(QLatin1Char(',')) + QLatin1Char(']');
    const Json &q = request.value("query", Json::object());
    if (q.contains("payload"))
        line += QStringLiteral(" payload{") +
                sortedKeys(Json::parse(q["payload"].get<std::string>(), nullptr, false)) + QLatin1Char('}');
    if (request.contains("body"))
        line += QStringLiteral(" body{") + sortedKeys(request["body"]) + QLatin1Char('}');
    const std::string type = request.value("content_type", std::string());
    if (type.rfind("multipart/form-data", 0) == 0)
        line += QStringLiteral(" multipart");
    return line;
}

}  // namespace parity
