#pragma once
// Errors of the chat service, in its wire shape: a numeric code, an HTTP status and a
// message. Handlers throw ChatError; the route wrapper turns it into the error body.

#include "http.h"

#include <QString>

#include <stdexcept>

namespace dev::chat {

struct ChatError : std::runtime_error {
    ChatError(int code, int status, const QString &message)
        : std::runtime_error(message.toStdString()), code(code), status(status) {}
    int code;
    int status;
};

// The service's error codes that the devserver produces.
namespace code {
constexpr int Internal = -1;
constexpr int AccessKey = 2;
constexpr int Input = 4;
constexpr int Authentication = 5;
constexpr int NotFound = 16;
constexpr int NotAllowed = 17;
constexpr int EventNotSupported = 18;
constexpr int FeatureNotSupported = 19;
constexpr int MessageTooLong = 20;
constexpr int NestedReply = 21;
constexpr int PayloadTooBig = 22;
constexpr int TokenExpired = 40;
constexpr int TokenNotValidYet = 41;
constexpr int TokenIssuedLater = 42;
constexpr int TokenSignature = 43;
constexpr int ConnectionNotFound = 46;
}  // namespace code

[[noreturn]] void throwInput(const QString &message);
[[noreturn]] void throwNotFound(const QString &message);
[[noreturn]] void throwNotAllowed(const QString &message);

// The error object (also the "error" member of a WebSocket error frame).
Json errorBody(int code, int status, const QString &message);
HttpResponse errorResponse(const ChatError &error);
// Maps an HTTP status of the core (404, 405, 413, 5xx) to the service's code.
int codeForStatus(int status);

}  // namespace dev::chat
