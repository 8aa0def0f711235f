#pragma once
// Reading request bodies and payloads field by field: a wrong type is the service's
// input error (code 4) naming the field, never a crash.

#include "http.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace dev::chat {

// Absent and null read as empty / nothing.
QString optText(const Json &object, const char *key);
std::optional<bool> optBool(const Json &object, const char *key);
std::optional<qint64> optInt(const Json &object, const char *key);
// An object or array member; null when absent.
Json optObject(const Json &object, const char *key);
Json optArray(const Json &object, const char *key);
// A list of user ids given as texts or as objects with "user_id" or "id".
QStringList idList(const Json &value, const char *what);
// An array of texts (field names, cids).
QStringList textList(const Json &value, const char *what);
// A limit or offset within bounds; `fallback` when absent.
int boundedInt(const Json &object, const char *key, int fallback, int max, const char *what);
// The body of a request that must be a JSON object.
Json objectBody(const QByteArray &body);
// Whether a client's text frame on the chat socket is a health check: clients ping with
// [{"type":"health.check","client_id":...}] or a bare object. Anything else is ignored.
bool isHealthCheck(const QString &frame);

}  // namespace dev::chat
