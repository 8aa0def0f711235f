#pragma once
// Reads a JSON settings object into typed fields, collecting clear errors that name the
// offending key: wrong types and keys that no reader asked for.

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>

namespace platform {

// The JSON in a settings file; nothing, with the reason in `error`, when it cannot be
// read or is not JSON.
std::optional<nlohmann::json> readJsonFile(const QString &path, QString *error);
// The JSON in a settings text; `where` names it in the reason.
std::optional<nlohmann::json> parseSettingsText(const QByteArray &text, const QString &where, QString *error);

class ConfigReader {
public:
    // `where` names the object in messages, e.g. "config.json" or "config.json: chat".
    ConfigReader(const nlohmann::json &object, QString where);

    // Each reader leaves `out` unchanged when the key is absent.
    void text(const char *key, QString &out);
    void integer(const char *key, qint64 &out);
    void real(const char *key, double &out);
    void boolean(const char *key, bool &out);
    // A nested object, handed back for a reader of its own; null when absent.
    nlohmann::json object(const char *key);

    // Adds an error for every key that no reader asked for; true when there are no errors.
    bool finish();
    const QStringList &errors() const { return m_errors; }

private:
    const nlohmann::json *lookup(const char *key, nlohmann::json::value_t expected, const char *kind);

    const nlohmann::json &m_object;
    QString m_where;
    std::set<std::string> m_known;
    QStringList m_errors;
};

}  // namespace platform
