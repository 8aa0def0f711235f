/*
 * Turns a settings file or text into JSON and reads its keys into typed fields, collecting every
 * problem as a message instead of stopping at the first. Each typed reader goes through lookup.
 * Lookup marks the key as known, checks the value's type and logs a type error when it does not
 * match. finish then flags every key that no reader asked for, so it has to be called after all
 * the readers have run.
 */
#include "config_reader.h"

#include <QFile>

namespace platform {

// When the file cannot be opened, the reason names the path and Qt's error text. Otherwise the
// whole content goes to parseSettingsText, with the path as its name in messages.
std::optional<nlohmann::json> readJsonFile(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return parseSettingsText(file.readAll(), path, error);
}

std::optional<nlohmann::json> parseSettingsText(const QByteArray &text, const QString &where, QString *error) {
    // Parsed with no callback and with exceptions off: invalid input gives a discarded value
    // rather than throwing, and the next line checks for it.
    auto json = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded()) {
        *error = QStringLiteral("%1: not valid JSON").arg(where);
        return std::nullopt;
    }
    return json;
}

ConfigReader::ConfigReader(const nlohmann::json &object, QString where)
    : m_object(object), m_where(std::move(where)) {
    // A null value, such as what object() returns for an absent key, is accepted quietly; every
    // reader then finds nothing and finish adds no errors.
    if (!m_object.is_object() && !m_object.is_null())
        m_errors << QStringLiteral("%1: expected a JSON object").arg(m_where);
}

const nlohmann::json *ConfigReader::lookup(const char *key, nlohmann::json::value_t expected,
                                           const char *kind) {
    // The key counts as known even when it is absent or has the wrong type, so finish reports a
    // wrongly typed key once, as a type error, not also as unknown.
    m_known.insert(key);
    if (!m_object.is_object())
        return nullptr;
    auto it = m_object.find(key);
    if (it == m_object.end())
        return nullptr;
    // Any number passes where a real is wanted, so 3 reads as 3.0. Where a whole number is wanted,
    // any integer passes, unsigned ones included, since those have a type of their own; 3.5 is a
    // type error.
    const bool numberOk = expected == nlohmann::json::value_t::number_float && it->is_number();
    const bool integerOk = expected == nlohmann::json::value_t::number_integer && it->is_number_integer();
    if (it->type() != expected && !numberOk && !integerOk) {
        m_errors << QStringLiteral("%1: \"%2\" must be %3").arg(m_where, QString::fromUtf8(key),
                                                                 QString::fromUtf8(kind));
        return nullptr;
    }
    return &*it;
}

void ConfigReader::text(const char *key, QString &out) {
    if (auto v = lookup(key, nlohmann::json::value_t::string, "a text"))
        out = QString::fromStdString(v->get<std::string>());
}

void ConfigReader::integer(const char *key, qint64 &out) {
    if (auto v = lookup(key, nlohmann::json::value_t::number_integer, "a whole number"))
        out = v->get<qint64>();
}

void ConfigReader::real(const char *key, double &out) {
    if (auto v = lookup(key, nlohmann::json::value_t::number_float, "a number"))
        out = v->get<double>();
}

void ConfigReader::boolean(const char *key, bool &out) {
    if (auto v = lookup(key, nlohmann::json::value_t::boolean, "true or false"))
        out = v->get<bool>();
}

nlohmann::json ConfigReader::object(const char *key) {
    if (auto v = lookup(key, nlohmann::json::value_t::object, "an object"))
        return *v;
    return nullptr;
}

bool ConfigReader::finish() {
    // Only this object's own keys are checked; keys of a nested object are checked by that
    // object's own reader.
    if (m_object.is_object())
        for (const auto &[key, value] : m_object.items())
            if (!m_known.count(key))
                m_errors << QStringLiteral("%1: unknown key \"%2\"").arg(m_where, QString::fromStdString(key));
    return m_errors.isEmpty();
}

}  // namespace platform
