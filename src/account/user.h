#pragma once
// The account record (`User`) and the two lists it carries through unchanged.
//
// The record is stored, as the JSON text of toJson(), in the secure store under "user".
// Decoding raises DecodeError (missing "preferences" or "serviceList", a mistyped key)
// and, for text, NotJsonError. Whole numbers accept any JSON number, truncated towards
// zero (123.0 and 123.9 read as 123).

#include "account_errors.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace account {

struct Preference {
    std::optional<QString> option;
    std::optional<qint64> selection;

    static Preference fromMap(const Json &map);
    Json toMap() const;        // both keys, null when absent
    QString toJson() const;    // the JSON text of toMap()

    friend bool operator==(const Preference &, const Preference &) = default;
};

struct Service {
    std::optional<qint64> resetQuota;
    QList<qint64> portfolioIds;  // required on reading
    std::optional<QString> strategy;
    std::optional<bool> active;
    std::optional<QString> activeUntil;
    std::optional<qint64> serviceId;

    static Service fromMap(const Json &map);
    Json toMap() const;        // the six keys in this order, null when absent
    QString toJson() const;    // the JSON text of toMap()

    friend bool operator==(const Service &, const Service &) = default;
};

struct User {
    std::optional<QString> feedFileToken;  // "feedFileToken": the feed service's image storage
    std::optional<QString> token;          // "token": the account server's sign-in token
    std::optional<QString> feedToken;      // "fT" (read from "feedToken" when "fT" is absent)
    std::optional<QString> chatToken;      // "cT"
    std::optional<QString> username;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> firstname;
    std::optional<QString> lastname;
    QList<Preference> preferences;         // required on reading
    QList<Service> serviceList;            // required on reading
    std::optional<qint64> userId;
    std::optional<QDateTime> deactivateAt;  // "deactivate_at": set once the account is deleted

    static User fromJson(const Json &object);
    static User fromJsonString(const QString &text);
    // Keys in a fixed order, absent values as null; "deactivate_at" only when set.
    Json toJson() const;
    QString toJsonString() const;

    // The decimal text of userId: the member's id on the chat and feed services.
    QString streamUserId() const;

    // Every field but deactivateAt takes part.
    bool operator==(const User &other) const;
};

size_t qHash(const Preference &preference, size_t seed = 0);
size_t qHash(const Service &service, size_t seed = 0);
// Combines the fields that operator== compares.
size_t qHash(const User &user, size_t seed = 0);

}  // namespace account

template <>
struct std::hash<account::User> {
    size_t operator()(const account::User &user) const noexcept { return account::qHash(user); }
};
