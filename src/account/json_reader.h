#pragma once
// Typed reads of one record's JSON object. Every failure is a DecodeError that names the
// record and the key (never the value: records carry tokens).

#include "account_errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace account {

// Parses UTF-8 JSON text; NotJsonError (mentioning `what`) when it is not JSON.
Json parseJsonText(const QByteArray &utf8, const QString &what);

class JsonReader {
public:
    // DecodeError unless `object` is a JSON object.
    JsonReader(const Json &object, const char *record);

    // Optional keys: absent or null gives nothing; another type is an error.
    std::optional<QString> optionalText(const char *key) const;
    std::optional<bool> optionalBoolean(const char *key) const;
    // Any JSON number, truncated towards zero to a whole number.
    std::optional<qint64> optionalWholeNumber(const char *key) const;
    // ISO-8601 date-time text.
    std::optional<QDateTime> optionalDateTime(const char *key) const;
    // The value when present and not null, else nullptr.
    const Json *optionalValue(const char *key) const;

    // Required keys: absent, null or another type is an error.
    QString text(const char *key) const;
    bool boolean(const char *key) const;
    const Json &list(const char *key) const;

    // A list element or nested value read as a whole number.
    qint64 wholeNumber(const Json &value, const char *key) const;

    [[noreturn]] void fail(const char *key, const char *problem) const;

private:
    using TypeTest = bool (Json::*)() const noexcept;
    const Json *optionalOfType(const char *key, TypeTest test, const char *expected) const;
    const Json &requiredOfType(const char *key, TypeTest test, const char *expected) const;
    [[noreturn]] void wrongType(const char *key, const char *expected, const Json &value) const;

    const Json &m_object;
    const char *m_record;
};

// Writers for optional values: JSON null when absent.
Json optionalJson(const std::optional<QString> &value);
Json optionalJson(const std::optional<qint64> &value);
Json optionalJson(const std::optional<bool> &value);

}  // namespace account
